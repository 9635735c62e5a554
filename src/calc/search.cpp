#include "calc/search.h"

#include "calc/report.h"
#include "calc/run.h"
#include "textio/channel.h"
#include "textio/extended.h"
#include "textio/run_errors.h"

PairQuantities currentPair;
int64_t dividersWritten = 0;

namespace {

const Extended kOne(1);
const Extended kMinusOne(-1);
const Extended kOhmsPerKilohm(1000);

// Hot member's power: the same current through both members of a series cell,
// the same voltage across both members of a parallel cell.
float MemberPower(const Tcell& cell, Extended voltage, float Id) {
  if (cell.isSeries == 0) return StoreSingle(voltage * voltage / Extended(cell.stressR));
  return StoreSingle((Extended(Id) * Extended(Id)) * Extended(cell.stressR));
}

void WriteProgressLine(int32_t u, int32_t n) {
  WriteReal(consoleOutput, Extended(u * 100) / Extended(n), 3, 1);
  WriteText(consoleOutput, "DONE");
  WriteLine(consoleOutput);
  CheckIo();
}

}  // namespace

bool EvaluatePair(const Tcell& upper, const Tcell& lower, PairQuantities& q) {
  const Extended Ru(upper.value);
  const Extended Rl(lower.value);
  const Extended vin(Vin);
  const Extended vout(Vout);

  q.Vo = StoreSingle(vin * Rl / (Rl + Ru));
  const Extended d1 = (Extended(q.Vo) - vout) / vout;
  if (d1 > Extended(accuracy)) return false;  // test A

  q.Rlow = StoreSingle(kOne / (kOne / Rl + kOne / (Extended(RloadK) * kOhmsPerKilohm)));
  q.Voload = StoreSingle(vin * Extended(q.Rlow) / (Extended(q.Rlow) + Ru));
  const Extended d2 = (Extended(q.Voload) - vout) / vout;
  const Extended e = kMinusOne * Extended(accuracy);
  if (e > d2) return false;  // test B

  q.Ri = StoreSingle(kOne / (kOne / Rl + kOne / Ru));
  q.Id = StoreSingle(vin / (Rl + Ru));
  q.Plower = MemberPower(lower, Extended(q.Vo), q.Id);
  q.Pupper = MemberPower(upper, vin - Extended(q.Vo), q.Id);

  if (q.Plower >= Pmax) return false;  // test C
  if (q.Pupper >= Pmax) return false;  // test D
  if (q.Ri <= RiMin) return false;     // test E
  if (q.Ri >= RiMax) return false;     // test F
  return true;
}

void SearchDividersReference() {
  const int32_t n = baseSet->count;
  for (int32_t u = 0; u < n; ++u) {
    WriteProgressLine(u, n);
    const Tcell& upper = baseSet->cells[u];
    for (int32_t l = 0; l < n; ++l) {
      if (!EvaluatePair(upper, baseSet->cells[l], currentPair)) continue;
      WriteResultLine(u, l, currentPair.Vo, currentPair.Voload, currentPair.Id, currentPair.Ri);
      ++dividersWritten;
    }
  }
}

void SearchDividers() { SearchDividersReference(); }
