// The straightforward search: every ordered (upper, lower) pair of the
// candidates, in index order, through the acceptance rules (calc/acceptance.h);
// one progress line per upper candidate on the console ("0.0DONE" ..
// "100.0DONE"), one report line per accepted divider.  The reference every
// faster search matches byte for byte, and the lines every search writes.
//
//   10 5 0.02 35 0.125 1000 100, cells "1000" and "2000": "0.0DONE", then
//   "UpperR1000 LowerR1000 Vo=5.000V  Voload=4.930V  Id=5.000000 Ri:500.000"
//   in the report, then "50.0DONE" (1000 over 2000 misses test A, 2000 over
//   either cell test B).
#pragma once

#include <cstdint>
#include <string_view>

#include "calc/candidates.h"
#include "calc/parameters.h"
#include "calc/report.h"
#include "textio/channel.h"
#include "textio/real_format.h"

// Where a search writes: its progress lines to console, its result lines to
// report, which names the cells of the set searched.  The run passes the
// process's consoleOutput, which an early end of the run writes out.
struct SearchOutput {
  TextChannel& console;
  Report& report;
};

// The straightforward search over all pairs of set; the reference for every
// faster path.
void SearchDividersReference(const Parameters& p, const Txset& set, SearchOutput out);
// The same search from pair (u, l) on, row u's progress line written already.
void SearchFrom(const Parameters& p, const Txset& set, SearchOutput out, int32_t u, int32_t l);
// The progress line for upper index u of n: "0.0DONE" .. "100.0DONE".
void WriteProgressLine(TextChannel& console, int32_t u, int32_t n);
// Its number, u * 100 / n rendered with width 3 and 1 decimal, and the line
// from a number rendered ahead, with the same writes.
RealText ProgressNumber(int32_t u, int32_t n);
void WriteFormattedProgressLine(TextChannel& console, std::string_view number);
