#include "report_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cmath>

#include <unistd.h>

LineReader::LineReader(int fd, size_t bufferBytes)
    : fd_(fd), buffer_(bufferBytes), maxLine_(std::min(kMaxLineBytes, bufferBytes - 1)) {}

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
      got = read(fd_, buffer_.data() + end_, buffer_.size() - end_);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      error_ = errno;
      return Status::kReadError;
    }
    if (got == 0) eof_ = true;
    end_ += static_cast<size_t>(got);
  }
}

namespace {

// A cursor over one line with the messages of its shape.
struct Cursor {
  std::string_view line;
  size_t pos = 0;
  std::string& message;

  // The end of the line's text: its length, less a CR that ends it.
  size_t TextEnd() const { return !line.empty() && line.back() == '\r' ? line.size() - 1 : line.size(); }
  bool Fail(const char* expected, bool truncated) {
    message = truncated ? "truncated line: expected " : "expected ";
    message += expected;
    return false;
  }
  bool Literal(std::string_view text, const char* quoted) {
    if (line.compare(pos, text.size(), text) == 0) {
      pos += text.size();
      return true;
    }
    // A line that stops inside the literal was cut short.
    std::string_view rest = line.substr(pos, TextEnd() - std::min(pos, TextEnd()));
    return Fail(quoted, text.substr(0, rest.size()) == rest);
  }
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  size_t Digits(size_t p) const {
    while (p < line.size() && IsDigit(line[p])) ++p;
    return p;
  }
  // Blanks, "-"?, digits, optional fraction, optional "E" sign digits.
  bool Number(const char* after, std::string_view* token) {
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
      message += after;
      return false;
    }
    if (token != nullptr) *token = line.substr(start, q - start);
    pos = q;
    return true;
  }
  bool Value(const char* after, double& value) {
    std::string_view token;
    if (!Number(after, &token)) return false;
    // The token has been checked, so strtod reads all of it; only its range can fail.
    std::string text(token);
    value = std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(value)) {
      message = "number out of range after ";
      message += after;
      return false;
    }
    return true;
  }
  bool End(const char* what) {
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
      message += name;
      message += "\": ";
      message += NameErrorText(e);
      return false;
    }
    pos = stop;
    return true;
  }
};

}  // namespace

bool ParseHeader1(std::string_view line, double& vin, double& vout, std::string& message) {
  Cursor c{line, 0, message};
  return c.Literal("input voltage:", "\"input voltage:\"") && c.Value("\"input voltage:\"", vin) &&
         c.Literal(" output voltage:", "\" output voltage:\"") &&
         c.Value("\" output voltage:\"", vout) && c.End("the output voltage");
}

bool ParseHeader2(std::string_view line, std::string& message) {
  Cursor c{line, 0, message};
  return c.Literal(kHeader2, "\"baseline set: R(-E12 <100,8k2>\"") && c.End("\"baseline set: R(-E12 <100,8k2>\"");
}

bool ParseResultLine(std::string_view line, ResultLine& row, std::string& message) {
  Cursor c{line, 0, message};
  return c.Literal("UpperR", "\"UpperR\"") && c.Name("upper", row.upperName, row.upper) &&
         c.Literal(" LowerR", "\" LowerR\"") && c.Name("lower", row.lowerName, row.lower) &&
         c.Literal(" Vo=", "\" Vo=\"") && c.Number("\"Vo=\"", nullptr) &&
         c.Literal("V  Voload=", "\"V  Voload=\"") && c.Number("\"Voload=\"", nullptr) &&
         c.Literal("V  Id=", "\"V  Id=\"") && c.Number("\"Id=\"", nullptr) &&
         c.Literal(" Ri:", "\" Ri:\"") && c.Number("\"Ri:\"", nullptr) && c.End("the internal resistance");
}
