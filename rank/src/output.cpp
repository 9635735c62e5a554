/*
 * Renders ranked dividers as an aligned text table, CSV or JSON, with one shared column list
 * giving all three their headings or keys. Each row is first turned into a vector of strings in
 * that column order: fixed decimals for the table, shortest round-trip numbers for CSV and JSON.
 * The formatters then only pad, quote and join those strings. Rank is not stored in a row; it is
 * the row's position in the input plus one, so callers must pass rows already sorted.
 */
#include "output.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The order here is a contract: TableFields and DataFields must list their values in the same
// order and number, since the formatters match them by index alone.
constexpr const char* kColumns[] = {"rank",     "upper",     "lower",      "parts",      "upper_ohms",
                                    "lower_ohms", "vo",      "vo_load",    "error_pct",  "worst_low",
                                    "worst_high", "current_ma", "ri_ohms", "line"};
constexpr int kColumnCount = static_cast<int>(sizeof kColumns / sizeof kColumns[0]);

// The buffer holds the widest double: a sign, 309 integer digits, the point and the few decimals
// asked for here.
std::string Fixed(double value, int decimals) {
  char text[400];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  // -1.8e-14 is "-0.0000" in print: a sign on nothing but zeros says nothing.
  if (text[0] == '-' && std::strspn(text + 1, "0.") == std::strlen(text + 1)) return text + 1;
  return text;
}

// The fields of one row as the table shows them; names stay as read.
std::vector<std::string> TableFields(size_t rank, const Ranked& r) {
  const Figures& f = r.figures;
  return {std::to_string(rank), r.upper,           r.lower,
          std::to_string(f.parts), Fixed(f.upperOhms, 3), Fixed(f.lowerOhms, 3),
          Fixed(f.vo, 4),      Fixed(f.voLoad, 4),  Fixed(f.errorPct, 4),
          Fixed(f.worstLow, 4), Fixed(f.worstHigh, 4), Fixed(f.currentMa, 6),
          Fixed(f.riOhms, 3),  std::to_string(r.keys.line)};
}

// Same order as TableFields, but unrounded, so a program reading the CSV or JSON gets the exact
// doubles back.
std::vector<std::string> DataFields(size_t rank, const Ranked& r) {
  const Figures& f = r.figures;
  return {std::to_string(rank),        r.upper,
          r.lower,                     std::to_string(f.parts),
          ShortestText(f.upperOhms),   ShortestText(f.lowerOhms),
          ShortestText(f.vo),          ShortestText(f.voLoad),
          ShortestText(f.errorPct),    ShortestText(f.worstLow),
          ShortestText(f.worstHigh),   ShortestText(f.currentMa),
          ShortestText(f.riOhms),      std::to_string(r.keys.line)};
}

// Positions of "upper" and "lower" in kColumns; a column inserted before them means changing these
// numbers. They decide left alignment in the table and quoting in JSON.
bool IsTextColumn(int column) { return column == 1 || column == 2; }

std::string CsvField(const std::string& field) {
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string quoted = "\"";
  for (char c : field) {
    // A quote inside a quoted field is doubled: 1"2 becomes "1""2".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u >= 0x7f) {
      // Names are ASCII; anything else is written as a code point of its byte.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

std::string ShortestText(double value) {
  // JSON has no infinity or NaN, so these become null, in CSV as well.
  if (!std::isfinite(value)) return "null";
  char text[64];
  auto result = std::to_chars(text, text + sizeof text, value);
  // to_chars writes no terminating NUL, so the end comes from result.ptr.
  return std::string(text, result.ptr);
}

std::string FormatTable(const std::vector<Ranked>& rows) {
  std::vector<std::vector<std::string>> cells;
  cells.emplace_back(kColumns, kColumns + kColumnCount);
  for (size_t i = 0; i < rows.size(); ++i) cells.push_back(TableFields(i + 1, rows[i]));
  // Widths need a full pass over header and rows before any line is written; as each is a column's
  // maximum, w - cell.size() below cannot wrap around.
  std::vector<size_t> width(kColumnCount, 0);
  for (const auto& line : cells)
    for (int c = 0; c < kColumnCount; ++c) width[static_cast<size_t>(c)] = std::max(width[static_cast<size_t>(c)], line[static_cast<size_t>(c)].size());
  std::string out;
  for (const auto& line : cells) {
    std::string text;
    for (int c = 0; c < kColumnCount; ++c) {
      size_t w = width[static_cast<size_t>(c)];
      const std::string& cell = line[static_cast<size_t>(c)];
      if (c > 0) text += "  ";
      if (IsTextColumn(c)) {
        text += cell;
        text.append(w - cell.size(), ' ');
      } else {
        text.append(w - cell.size(), ' ');
        text += cell;
      }
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out += text;
    out += '\n';
  }
  return out;
}

std::string FormatCsv(const std::vector<Ranked>& rows) {
  std::string out;
  for (int c = 0; c < kColumnCount; ++c) {
    if (c > 0) out += ',';
    out += kColumns[c];
  }
  out += "\r\n";
  for (size_t i = 0; i < rows.size(); ++i) {
    std::vector<std::string> fields = DataFields(i + 1, rows[i]);
    for (size_t c = 0; c < fields.size(); ++c) {
      if (c > 0) out += ',';
      out += CsvField(fields[c]);
    }
    out += "\r\n";
  }
  return out;
}

std::string FormatJson(const std::vector<Ranked>& rows) {
  // Without rows the table and CSV still give their header, while JSON gives an empty array.
  if (rows.empty()) return "[]\n";
  std::string out = "[\n";
  for (size_t i = 0; i < rows.size(); ++i) {
    std::vector<std::string> fields = DataFields(i + 1, rows[i]);
    out += "  {";
    for (int c = 0; c < kColumnCount; ++c) {
      if (c > 0) out += ", ";
      out += '"';
      out += kColumns[c];
      out += "\": ";
      const std::string& field = fields[static_cast<size_t>(c)];
      // Numbers go out bare, which relies on DataFields yielding only valid JSON numbers or null.
      out += IsTextColumn(c) ? JsonString(field) : field;
    }
    // JSON allows no comma after the last object.
    out += i + 1 < rows.size() ? "},\n" : "}\n";
  }
  return out + "]\n";
}

std::string FormatList(const std::vector<Ranked>& rows, Format format) {
  switch (format) {
    case Format::kTable: return FormatTable(rows);
    case Format::kCsv: return FormatCsv(rows);
    case Format::kJson: return FormatJson(rows);
  }
  // Reached only by a value outside the enumerators.
  return {};
}
