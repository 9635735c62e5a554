#include "calc/pruning.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "arith/extended.h"
#include "calc/value_order.h"

namespace {

constexpr float kMaxPrunedVin = 0x1p40f;
// A pruned row that raises a flag falls back to every pair in extended precision.
const PairFilter kNoFilter;

// Positions [begin, end) of the sorted lower candidates.
struct Range {
  int32_t begin, end;
};

// The positions where a test passes, given that it passes on a prefix
// (prefix = true) or a suffix of the positions: the edge e, the first
// position of the second part, is guessed by hint in [0, n].  The guess is
// nearly always right, so both of its sides are tested first (two
// independent evaluations, free to overlap); a wrong guess goes on outward
// with a doubling step, then bisects.  Any hint gives the same range.
template <class Predicate>
Range PassingRange(int32_t n, bool prefix, Predicate passes, int32_t hint) {
  auto inFirstPart = [&](int32_t p) { return passes(p) == prefix; };
  const int32_t guess = std::clamp(hint, 0, n);
  // Positions -1 and n stand for the ends: in the first and in the second part.
  const bool beforeInFirst = guess == 0 || inFirstPart(guess - 1);
  const bool atInFirst = guess < n && inFirstPart(guess);
  int32_t low = -1, high = n;  // inFirstPart holds at low (or low is -1), fails at high (or high is n)
  int32_t step = 1;
  // A wrong guess tries the far end next: a test that passes everywhere or
  // nowhere then costs three evaluations.
  if (atInFirst) {
    low = guess;
    if (inFirstPart(n - 1)) return prefix ? Range{0, n} : Range{n, n};
    while (low + step < n && inFirstPart(low + step)) {
      low += step;
      step *= 2;
    }
    high = std::min(n, low + step);
  } else if (!beforeInFirst) {
    high = guess - 1;
    if (!inFirstPart(0)) return prefix ? Range{0, 0} : Range{0, n};
    while (high - step >= 0 && !inFirstPart(high - step)) {
      high -= step;
      step *= 2;
    }
    low = std::max(-1, high - step);
  } else {
    low = guess - 1;
    high = guess;
  }
  while (high - low > 1) {
    const int32_t mid = low + (high - low) / 2;
    (inFirstPart(mid) ? low : high) = mid;
  }
  return prefix ? Range{0, high} : Range{high, n};
}

Range Intersect(Range a, Range b) { return {std::max(a.begin, b.begin), std::min(a.end, b.end)}; }

// Where, roughly, each test's range of lower resistances ends for upper Ru:
// the exact edge solved in double precision.  Only a starting point for the
// exact search: a poor or meaningless estimate (NaN, infinity) costs a few
// more evaluations, never a different range.  An edge below every lower
// resistance is estimated as 0, one that none reaches as +infinity.
constexpr double kBeyondAll = std::numeric_limits<double>::infinity();

// Rl/Ru where Rl/(Rl+Ru) = share.
double LowerPerUpper(double share) {
  if (!(share > 0)) return 0;
  return share >= 1 ? kBeyondAll : share / (1 - share);
}

// The x with 1/(1/x + 1/part) = whole: 0 where whole <= 0 (every x gives
// more), +infinity where no x reaches whole.
double ParallelPartner(double whole, double part) {
  if (!(whole > 0)) return 0;
  if (!(whole < part)) return kBeyondAll;
  return std::isinf(part) ? whole : whole * part / (part - whole);
}

}  // namespace

// Below this |Vin| a stored current or output voltage may be denormal, and
// its relative error unbounded.
constexpr double kMinPowerBoundVin = 0x1p-100;
// Covers the stored power's roundings (under 2^-22.9 in all: the stored Id or
// Vo 2^-24 each, squared, and three extended roundings) and the bound's own
// six double roundings.
constexpr double kPowerMargin = 1 - 0x1p-20;

// c of a cell: its hottest member's share of the power Id^2 * Rl.
double StressShare(const Tcell& cell) {
  const double value = static_cast<double>(cell.value), stress = static_cast<double>(cell.stressR);
  return cell.isSeries != 0 ? stress / value : value / stress;
}

PrunedSearch PreparePrunedSearch(const Parameters& p, const Txset& set) {
  auto wide = [](float x) { return static_cast<double>(x); };
  PrunedSearch search{SortByValue(set),
                      LowerPerUpper(wide(p.Vout) * (1 + wide(p.accuracy)) / wide(p.Vin)),
                      LowerPerUpper(wide(p.Vout) * (1 - wide(p.accuracy)) / wide(p.Vin)),
                      wide(p.RloadK) * 1000,
                      PreparePairFilter(p, set),
                      0,
                      {}};
  const double Vin = static_cast<double>(p.Vin);
  if (p.Pmax > 0 && std::isfinite(p.Pmax) && std::fabs(Vin) >= kMinPowerBoundVin)
    search.powerScale = Vin * Vin * kPowerMargin;
  const std::vector<int32_t>& cells = search.byValue.cells;
  for (size_t at = 0; at < cells.size(); at += kPowerBlock) {
    double least = 1;
    for (size_t k = at; k < std::min(cells.size(), at + kPowerBlock); ++k)
      least = std::min(least, StressShare(set.cells[cells[k]]));
    search.leastShare.push_back(least);
  }
  return search;
}

