#include "report_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <limits>

#include <unistd.h>

#include "escaped_bytes.h"

LineReader::LineReader(int fd, size_t bufferBytes)
    : fd_(fd), buffer_(bufferBytes + 1), maxLine_(std::min(kMaxLineBytes, bufferBytes - 1)) {}

LineReader::Status LineReader::Next(std::string_view& line) {
  size_t scanned = begin_;
  for (;;) {
    if (const void* nl = std::memchr(buffer_.data() + scanned, '\n', end_ - scanned)) {
      size_t at = static_cast<size_t>(static_cast<const char*>(nl) - buffer_.data());
      if (at - begin_ > maxLine_) return ++lineNumber_, Status::kTooLong;
      line = std::string_view(buffer_.data() + begin_, at - begin_);
      begin_ = at + 1;
      ++lineNumber_;
      return Status::kLine;
    }
    if (end_ - begin_ > maxLine_) return ++lineNumber_, Status::kTooLong;
    if (eof_) {
      if (begin_ == end_) return Status::kEnd;
      line = std::string_view(buffer_.data() + begin_, end_ - begin_);
      begin_ = end_;
      ++lineNumber_;
      unended_ = true;
      return Status::kLine;
    }
    // Step 2: keep the partial line, refill the rest of the buffer.
    if (begin_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
      end_ -= begin_;
      begin_ = 0;
    }
    scanned = end_;
    ssize_t got;
    do {
      got = read(fd_, buffer_.data() + end_, buffer_.size() - 1 - end_);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      error_ = errno;
      return Status::kReadError;
    }
    if (got == 0) eof_ = true;
    end_ += static_cast<size_t>(got);
    buffer_[end_] = '\0';
  }
}

namespace {

namespace rf = report_format;

// A piece's label as a message names it: " Vo=" -> "Vo=", "V  Id=" -> "Id=".
constexpr std::string_view LabelOf(std::string_view piece) { return piece.substr(piece.rfind(' ') + 1); }

void AppendQuoted(std::string& message, std::string_view text) {
  message += '"';
  message += text;
  message += '"';
}

// A cursor over one line with the messages of its shape.
struct Cursor {
  std::string_view line;
  size_t pos = 0;
  std::string& message;

