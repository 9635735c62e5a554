#include "calc/pair_filter.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>

#include "arith/extended.h"

// Each double operation must round once, to double: no wider evaluation.
static_assert(FLT_EVAL_METHOD == 0, "the pair filter needs double arithmetic evaluated in double");

namespace {

constexpr float kMinExactCell = 1.0f;
constexpr float kMaxExactCell = 0x1p21f;

// Twice the relative error of one double rounding: the slack covers the
// extended evaluation's own roundings and every second-order term.
constexpr double kErrorPerRounding = 0x1p-52;

// An infinite result comes from an infinite Vin, never from an overflow: it
// is exact, in extended precision as here.
double ErrorBound(double x, int roundings) {
  return std::isinf(x) ? 0 : std::fabs(x) * (roundings * kErrorPerRounding);
}

// Whether every real within err of x rounds to one single, stored; a zero or
// an infinite x is exact and keeps its sign.  A NaN is never decided.  The
// reals that round to |f| lie between the midpoints to its neighbours, exact
// in double; a tie and the overflow of the largest single stay out of reach.
bool DecideSingleWithin(double x, double err, float& stored) {
  // NaN, or beyond the largest single where the store may overflow.
  if (!(std::fabs(x) < static_cast<double>(FLT_MAX)) && !std::isinf(x)) return false;
  stored = static_cast<float>(x);
  if (x == 0 || std::isinf(x)) return true;
  const uint32_t bits = std::bit_cast<uint32_t>(std::fabs(stored));
  if (bits >= std::bit_cast<uint32_t>(FLT_MAX)) return false;
  const double magnitude = std::fabs(x);
  const double value = static_cast<double>(std::bit_cast<float>(bits));
  const double lowEdge = bits == 0 ? 0 : (value + static_cast<double>(std::bit_cast<float>(bits - 1))) / 2;
  const double highEdge = (value + static_cast<double>(std::bit_cast<float>(bits + 1))) / 2;
  // Rounded differences can only understate how far apart their operands
  // lie from a bound they exceed: rounding is monotone and err is a double.
  return magnitude - lowEdge > err && highEdge - magnitude > err;
}

// The double bits of the normal singles' magnitudes, 2^-126 .. FLT_MAX.
constexpr uint64_t kMinNormalSingle = std::bit_cast<uint64_t>(0x1p-126);
constexpr uint64_t kMaxSingle = std::bit_cast<uint64_t>(static_cast<double>(FLT_MAX));
// Of a double in that range, the 29 fraction bits below a single's 23, and
// their value at the midpoint between two singles.
constexpr uint64_t kBelowSingleMask = (uint64_t{1} << 29) - 1;
constexpr uint64_t kMidpoint = uint64_t{1} << 28;

// DecideSingleWithin(x, ErrorBound(x, roundings)), the common case first: in
// the normal single range that bound is less than 2 * roundings units of x's
// last place, so x decides when its bits below a single's lie farther than
// that from the midpoint.
bool DecideSingle(double x, int roundings, float& stored) {
  const uint64_t magnitude = std::bit_cast<uint64_t>(x) & ~(uint64_t{1} << 63);
  if (magnitude - kMinNormalSingle <= kMaxSingle - kMinNormalSingle) {
    stored = static_cast<float>(x);
    const uint64_t below = magnitude & kBelowSingleMask;
    const uint64_t distance = below > kMidpoint ? below - kMidpoint : kMidpoint - below;
    return distance > uint64_t{2} * static_cast<uint64_t>(roundings);
  }
  return DecideSingleWithin(x, ErrorBound(x, roundings), stored);
}

enum class Side : uint8_t { kAbove, kBelow, kAt, kUndecided };

// Where every real within err of x lies against limit; an exact x (err 0)
// may also lie at it.
Side SideOf(double x, double err, double limit) {
  if (x - err > limit) return Side::kAbove;
  if (x + err < limit) return Side::kBelow;
  return err == 0 && x == limit ? Side::kAt : Side::kUndecided;
}

// Far below half an extended ulp of Vout (2^-65 relative at a power of 2).
constexpr double kNegligibleBesideVout = 0x1p-66;

// Stands for a quotient the extended evaluation raises a flag on: every
// side of it is undecided.
constexpr double kUndecidedQuotient = std::numeric_limits<double>::quiet_NaN();

// (v - Vout) / Vout, with its error bound: three roundings with Vout's
// reciprocal.  A v negligible beside Vout leaves the difference exactly
// -Vout, in extended precision as here: the quotient is then exactly -1.
// With Vout 0 only an infinite v divides quietly, to an exact infinity of
// the signs' product, as v times Vout's infinite reciprocal; a finite one
// divides by zero (or 0 by 0).
double RelativeDeviation(const PairFilter& filter, float v, double& err) {
  if (filter.Vout == 0) {
    err = 0;
    return std::isinf(v) ? static_cast<double>(v) * filter.reciprocalVout : kUndecidedQuotient;
  }
  if (std::fabs(static_cast<double>(v)) < std::fabs(filter.Vout) * kNegligibleBesideVout) {
    err = 0;
    return -1;
  }
  const double d = (static_cast<double>(v) - filter.Vout) * filter.reciprocalVout;
  err = ErrorBound(d, 3);
  return d;
}

// A member's power: the current through a series cell's members, the voltage
// across a parallel cell's, with the roundings that voltage carries already
// (the square doubles them; its two products and the reciprocal add one each).
bool SeriesPower(const FilterCell& cell, float Id, float& power) {
  return DecideSingle(static_cast<double>(Id) * static_cast<double>(Id) * cell.stress, 1, power);  // Id*Id exact
}

bool ParallelPower(const FilterCell& cell, double voltage, int voltageRoundings, float& power) {
  return DecideSingle(voltage * voltage * cell.reciprocalStress, 2 * voltageRoundings + 3, power);
}

}  // namespace

