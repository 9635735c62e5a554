/*
 * Turns the text of a parts list into resistances with counts, or into one error message. The file
 * reader loads the bytes up to a size limit and hands them to the text reader, which splits them
 * into rows, cuts comments and blanks, and passes what is left to the line parser. The line parser
 * works on views into that text and reports failure through the field and reason it fills in. The
 * first bad row ends the reading.
 */
#include "stock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "escaped_bytes.h"

namespace {

// More than any drawer holds, far below the counters' range.
constexpr uint64_t kMostParts = 1000000000;

// A newline is not in the set because rows are already split at it; the carriage return is, which
// is what makes CR LF files work.
std::string_view Trimmed(std::string_view s) {
  constexpr std::string_view kBlank = " \t\r\f\v";
  size_t begin = s.find_first_not_of(kBlank);
  if (begin == std::string_view::npos) return {};
  return s.substr(begin, s.find_last_not_of(kBlank) - begin + 1);
}

// Only the ASCII letters of s are folded, so suffix must be given in lower case; the bytes of the
// omega signs have to match exactly.
bool EndsWithNoCase(std::string_view s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  std::string_view tail = s.substr(s.size() - suffix.size());
  for (size_t i = 0; i < tail.size(); ++i) {
    char c = tail[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

// The text without a unit after it; unit says whether there was one.
std::string_view WithoutUnit(std::string_view s, bool& unit) {
  // "ohms" before "ohm"; the Greek capital omega and the ohm sign.
  for (std::string_view u : {"ohms", "ohm", "\xce\xa9", "\xe2\x84\xa6"}) {
    if (EndsWithNoCase(s, u)) {
      unit = true;
      return s.substr(0, s.size() - u.size());
    }
  }
  unit = false;
  return s;
}

// A run of separators counts as one, so "10k, 2" gives two fields and an empty field never
// appears. The views point into line.
std::vector<std::string_view> Fields(std::string_view line) {
  constexpr std::string_view kSeparators = " \t,;";
  std::vector<std::string_view> fields;
  size_t at = 0;
  while ((at = line.find_first_not_of(kSeparators, at)) != std::string_view::npos) {
    size_t end = line.find_first_of(kSeparators, at);
    if (end == std::string_view::npos) end = line.size();
    fields.push_back(line.substr(at, end - at));
    at = end;
  }
  return fields;
}

bool HasDigit(std::string_view s) { return s.find_first_of("0123456789") != std::string_view::npos; }

// One line with its value and number; false with the field in question and why.
bool ParseLine(std::string_view line, StockPart& part, std::string_view& field, std::string& reason) {
  std::vector<std::string_view> fields = Fields(line);
  bool unit = false;
  std::string value(WithoutUnit(fields[0], unit));
  size_t next = 1;
  // "10 kOhm", "10 ohm": a unit, with or without a multiplier, apart from the number.
  if (!unit && next < fields.size()) {
    bool apart = false;
    std::string_view prefix = WithoutUnit(fields[next], apart);
    // At most one byte may precede the unit: "10 kOhm" joins to "10k", while in "10k 5" the 5 has
    // no unit and stays the count.
    if (apart && prefix.size() <= 1) {
      value += prefix;
      ++next;
    }
  }
  field = fields[0];
  Parsed<Decimal> parsed = ParseResistance(value);
  if (!parsed) {
    reason = parsed.reason;
    return false;
  }
  part = {*parsed.value, kAnyNumber};
  if (next < fields.size()) {
    field = fields[next];
    uint64_t n = 0;
    for (char c : field) {
      // Testing n before each multiplication keeps it near ten times the limit at most, so a long
      // run of digits cannot wrap around.
      if (c < '0' || c > '9' || n > kMostParts) {
        reason = "a number of parts is a whole number from 0 to " + std::to_string(kMostParts);
        return false;
      }
      n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    // The loop tests n before adding a digit, so the last one is checked here: 9999999999 passes
    // the loop and is refused now.
    if (n > kMostParts) {
      reason = "a number of parts is a whole number from 0 to " + std::to_string(kMostParts);
      return false;
    }
    part.count = static_cast<uint32_t>(n);
    ++next;
  }
  if (next < fields.size()) {
    field = fields[next];
    reason = "expected a resistance and a number of parts, no more";
    return false;
  }
  return true;
}

}  // namespace

StockRead ReadStockText(const std::string& name, const std::string& text) {
  StockRead read;
  std::string_view rest = text;
  if (rest.starts_with("\xef\xbb\xbf")) rest.remove_prefix(3);
  bool first = true;
  for (size_t line = 1; !rest.empty(); ++line) {
    size_t end = rest.find('\n');
    std::string_view row = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    std::string_view content = Trimmed(row.substr(0, row.find('#')));
    if (content.empty()) continue;
    StockPart part;
    std::string_view field;
    std::string reason;
    bool ok = ParseLine(content, part, field, reason);
    // Column names: a first line that is no value and holds no digit.
    bool header = first && !ok && !HasDigit(content);
    // Cleared only by a row with content, so column names may follow comments and blank lines.
    first = false;
    if (header) continue;
    if (!ok) {
      read.error = name + ":" + std::to_string(line) + ": '" + ShownBytes(field, "", kShownBytes) + "': " + reason;
      // A failed read returns no parts, not those before the bad row.
      read.parts.clear();
      return read;
    }
    read.parts.push_back(part);
  }
  if (read.parts.empty()) read.error = name + ": no resistance in the file";
  return read;
}

StockRead ReadStockFile(const std::string& path) {
  StockRead failed;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    failed.error = path + ": " + std::strerror(errno);
    return failed;
  }
  std::string text;
  char chunk[65536];
  size_t got = 0;
  while (text.size() <= kMaxStockBytes && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
  if (text.size() > kMaxStockBytes) {
    std::fclose(file);
    failed.error = path + ": larger than " + std::to_string(kMaxStockBytes >> 20) + " MiB: not a list of parts at hand";
    return failed;
  }
  // A directory opens, and its first read fails with EISDIR.
  int error = std::ferror(file) ? errno : 0;
  // The read's errno is saved before this call, which may change it.
  std::fclose(file);
  if (error != 0) {
    failed.error = path + ": " + std::strerror(error);
    return failed;
  }
  return ReadStockText(path, text);
}