  // The end of the line's text: its length, less a CR that ends it.
  size_t TextEnd() const { return !line.empty() && line.back() == '\r' ? line.size() - 1 : line.size(); }
  bool Fail(std::string_view expected, bool truncated) {
    message = truncated ? "truncated line: expected " : "expected ";
    AppendQuoted(message, expected);
    return false;
  }
  bool Literal(std::string_view text) {
    if (line.compare(pos, text.size(), text) == 0) {
      pos += text.size();
      return true;
    }
    // A line that stops inside the literal was cut short.
    std::string_view rest = line.substr(pos, TextEnd() - std::min(pos, TextEnd()));
    return Fail(text, text.substr(0, rest.size()) == rest);
  }
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  size_t Digits(size_t p) const {
    while (p < line.size() && IsDigit(line[p])) ++p;
    return p;
  }
  // Blanks, "-"?, digits, optional fraction, optional "E" sign digits.
  // after: the piece before the number, quoted in messages.
  bool Number(std::string_view after, std::string_view* token) {
    size_t p = pos;
    while (p < line.size() && line[p] == ' ') ++p;
    size_t start = p;
    if (p < line.size() && line[p] == '-') ++p;
    size_t q = Digits(p);
    bool ok = q > p;
    if (ok && q < line.size() && line[q] == '.') {
      size_t r = Digits(q + 1);
      ok = r > q + 1;
      q = r;
    }
    if (ok && q < line.size() && line[q] == 'E') {
      size_t r = q + 1;
      if (r < line.size() && (line[r] == '+' || line[r] == '-')) ++r;
      size_t s = Digits(r);
      ok = s > r;
      q = s;
    }
    if (!ok) {
      pos = q;
      message = q >= TextEnd() ? "truncated line: expected a number after " : "bad number after ";
      AppendQuoted(message, after);
      return false;
    }
    if (token != nullptr) *token = line.substr(start, q - start);
    pos = q;
    return true;
  }
  // A number, or a word resdiv writes for a value that is not finite.
  bool HeaderValue(std::string_view after, double& value, std::string_view& token) {
    size_t p = pos;
    while (p < line.size() && line[p] == ' ') ++p;
    struct Word {
      std::string_view text;
      double value;
    };
    constexpr double kInf = std::numeric_limits<double>::infinity();
    for (const Word& w : {Word{"+Inf", kInf}, Word{"-Inf", -kInf}, Word{"Nan", std::nan("")}}) {
      if (line.compare(p, w.text.size(), w.text) != 0) continue;
      token = line.substr(p, w.text.size());
      value = w.value;
      pos = p + w.text.size();
      return true;
    }
    return Value(after, value, token);
  }
  bool Value(std::string_view after, double& value, std::string_view& token) {
    if (!Number(after, &token)) return false;
    // The token has been checked, so strtod reads all of it; only its range can fail.
    std::string text(token);
    value = std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(value)) {
      message = "number out of range after ";
      AppendQuoted(message, after);
      return false;
    }
    return true;
  }
  bool End(std::string_view what) {
    if (pos < line.size() && line[pos] == '\r' && pos + 1 == line.size()) ++pos;
    if (pos == line.size()) return true;
    message = "unexpected text after ";
    message += what;
    return false;
  }
  // A name runs to the next blank; names hold none.
  bool Name(const char* which, std::string_view& name, Leg& leg) {
    if (pos >= TextEnd()) {
      message = "truncated line: expected the ";
      message += which;
      message += " name";
      return false;
    }
    size_t stop = std::min(line.find(' ', pos), TextEnd());
    name = line.substr(pos, stop - pos);
    NameError e = ParseName(name, leg);
    if (e != NameError::kNone) {
      message = "bad ";
      message += which;
      message += " name \"";
      message += ShownBytes(name, "\"", kShownBytes);
      message += "\": ";
      message += NameErrorText(e);
      return false;
    }
    pos = stop;
    return true;
  }
};

}  // namespace

std::string EscapedText(std::string_view bytes) { return EscapedBytes(bytes, "\""); }

bool ParseHeader1(std::string_view line, Header& header, std::string& message) {
  Cursor c{line, 0, message};
  return c.Literal(rf::kVinLabel) && c.HeaderValue(rf::kVinLabel, header.vin, header.vinText) &&
         c.Literal(rf::kVoutLabel) && c.HeaderValue(rf::kVoutLabel, header.vout, header.voutText) &&
         c.End("the output voltage");
}

bool ParseHeader2(std::string_view line, std::string& message) {
  Cursor c{line, 0, message};
  std::string quoted;
  AppendQuoted(quoted, rf::kBaselineLine);
  return c.Literal(rf::kBaselineLine) && c.End(quoted);
}

