#include "calc/reference_search.h"

#include "arith/extended.h"
#include "calc/acceptance.h"
#include "process/run_errors.h"
#include "textio/channel.h"
#include "textio/real_format.h"

RealText ProgressNumber(int32_t u, int32_t n) { return RealToText(Extended(u * 100) / Extended(n), 3, 1); }

void WriteFormattedProgressLine(TextChannel& console, std::string_view number) {
  WriteText(console, number);
  WriteText(console, "DONE");
  WriteLine(console);
  CheckIo();
}

// Width 3 stays below the 255 at which WriteReal adds blanks of its own, so
// the rendered number is written as it is.
void WriteProgressLine(TextChannel& console, int32_t u, int32_t n) {
  WriteFormattedProgressLine(console, ProgressNumber(u, n).view());
}

namespace {

// Row u's accepted pairs from lower index `from` on, written to the report.
void SearchRow(const Parameters& p, const Txset& set, Report& report, int32_t u, int32_t from) {
  const Tcell& upper = set.cells[u];
  PairQuantities q;
  for (int32_t l = NextAcceptedLower(p, upper, set, from, q); l < set.count;
       l = NextAcceptedLower(p, upper, set, l + 1, q))
    WriteResultLine(report, u, l, q.Vo, q.Voload, q.Id, q.Ri);
}

}  // namespace

void SearchFrom(const Parameters& p, const Txset& set, SearchOutput out, int32_t u, int32_t l) {
  for (int32_t row = u; row < set.count; ++row) {
    if (row > u) WriteProgressLine(out.console, row, set.count);
    SearchRow(p, set, out.report, row, row == u ? l : 0);
  }
}

void SearchDividersReference(const Parameters& p, const Txset& set, SearchOutput out) {
  if (set.count == 0) return;  // no row, no progress line
  WriteProgressLine(out.console, 0, set.count);
  SearchFrom(p, set, out, 0, 0);
}