bool InPrunedDomain(const Parameters& p, const Txset& set) {
  if (AnyParameterNaN(p)) return false;
  if (!std::isfinite(p.Vin) || std::fabs(p.Vin) > kMaxPrunedVin) return false;
  if (!std::isfinite(p.Vout) || p.Vout == 0) return false;
  if (!(p.RloadK > 0)) return false;  // +infinity is an absent load: 1/(inf*1000) is 0, quietly
  return CellsInExactRange(set);
}

bool InUniformDomain(const Parameters& p, const Txset& set) {
  if (AnyParameterNaN(p) || !std::isinf(p.Vin) || !std::isfinite(p.Vout)) return false;
  if (!(p.RloadK > 0)) return false;
  return CellsInExactRange(set);
}

namespace {

// The first pair of upper with a lower index in [from, to) that raises a
// flag, or end.
RowStop FirstFlaggedPair(const Parameters& p, const Txset& set, const Tcell& upper, int32_t from, int32_t to) {
  PairQuantities q;
  for (int32_t l = from; l < to; ++l) {
    EvaluatePair(p, upper, set.cells[l], q);
    if (const unsigned flags = TakeFloatFlags(); flags != 0) return {RowStop::kTrap, l, flags};
  }
  return {};
}

// The sink of a row collected whole, into a RowOutcome.
bool Collect(void* out, int32_t l, const PairQuantities& q) {
  static_cast<RowOutcome*>(out)->accepted.push_back({l, q});
  return true;
}

}  // namespace

// The flags are taken at every accepted pair, so a pair is passed on only
// when every pair before it is known to be quiet.
RowStop StreamExhaustiveRow(const PairFilter& filter, const Parameters& p, const Txset& set, int32_t u, int32_t from,
                            PairSink emit) {
  const Tcell& upper = set.cells[u];
  PairQuantities q;
  TakeFloatFlags();
  int32_t quietBefore = from;
  for (int32_t l = FilteredNextAcceptedLower(filter, p, set, u, from, q);;
       l = FilteredNextAcceptedLower(filter, p, set, u, l + 1, q)) {
    if (TakeFloatFlags() != 0) {
      // Rare: find the pair that raised it.
      const RowStop trap = FirstFlaggedPair(p, set, upper, quietBefore, std::min(l + 1, set.count));
      if (trap.how == RowStop::kTrap) return trap;
    }
    if (l >= set.count) return {};
    if (!emit.take(emit.context, l, q)) return {RowStop::kPaused, l, 0};
    quietBefore = l + 1;
  }
}

void ExhaustiveRow(const PairFilter& filter, const Parameters& p, const Txset& set, int32_t u, RowOutcome& out) {
  out.accepted.clear();
  const RowStop stop = StreamExhaustiveRow(filter, p, set, u, 0, {&out, Collect});
  out.trapLower = stop.how == RowStop::kTrap ? stop.lower : -1;
  out.trapFlags = stop.flags;
}

