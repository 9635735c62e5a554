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
#include <vector>

#include "ranking.h"

enum class Format { kTable, kCsv, kJson };

std::string FormatTable(const std::vector<Ranked>& rows);
std::string FormatCsv(const std::vector<Ranked>& rows);
std::string FormatJson(const std::vector<Ranked>& rows);
std::string FormatList(const std::vector<Ranked>& rows, Format format);

// Shortest text that reads back as the same double: 0.1 -> "0.1", 5 -> "5".
std::string ShortestText(double value);
