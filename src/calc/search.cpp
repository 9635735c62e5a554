#include "calc/search.h"

#include "calc/report.h"
#include "calc/run.h"
#include "textio/channel.h"
#include "arith/extended.h"
#include "process/run_errors.h"

PairQuantities currentPair;

namespace {

const Extended kOne(1);
const Extended kMinusOne(-1);
const Extended kOhmsPerKilohm(1000);

// Hot member's power: the same current through both members of a series cell,
// the same voltage across both members of a parallel cell.
float SeriesPower(const Tcell& cell, float Id) {
  return StoreSingle((Extended(Id) * Extended(Id)) * Extended(cell.stressR));
}

float ParallelPower(const Tcell& cell, Extended voltage) {
  return StoreSingle(voltage * voltage / Extended(cell.stressR));
}

// The upper cell's voltage Vin - Vo is formed only for a parallel cell: with
// Vin infinite it is an invalid operation, which a series cell never meets.
float UpperPower(const Tcell& upper, float Vo, float Id) {
  if (upper.isSeries != 0) return SeriesPower(upper, Id);
  const Extended t = Extended(Vin) - Extended(Vo);
  return ParallelPower(upper, t);
}

float LowerPower(const Tcell& lower, float Vo, float Id) {
  if (lower.isSeries != 0) return SeriesPower(lower, Id);
  return ParallelPower(lower, Extended(Vo));
}

}  // namespace

RealText ProgressNumber(int32_t u, int32_t n) { return RealToText(Extended(u * 100) / Extended(n), 3, 1); }

void WriteFormattedProgressLine(std::string_view number) {
  WriteText(consoleOutput, number);
  WriteText(consoleOutput, "DONE");
  WriteLine(consoleOutput);
  CheckIo();
}

// Width 3 stays below the 255 at which WriteReal adds blanks of its own, so
// the rendered number is written as it is.
void WriteProgressLine(int32_t u, int32_t n) { WriteFormattedProgressLine(ProgressNumber(u, n).view()); }

float UnloadedOutput(float Ru, float Rl) {
  return StoreSingle(Extended(Vin) * Extended(Rl) / (Extended(Rl) + Extended(Ru)));
}

bool PassesTestA(float Vo) {
  const Extended d1 = (Extended(Vo) - Extended(Vout)) / Extended(Vout);
  return !(d1 > Extended(accuracy));
}

float LoadedLower(float Rl) {
  return StoreSingle(kOne / (kOne / Extended(Rl) + kOne / (Extended(RloadK) * kOhmsPerKilohm)));
}

float LoadedOutput(float Ru, float Rlow) {
  return StoreSingle(Extended(Vin) * Extended(Rlow) / (Extended(Rlow) + Extended(Ru)));
}

bool PassesTestB(float Voload) {
  const Extended d2 = (Extended(Voload) - Extended(Vout)) / Extended(Vout);
  const Extended e = kMinusOne * Extended(accuracy);
  return !(e > d2);
}

float InternalResistance(float Ru, float Rl) {
  return StoreSingle(kOne / (kOne / Extended(Rl) + kOne / Extended(Ru)));
}

bool EvaluatePair(const Tcell& upper, const Tcell& lower, PairQuantities& q) {
  q.Vo = UnloadedOutput(upper.value, lower.value);
  if (!PassesTestA(q.Vo)) return false;
  q.Rlow = LoadedLower(lower.value);
  q.Voload = LoadedOutput(upper.value, q.Rlow);
  if (!PassesTestB(q.Voload)) return false;
  q.Ri = InternalResistance(upper.value, lower.value);
  q.Id = StoreSingle(Extended(Vin) / (Extended(lower.value) + Extended(upper.value)));
  q.Plower = LowerPower(lower, q.Vo, q.Id);
  q.Pupper = UpperPower(upper, q.Vo, q.Id);

  if (q.Plower >= Pmax) return false;  // test C
  if (q.Pupper >= Pmax) return false;  // test D
  if (q.Ri <= RiMin) return false;     // test E
  if (q.Ri >= RiMax) return false;     // test F
  return true;
}

int32_t NextAcceptedLower(const Tcell& upper, const Txset& set, int32_t from, PairQuantities& q) {
  for (int32_t l = from; l < set.count; ++l)
    if (EvaluatePair(upper, set.cells[l], q)) return l;
  return set.count;
}

void SearchDividersReference() {
  const int32_t n = baseSet->count;
  for (int32_t u = 0; u < n; ++u) {
    WriteProgressLine(u, n);
    const Tcell& upper = baseSet->cells[u];
    for (int32_t l = 0; l < n; ++l) {
      if (!EvaluatePair(upper, baseSet->cells[l], currentPair)) continue;
      WriteResultLine(u, l, currentPair.Vo, currentPair.Voload, currentPair.Id, currentPair.Ri);
    }
  }
}