// Why pruning is exact, for a fixed upper candidate Ru and lower candidates Rl
// in value order, inside the pruned domain:
// - No step can trap: every divisor is a positive sum of cells, Vout != 0, or
//   RloadK*1000 > 0 (an infinite load only adds 0); no sum or product leaves
//   the extended range; the stored
//   quantities stay below 2^40 * 2^21 / 5 and powers below 2^80 * 2^21, far
//   below the single range.  So a pair outside the ranges is rejected quietly.
// - Vo: Vin*Rl and Rl+Ru are exact in 64 bits (24-bit significands, exponents
//   at most 21 apart), so Vo is one correctly rounded value of the monotone
//   Vin*Rl/(Rl+Ru), then rounded to single: monotone in Rl (increasing for
//   Vin > 0, decreasing for Vin < 0, constant for 0).  Test A's quotient
//   (Vo-Vout)/Vout is a composition of rounded monotone steps of Vo.
// - Rlow = 1/(1/Rl + 1/(RloadK*1000)) and Ri = 1/(1/Rl + 1/Ru): every step is a
//   rounded monotone function of the previous one, so both increase with Rl.
// - Voload = Vin*Rlow / round(Rlow+Ru): Vin*Rlow is exact; for singles
//   x1 < x2 <= 2^21, x2/x1 >= 1 + 2^-24 outweighs the at most 2^-63 that the
//   rounded sum can add to (x2+Ru)/(x1+Ru) whenever x2 < 2^39 * Ru (Ru >= 5),
//   so x / round(x+Ru) increases with x and Voload is monotone in Rl.
// - Pupper: Id = Vin / (Rl+Ru) is one correctly rounded monotone step, so a
//   series upper cell's Id*Id*Su falls in magnitude as Rl grows; a parallel
//   one's t = Vin - Vo is exact (Vo within 2^22 of Vin) and shrinks in
//   magnitude as Vo nears Vin (|Vo| <= |Vin|: Rl/(Rl+Ru) < 1), so t*t/Su
//   falls too.
// Each test's verdict is thus monotone in Rl's value: tests A, B, D, E and F
// each pass on a prefix or a suffix of the sorted candidates, and every
// accepted pair lies in the intersection.  Pairs there are evaluated in full,
// through the pair filter first.
// Which of prefix and suffix is the same for every upper candidate: A keeps
// Vo - Vout small relative to Vout, so it keeps a prefix when Vin and Vout
// have the same sign (Vo grows with Rl as Vin does) and a suffix otherwise; B
// keeps Voload large, the opposite; D keeps the upper cell's power small, a
// suffix; E keeps Ri above RiMin, a suffix; F keeps it below RiMax, a prefix.
// With Vin = 0 every quantity is constant in Rl and either shape gives the
// same range.
// Test C is not monotone (the lower cells' stress shares vary), but its power
// has a lower bound over a block of lower values (see PrunedSearch).
namespace {

// Where test D's upper power meets Pmax: Id = sqrt(Pmax/Su) for a series
// upper cell, |Vin - Vo| = |Vin| Ru/(Rl+Ru) = sqrt(Pmax*Su) for a parallel one.
double UpperPowerEdge(const Parameters& p, const Tcell& upper) {
  if (!(p.Pmax > 0)) return 0;
  const double Ru = static_cast<double>(upper.value), Su = static_cast<double>(upper.stressR);
  const double Vin = std::fabs(static_cast<double>(p.Vin)), Pmax = static_cast<double>(p.Pmax);
  return (upper.isSeries != 0 ? Vin / std::sqrt(Pmax / Su) : Vin * Ru / std::sqrt(Pmax * Su)) - Ru;
}

// Whether test C rejects every lower cell at positions [begin, end) of
// upper value Ru: the least power there, at one of the two ends (Rl/(Rl+Ru)^2
// rises up to Rl = Ru and falls beyond), is not below Pmax.
bool PowerBoundRejects(const PrunedSearch& search, float Pmax, double Ru, int32_t begin, int32_t end) {
  auto share = [Ru](double Rl) { return Rl / ((Rl + Ru) * (Rl + Ru)); };
  const double low = static_cast<double>(search.byValue.values[static_cast<size_t>(begin)]);
  const double high = static_cast<double>(search.byValue.values[static_cast<size_t>(end - 1)]);
  const double least = search.leastShare[static_cast<size_t>(begin / kPowerBlock)];
  return search.powerScale * least * std::min(share(low), share(high)) >= static_cast<double>(Pmax);
}

// The pruned row's accepted pairs, in value order, each passed to add; returns
// the flags their evaluation raised.  No pair of the domain raises one: so
// none that the ranges and bound skip could have ended the run.
template <class Add>
unsigned EvaluatePrunedRow(const Parameters& p, const Txset& set, const PrunedSearch& search, int32_t u,
                           Add&& add) {
  const ValueOrder& byValue = search.byValue;
  const Tcell& upper = set.cells[u];
  const int32_t n = static_cast<int32_t>(byValue.cells.size());
  auto cellAt = [&](int32_t position) { return byValue.cells[static_cast<size_t>(position)]; };
  auto lowerAt = [&](int32_t position) -> const Tcell& { return set.cells[cellAt(position)]; };
  auto valueAt = [&](int32_t position) { return byValue.values[static_cast<size_t>(position)]; };
  const float Ru = upper.value;
  auto hintFor = [&](double r) { return PositionOf(byValue, r); };

  // Each later test is searched only while the range is not empty.  The
  // pairs outside a range are rejected quietly: no step of the domain traps.
  const bool aKeepsPrefix = (p.Vin > 0) == (p.Vout > 0);
  Range range = PassingRange(
      n, aKeepsPrefix, [&](int32_t at) { return PassesTestA(p, UnloadedOutput(p, Ru, valueAt(at))); },
      hintFor(static_cast<double>(Ru) * search.lowerPerUpperA));
  if (range.begin < range.end)
    range = Intersect(range, PassingRange(
                                 n, !aKeepsPrefix,
                                 [&](int32_t at) { return PassesTestB(p, LoadedOutput(p, Ru, LoadedLower(p, valueAt(at)))); },
                                 hintFor(ParallelPartner(static_cast<double>(Ru) * search.lowerPerUpperB,
                                                         search.load))));
  if (range.begin < range.end)
    range = Intersect(range, PassingRange(
                                 n, false, [&](int32_t at) { return InternalResistance(Ru, valueAt(at)) > p.RiMin; },
                                 hintFor(ParallelPartner(static_cast<double>(p.RiMin), static_cast<double>(Ru)))));
  if (range.begin < range.end)
    range = Intersect(range, PassingRange(
                                 n, true, [&](int32_t at) { return InternalResistance(Ru, valueAt(at)) < p.RiMax; },
                                 hintFor(ParallelPartner(static_cast<double>(p.RiMax), static_cast<double>(Ru)))));
  // Test D, last: its evaluation is the dearest.  It skips no flagged pair:
  // with |Vin| <= 2^40 the powers stay below 2^101, and nothing else traps.
  if (range.begin < range.end)
    range = Intersect(range, PassingRange(
                                 n, false,
                                 [&](int32_t at) {
                                   const float Rl = valueAt(at);
                                   return UpperPower(p, upper, UnloadedOutput(p, Ru, Rl), DividerCurrent(p, Ru, Rl)) <
                                          p.Pmax;
                                 },
                                 hintFor(UpperPowerEdge(p, upper))));
  if (range.begin >= range.end) return 0;

  PairQuantities q;
  TakeFloatFlags();
  for (int32_t begin = range.begin; begin < range.end;) {
    const int32_t end = std::min(range.end, (begin / kPowerBlock + 1) * kPowerBlock);
    // A block the bound rejects holds no flagged pair: its pairs are stored
    // in full before test C, and no store of the domain traps.
    if (search.powerScale == 0 || !PowerBoundRejects(search, p.Pmax, static_cast<double>(Ru), begin, end)) {
      for (int32_t at = begin; at < end; ++at) {
        const int32_t l = cellAt(at);
        const FilterVerdict verdict = FilterPair(search.filter, u, l, q);
        if (verdict == FilterVerdict::kAccepted ||
            (verdict == FilterVerdict::kUndecided && EvaluatePair(p, upper, lowerAt(at), q)))
          add(AcceptedPair{l, q});
      }
    }
    begin = end;
  }
  return TakeFloatFlags();
}

void SortByLower(AcceptedPair* begin, AcceptedPair* end) {
  std::sort(begin, end, [](const AcceptedPair& a, const AcceptedPair& b) { return a.lower < b.lower; });
}

}  // namespace

