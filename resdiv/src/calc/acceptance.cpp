#include "calc/acceptance.h"

#include "arith/extended.h"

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

float LowerPower(const Tcell& lower, float Vo, float Id) {
  if (lower.isSeries != 0) return SeriesPower(lower, Id);
  return ParallelPower(lower, Extended(Vo));
}

}  // namespace

float UnloadedOutput(const Parameters& p, float Ru, float Rl) {
  return StoreSingle(Extended(p.Vin) * Extended(Rl) / (Extended(Rl) + Extended(Ru)));
}

bool PassesTestA(const Parameters& p, float Vo) {
  const Extended d1 = (Extended(Vo) - Extended(p.Vout)) / Extended(p.Vout);
  return !(d1 > Extended(p.accuracy));
}

float LoadedLower(const Parameters& p, float Rl) {
  return StoreSingle(kOne / (kOne / Extended(Rl) + kOne / (Extended(p.RloadK) * kOhmsPerKilohm)));
}

float LoadedOutput(const Parameters& p, float Ru, float Rlow) {
  return StoreSingle(Extended(p.Vin) * Extended(Rlow) / (Extended(Rlow) + Extended(Ru)));
}

bool PassesTestB(const Parameters& p, float Voload) {
  const Extended d2 = (Extended(Voload) - Extended(p.Vout)) / Extended(p.Vout);
  const Extended e = kMinusOne * Extended(p.accuracy);
  return !(e > d2);
}

// The upper cell's voltage Vin - Vo is formed only for a parallel cell: with
// Vin infinite it is an invalid operation, which a series cell never meets.
float UpperPower(const Parameters& p, const Tcell& upper, float Vo, float Id) {
  if (upper.isSeries != 0) return SeriesPower(upper, Id);
  const Extended t = Extended(p.Vin) - Extended(Vo);
  return ParallelPower(upper, t);
}

float DividerCurrent(const Parameters& p, float Ru, float Rl) {
  return StoreSingle(Extended(p.Vin) / (Extended(Rl) + Extended(Ru)));
}

float InternalResistance(float Ru, float Rl) {
  return StoreSingle(kOne / (kOne / Extended(Rl) + kOne / Extended(Ru)));
}

bool EvaluatePair(const Parameters& p, const Tcell& upper, const Tcell& lower, PairQuantities& q) {
  q.Vo = UnloadedOutput(p, upper.value, lower.value);
  if (!PassesTestA(p, q.Vo)) return false;
  q.Rlow = LoadedLower(p, lower.value);
  q.Voload = LoadedOutput(p, upper.value, q.Rlow);
  if (!PassesTestB(p, q.Voload)) return false;
  q.Ri = InternalResistance(upper.value, lower.value);
  q.Id = DividerCurrent(p, upper.value, lower.value);
  q.Plower = LowerPower(lower, q.Vo, q.Id);
  q.Pupper = UpperPower(p, upper, q.Vo, q.Id);

  if (q.Plower >= p.Pmax) return false;  // test C
  if (q.Pupper >= p.Pmax) return false;  // test D
  if (q.Ri <= p.RiMin) return false;     // test E
  if (q.Ri >= p.RiMax) return false;     // test F
  return true;
}

// Out of line even here: inlined where q is a local, the evaluation keeps
// its extended intermediates in 80-bit stack slots, and the pair loop took
// about a fifth more time (resdiv-reference's whole runs in bench/whole_run,
// `make bench`, time this loop).
[[gnu::noinline]] int32_t NextAcceptedLower(const Parameters& p, const Tcell& upper, const Txset& set,
                                            int32_t from, PairQuantities& q) {
  for (int32_t l = from; l < set.count; ++l)
    if (EvaluatePair(p, upper, set.cells[l], q)) return l;
  return set.count;
}
