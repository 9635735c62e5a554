// The ranked list as text: an aligned table, CSV (RFC 4180) or JSON.
//
// Columns, in this order, in every format:
//   rank upper lower parts upper_ohms lower_ohms vo vo_load error_pct
//   worst_low worst_high current_ma ri_ohms line
// "line" is the row's line number in the report.  CSV: a header row, then one
// record per row, CRLF after every record, fields quoted only when they hold a
// comma, a quote, CR or LF.  JSON: an array of objects with those keys, numbers
// in their shortest round-trip form, "[]" for an empty list.  The table has a
// header row and right-aligned numbers with fixed decimals.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "listed.h"
#include "ranking.h"

enum class Format { kTable, kCsv, kJson };

// A column's index in a row (and in a CSV record): column::kLine is 13.
namespace column {
enum : size_t {
  kRank, kUpper, kLower, kParts, kUpperOhms, kLowerOhms, kVo, kVoLoad, kErrorPct,
  kWorstLow, kWorstHigh, kCurrentMa, kRiOhms, kLine, kCount
};
}  // namespace column
inline constexpr const char* kColumnNames[column::kCount] = {
    "rank", "upper", "lower", "parts", "upper_ohms", "lower_ohms", "vo", "vo_load", "error_pct",
    "worst_low", "worst_high", "current_ma", "ri_ohms", "line"};

// Where the list goes, piece by piece, so that a long list is never one string.
class TextSink {
 public:
  virtual ~TextSink() = default;
  virtual void Write(std::string_view text) = 0;
};

class StringSink : public TextSink {
 public:
  explicit StringSink(std::string& text) : text_(text) {}
  void Write(std::string_view text) override { text_ += text; }

 private:
  std::string& text_;
};

// Standard output as a program's sink: the first failed write is kept and
// the rest are dropped, so that a full disk or a closed pipe is reported once.
class StdoutSink : public TextSink {
 public:
  void Write(std::string_view text) override;
  // Flushes; 0, or the errno of the first write that failed.
  int Finish();

 private:
  int error_ = 0;
};

// The list in the format, written in pieces of some tens of kilobytes; the
// table walks the rows twice, once for the column widths.
void WriteList(const ListedRows& rows, Format format, TextSink& out);

// printf's "%.*f" of value, for decimals 0 to 9: the exact binary value
// rounded to nearest, ties to even.  out holds kFixedTextBytes; returns the end.
inline constexpr size_t kFixedTextBytes = 400;  // "%.9f" of the largest double, and more
char* FixedText(double value, int decimals, char* out);