unsigned PrunedRowPairs(const Parameters& p, const Txset& set, const PrunedSearch& search, int32_t u,
                        AcceptedPair* room, size_t& count) {
  count = 0;
  const unsigned flags =
      EvaluatePrunedRow(p, set, search, u, [room, &count](const AcceptedPair& a) { room[count++] = a; });
  if (flags == 0) SortByLower(room, room + count);
  return flags;
}

void PrunedRow(const Parameters& p, const Txset& set, const PrunedSearch& search, int32_t u, RowOutcome& out) {
  out.accepted.clear();
  out.trapLower = -1;
  out.trapFlags = 0;
  const unsigned flags =
      EvaluatePrunedRow(p, set, search, u, [&out](const AcceptedPair& a) { out.accepted.push_back(a); });
  SortByLower(out.accepted.data(), out.accepted.data() + out.accepted.size());
  // Outside what the domain promises; let the exhaustive row decide.
  if (flags != 0) ExhaustiveRow(kNoFilter, p, set, u, out);
}

// The rest of the row only should its first pair be accepted after all
// (never, inside the domain).  Every pair of the row raises the first one's
// flags, so a row whose first pair is quiet holds no flagged pair to skip,
// and one whose first pair is flagged ends there.
RowStop StreamUniformRow(const Parameters& p, const Txset& set, int32_t u, int32_t from, PairSink emit) {
  if (from == 0 && set.count > 0) {
    PairQuantities q;
    TakeFloatFlags();
    const bool accepted = EvaluatePair(p, set.cells[u], set.cells[0], q);
    if (const unsigned flags = TakeFloatFlags(); flags != 0) return {RowStop::kTrap, 0, flags};
    if (!accepted) return {};
  }
  return StreamExhaustiveRow(kNoFilter, p, set, u, from, emit);
}

void UniformRow(const Parameters& p, const Txset& set, int32_t u, RowOutcome& out) {
  out.accepted.clear();
  const RowStop stop = StreamUniformRow(p, set, u, 0, {&out, Collect});
  out.trapLower = stop.how == RowStop::kTrap ? stop.lower : -1;
  out.trapFlags = stop.flags;
}
