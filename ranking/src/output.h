// The ranked list as text: an aligned table, CSV (RFC 4180) or JSON.
//
// The columns of RankLayout, in this order, in every format:
//   rank upper lower parts upper_ohms lower_ohms vo vo_load error_pct
//   worst_low worst_high current_ma ri_ohms line
// "line" is the row's place in its source (RankKeys::line), the line number
// of a report's row.  Another layout picks other columns (FindLayout); the narrow table (FindTableLayout) writes
// fewer of them, with prefixes, to fit 100 columns:
//   rank  upper  lower  parts    vout   error%  worst%        current   Ri      P_part  V_part
//      1  30k    7k5        2  3.0000  +0.0000  -2.02..+2.03  640 uA    6k      3.07mW  21.0V  CSV: a header row, then one
// record per row, CRLF after every record, fields quoted only when they hold a
// comma, a quote, CR or LF.  JSON: an array of objects with those keys, numbers
// in their shortest round-trip form, "[]" for an empty list.  The table has a
// header row and right-aligned numbers with fixed decimals.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fixed.h"
#include "listed.h"
#include "ranking.h"

enum class Format { kTable, kCsv, kJson };

// A column's index in a row (and in a CSV record): column::kLine is 13.
namespace column {
enum : size_t {
  kRank, kUpper, kLower, kParts, kUpperOhms, kLowerOhms, kVo, kVoLoad, kErrorPct,
  kWorstLow, kWorstHigh, kCurrentMa, kRiOhms, kLine,
  kWorstLowPct, kWorstHighPct, kPartWMax, kPartVMax,
  kWorstPct,  // the narrow table's range of both
  kCount
};
}  // namespace column
inline constexpr const char* kColumnNames[column::kCount] = {
    "rank", "upper", "lower", "parts", "upper_ohms", "lower_ohms", "vo", "vo_load", "error_pct",
    "worst_low", "worst_high", "current_ma", "ri_ohms", "line",
    "worst_low_pct", "worst_high_pct", "part_w_max", "part_v_max", "worst_pct"};

// The columns written, in order; narrow: the table's short headings and
// values with prefixes and units, one space between numbers.
struct Layout {
  std::vector<size_t> columns;
  bool narrow = false;
};
// resdiv-rank's list: the 14 columns above, column::kLine last.
const Layout& RankLayout();
// resdiv-find's CSV, JSON and wide table: no line; the worst case in % of
// the target, the hottest part's power and the largest voltage on a part.
//   rank upper lower parts upper_ohms lower_ohms vo vo_load error_pct
//   worst_low worst_high worst_low_pct worst_high_pct current_ma ri_ohms
//   part_w_max part_v_max
const Layout& FindLayout();
// resdiv-find's default table: rank upper lower parts vout error% worst%
// current Ri P_part V_part; legs of up to ten characters fit 100 columns.
const Layout& FindTableLayout();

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
void WriteList(const ListedRows& rows, Format format, TextSink& out, const Layout& layout = RankLayout());

// The layout's fields of one row as JSON members, "\"rank\": 1, \"upper\": ...",
// numbers in their shortest round-trip form.
void JsonMembers(size_t rank, const Ranked& row, const Layout& layout, std::string& out);

// A JSON string of text: quotes, backslashes and control bytes escaped.
void JsonString(std::string_view text, std::string& out);