bool CellsInExactRange(const Txset& set) {
  for (int32_t i = 0; i < set.count; ++i) {
    const Tcell& cell = set.cells[i];
    if (!(cell.value >= kMinExactCell && cell.value <= kMaxExactCell)) return false;
    if (!(cell.stressR >= kMinExactCell && cell.stressR <= kMaxExactCell)) return false;
  }
  return true;
}

PairFilter PreparePairFilter(const Parameters& p, const Txset& set) {
  PairFilter filter;
  if (AnyParameterNaN(p) || !std::isfinite(p.Vout) || !CellsInExactRange(set)) return filter;
  filter.usable = true;
  filter.Vin = static_cast<double>(p.Vin);
  filter.Vout = static_cast<double>(p.Vout);
  filter.reciprocalVout = 1 / filter.Vout;
  filter.accuracy = static_cast<double>(p.accuracy);
  filter.minusAccuracy = -static_cast<double>(p.accuracy);
  filter.Pmax = p.Pmax;
  filter.RiMax = p.RiMax;
  filter.RiMin = p.RiMin;
  filter.cells.resize(static_cast<size_t>(set.count));
  TakeFloatFlags();
  for (int32_t i = 0; i < set.count; ++i) {
    const Tcell& cell = set.cells[i];
    FilterCell& f = filter.cells[static_cast<size_t>(i)];
    f.value = static_cast<double>(cell.value);
    f.stress = static_cast<double>(cell.stressR);
    f.reciprocalStress = 1 / f.stress;
    f.series = cell.isSeries != 0;
    f.loadedLower = LoadedLower(p, cell.value);
    f.loadedLowerKnown = TakeFloatFlags() == 0 && std::isfinite(f.loadedLower);
  }
  return filter;
}

// The steps of EvaluatePair in its order.  Vo, Ri and Id share one
// reciprocal of the exact sum Rl + Ru: Vo = (Vin*Rl) / sum, Ri = (Rl*Ru) / sum
// (the same real as 1/(1/Rl + 1/Ru)) and Id = Vin / sum, each with two
// roundings (the products of singles are exact).
FilterVerdict FilterPair(const PairFilter& filter, int32_t u, int32_t l, PairQuantities& q) {
  constexpr FilterVerdict kUndecided = FilterVerdict::kUndecided;
  const FilterCell& upper = filter.cells[static_cast<size_t>(u)];
  const FilterCell& lower = filter.cells[static_cast<size_t>(l)];
  const double reciprocalSum = 1 / (lower.value + upper.value);
  if (!DecideSingle(filter.Vin * lower.value * reciprocalSum, 2, q.Vo)) return kUndecided;
  double err = 0;
  const double d1 = RelativeDeviation(filter, q.Vo, err);
  const Side a = SideOf(d1, err, filter.accuracy);  // test A rejects above
  if (a == Side::kAbove) return FilterVerdict::kRejected;
  if (a == Side::kUndecided) return kUndecided;

  if (!lower.loadedLowerKnown) return kUndecided;
  q.Rlow = lower.loadedLower;
  const double Rlow = static_cast<double>(q.Rlow);
  const double loadedSum = Rlow + upper.value;
  if (loadedSum == 0) return kUndecided;  // exactly 0 in extended too: a division by zero
  if (!DecideSingle(filter.Vin * Rlow / loadedSum, 2, q.Voload)) return kUndecided;  // Vin*Rlow exact
  const double d2 = RelativeDeviation(filter, q.Voload, err);
  const Side b = SideOf(d2, err, filter.minusAccuracy);  // test B rejects below
  if (b == Side::kBelow) return FilterVerdict::kRejected;
  if (b == Side::kUndecided) return kUndecided;

  if (!DecideSingle(lower.value * upper.value * reciprocalSum, 2, q.Ri)) return kUndecided;
  if (!DecideSingle(filter.Vin * reciprocalSum, 2, q.Id)) return kUndecided;
  const bool lowerDecided = lower.series ? SeriesPower(lower, q.Id, q.Plower)
                                         : ParallelPower(lower, static_cast<double>(q.Vo), 0, q.Plower);
  if (!lowerDecided) return kUndecided;
  // Vin - Vo only for a parallel upper cell, as the extended evaluation.
  const bool upperDecided = upper.series ? SeriesPower(upper, q.Id, q.Pupper)
                                         : ParallelPower(upper, filter.Vin - static_cast<double>(q.Vo), 1, q.Pupper);
  if (!upperDecided) return kUndecided;

  if (q.Plower >= filter.Pmax) return FilterVerdict::kRejected;  // test C
  if (q.Pupper >= filter.Pmax) return FilterVerdict::kRejected;  // test D
  if (q.Ri <= filter.RiMin) return FilterVerdict::kRejected;     // test E
  if (q.Ri >= filter.RiMax) return FilterVerdict::kRejected;     // test F
  return FilterVerdict::kAccepted;
}

int32_t FilteredNextAcceptedLower(const PairFilter& filter, const Parameters& p, const Txset& set, int32_t u,
                                  int32_t from, PairQuantities& q) {
  const Tcell& upper = set.cells[u];
  if (!filter.usable) return NextAcceptedLower(p, upper, set, from, q);
  for (int32_t l = from; l < set.count; ++l) {
    switch (FilterPair(filter, u, l, q)) {
      case FilterVerdict::kAccepted:
        return l;
      case FilterVerdict::kRejected:
        break;
      case FilterVerdict::kUndecided:
        if (EvaluatePair(p, upper, set.cells[l], q)) return l;
        break;
    }
  }
  return set.count;
}