namespace {

// The fast path for the lines resdiv writes: single or two-part names, plain
// decimals.  It accepts a subset of what the general parser accepts and
// leaves every other line, and every message, to it.  Measured on the
// 11-million-line report (rank/bench/rank_vs_awk.sh, `make bench`) it is
// about four times faster than the general parser.
inline bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// Byte loops: an 8-byte SWAR scan of the digit runs was tried and measured
// two times slower on resdiv's short runs (1 to 6 digits), on the same report.
inline const char* SkipDigits(const char* p) {
  while (IsDigit(*p)) ++p;
  return p;
}
// Digits as ohms: 1 to 12 digits, not zero.
inline const char* FastOhms(const char* p, double& ohms) {
  const char* start = p;
  int64_t v = 0;
  while (IsDigit(*p) && p - start <= kMaxNameDigits) v = v * 10 + (*p++ - '0');
  if (p == start || p - start > kMaxNameDigits || v == 0) return nullptr;
  ohms = static_cast<double>(v);
  return p;
}

inline const char* FastName(const char* p, Leg& leg) {
  double a = 0;
  if (*p != '(') {
    p = FastOhms(p, a);
    if (p != nullptr) leg = PartLeg(a);
    return p;
  }
  p = FastOhms(p + 1, a);
  if (p == nullptr) return nullptr;
  bool series = *p == '-';
  if (series) {
    ++p;
  } else if (p[0] == '|' && p[1] == '|') {
    p += 2;
  } else {
    return nullptr;
  }
  double b = 0;
  p = FastOhms(p, b);
  if (p == nullptr || *p != ')') return nullptr;
  leg = series ? SeriesLeg(PartLeg(a), PartLeg(b)) : ParallelLeg(PartLeg(a), PartLeg(b));
  return p + 1;
}

// digits "." digits, with the shape's number of decimals
inline const char* FastNumber(const char* p, rf::NumberShape shape) {
  const char* start = p;
  p = SkipDigits(p);
  if (p == start || *p != '.') return nullptr;
  start = ++p;
  p = SkipDigits(p);
  return p - start == shape.decimals ? p : nullptr;
}

inline bool Skip(const char*& p, const char* end, std::string_view text) {
  if (static_cast<size_t>(end - p) < text.size() || std::memcmp(p, text.data(), text.size()) != 0) return false;
  p += text.size();
  return true;
}

// The byte after the line is a LF or the reader's NUL, so scans stop there.
bool FastResultLine(std::string_view line, ResultLine& row) {
  const char* p = line.data();
  const char* end = p + line.size();
  if (!Skip(p, end, rf::kUpperLabel)) return false;
  const char* name = p;
  if ((p = FastName(p, row.upper)) == nullptr) return false;
  row.upperName = std::string_view(name, static_cast<size_t>(p - name));
  if (!Skip(p, end, rf::kLowerLabel)) return false;
  name = p;
  if ((p = FastName(p, row.lower)) == nullptr) return false;
  row.lowerName = std::string_view(name, static_cast<size_t>(p - name));
  if (!Skip(p, end, rf::kVoLabel) || (p = FastNumber(p, rf::kVoltage)) == nullptr) return false;
  if (!Skip(p, end, rf::kVoloadLabel) || (p = FastNumber(p, rf::kVoltage)) == nullptr) return false;
  if (!Skip(p, end, rf::kIdLabel) || (p = FastNumber(p, rf::kMilliamps)) == nullptr) return false;
  if (!Skip(p, end, rf::kRiLabel) || (p = FastNumber(p, rf::kResistance)) == nullptr) return false;
  if (p < end && *p == '\r') ++p;
  return p == end;
}

}  // namespace

bool ParseResultLine(std::string_view line, ResultLine& row, std::string& message) {
  return FastResultLine(line, row) || ParseResultLineGeneral(line, row, message);
}

bool ParseResultLineGeneral(std::string_view line, ResultLine& row, std::string& message) {
  Cursor c{line, 0, message};
  return c.Literal(rf::kUpperLabel) && c.Name("upper", row.upperName, row.upper) &&
         c.Literal(rf::kLowerLabel) && c.Name("lower", row.lowerName, row.lower) &&
         c.Literal(rf::kVoLabel) && c.Number(LabelOf(rf::kVoLabel), nullptr) &&
         c.Literal(rf::kVoloadLabel) && c.Number(LabelOf(rf::kVoloadLabel), nullptr) &&
         c.Literal(rf::kIdLabel) && c.Number(LabelOf(rf::kIdLabel), nullptr) &&
         c.Literal(rf::kRiLabel) && c.Number(LabelOf(rf::kRiLabel), nullptr) && c.End("the internal resistance");
}
