#include "calc/fast_search.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cassert>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "arith/extended.h"
#include "calc/report.h"
#include "calc/run.h"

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

// Buckets of values with the same leading bits: the bits of a positive
// double order like its value, and the top 19 keep 7 bits of the significand,
// 128 buckets per octave.
constexpr int kBucketShift = 45;
uint64_t BucketOf(double r) { return std::bit_cast<uint64_t>(r) >> kBucketShift; }

// The first position whose lower resistance is not below r: bisected within
// r's bucket only.
int32_t PositionOf(const ValueOrder& byValue, double r) {
  assert(!byValue.values.empty());
  const int32_t n = static_cast<int32_t>(byValue.values.size());
  if (!(r > double{byValue.values.front()})) return 0;  // NaN too
  if (!(r <= double{byValue.values.back()})) return n;
  const size_t b = static_cast<size_t>(BucketOf(r) - byValue.firstBucket);
  const auto begin = byValue.values.begin();
  const auto at = std::partition_point(begin + byValue.bucketStart[b], begin + byValue.bucketStart[b + 1],
                                       [r](float value) { return double{value} < r; });
  return static_cast<int32_t>(at - begin);
}

// bucketStart[k]: the first position whose value lies in bucket
// firstBucket + k or above; one entry past the last bucket holds n.
void IndexBuckets(ValueOrder& byValue) {
  const std::vector<float>& values = byValue.values;
  byValue.firstBucket = BucketOf(values.front());
  const size_t buckets = static_cast<size_t>(BucketOf(values.back()) - byValue.firstBucket) + 1;
  byValue.bucketStart.assign(buckets + 1, 0);
  size_t p = 0;
  for (size_t k = 0; k <= buckets; ++k) {
    while (p < values.size() && BucketOf(values[p]) < byValue.firstBucket + k) ++p;
    byValue.bucketStart[k] = static_cast<int32_t>(p);
  }
}

}  // namespace

// Keys (value bits << 32 | index) sorted by a stable radix sort on their
// value half: the bits of a positive float order like its value, and
// stability keeps equal values in index order.  Three 11-bit digits, least
// significant first.
ValueOrder SortByValue(const Txset& set) {
  const size_t n = static_cast<size_t>(set.count);
  std::vector<uint64_t> keys(n), scratch(n);
  for (size_t i = 0; i < n; ++i) {
    assert(set.cells[i].value > 0);
    keys[i] = uint64_t{std::bit_cast<uint32_t>(set.cells[i].value)} << 32 | i;
  }
  constexpr unsigned kDigitBits = 11;
  constexpr uint64_t kDigitMask = (1u << kDigitBits) - 1;
  for (unsigned shift = 32; shift < 64; shift += kDigitBits) {
    std::vector<uint32_t> start(kDigitMask + 2, 0);  // start[d + 1] counts digit d first
    for (const uint64_t key : keys) ++start[(key >> shift & kDigitMask) + 1];
    for (size_t d = 1; d < start.size(); ++d) start[d] += start[d - 1];
    for (const uint64_t key : keys) scratch[start[key >> shift & kDigitMask]++] = key;
    keys.swap(scratch);
  }
  ValueOrder byValue{std::vector<int32_t>(n), std::vector<float>(n), 0, {}};
  for (size_t p = 0; p < n; ++p) {
    byValue.cells[p] = static_cast<int32_t>(keys[p] & 0xFFFFFFFFu);
    byValue.values[p] = std::bit_cast<float>(static_cast<uint32_t>(keys[p] >> 32));
  }
  if (n > 0) IndexBuckets(byValue);
  return byValue;
}

// Below this |Vin| a stored current or output voltage may be denormal, and
// its relative error unbounded.
constexpr double kMinPowerBoundVin = 0x1p-100;
// Covers the stored power's roundings (under 2^-22.9 in all: the stored Id or
// Vo 2^-24 each, squared, and three extended roundings) and the bound's own
// six double roundings.
constexpr double kPowerMargin = 1 - 0x1p-20;

// c of a cell: its hottest member's share of the power Id^2 * Rl.
double StressShare(const Tcell& cell) {
  const double value = cell.value, stress = cell.stressR;
  return cell.isSeries != 0 ? stress / value : value / stress;
}

PrunedSearch PreparePrunedSearch(const Parameters& p, const Txset& set) {
  PrunedSearch search{SortByValue(set),
                      LowerPerUpper(double{p.Vout} * (1 + double{p.accuracy}) / double{p.Vin}),
                      LowerPerUpper(double{p.Vout} * (1 - double{p.accuracy}) / double{p.Vin}),
                      double{p.RloadK} * 1000,
                      PreparePairFilter(p, set),
                      0,
                      {}};
  const double Vin = p.Vin;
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

// Where a row's evaluation stopped.
struct RowStop {
  enum How : uint8_t { end, trap, paused } how = end;
  int32_t lower = -1;  // trap: the flagged pair; paused: the first pair not yet passed on
  unsigned flags = 0;  // trap: the flags that pair raised (masked evaluation)
};

// The first pair of upper with a lower index in [from, to) that raises a
// flag, or end.
RowStop FirstFlaggedPair(const Parameters& p, const Txset& set, const Tcell& upper, int32_t from, int32_t to) {
  PairQuantities q;
  for (int32_t l = from; l < to; ++l) {
    EvaluatePair(p, upper, set.cells[l], q);
    if (const unsigned flags = TakeFloatFlags(); flags != 0) return {RowStop::trap, l, flags};
  }
  return {};
}

// Row u's accepted pairs from lower index `from` on, in index order, each
// passed to emit(l, q) until it returns false; none at or after the first
// pair that raises a flag.  The flags are taken at every accepted pair, so a
// pair is passed on only when every pair before it is known to be quiet.
template <class Emit>
RowStop StreamExhaustiveRow(const PairFilter& filter, const Parameters& p, const Txset& set, int32_t u, int32_t from,
                            Emit&& emit) {
  const Tcell& upper = set.cells[u];
  PairQuantities q;
  TakeFloatFlags();
  int32_t quietBefore = from;
  for (int32_t l = FilteredNextAcceptedLower(filter, p, set, u, from, q);;
       l = FilteredNextAcceptedLower(filter, p, set, u, l + 1, q)) {
    if (TakeFloatFlags() != 0) {
      // Rare: find the pair that raised it.
      const RowStop trap = FirstFlaggedPair(p, set, upper, quietBefore, std::min(l + 1, set.count));
      if (trap.how == RowStop::trap) return trap;
    }
    if (l >= set.count) return {};
    if (!emit(l, q)) return {RowStop::paused, l, 0};
    quietBefore = l + 1;
  }
}

}  // namespace

void ExhaustiveRow(const PairFilter& filter, const Parameters& p, const Txset& set, int32_t u, RowOutcome& out) {
  out.accepted.clear();
  const RowStop stop = StreamExhaustiveRow(filter, p, set, u, 0, [&out](int32_t l, const PairQuantities& q) {
    out.accepted.push_back({l, q});
    return true;
  });
  out.trapLower = stop.how == RowStop::trap ? stop.lower : -1;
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
  const double Ru = upper.value, Su = upper.stressR, Vin = std::fabs(double{p.Vin}), Pmax = p.Pmax;
  return (upper.isSeries != 0 ? Vin / std::sqrt(Pmax / Su) : Vin * Ru / std::sqrt(Pmax * Su)) - Ru;
}

// Whether test C rejects every lower cell at positions [begin, end) of
// upper value Ru: the least power there, at one of the two ends (Rl/(Rl+Ru)^2
// rises up to Rl = Ru and falls beyond), is not below Pmax.
bool PowerBoundRejects(const PrunedSearch& search, float Pmax, double Ru, int32_t begin, int32_t end) {
  auto share = [Ru](double Rl) { return Rl / ((Rl + Ru) * (Rl + Ru)); };
  const double low = search.byValue.values[static_cast<size_t>(begin)];
  const double high = search.byValue.values[static_cast<size_t>(end - 1)];
  const double least = search.leastShare[static_cast<size_t>(begin / kPowerBlock)];
  return search.powerScale * least * std::min(share(low), share(high)) >= double{Pmax};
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
      hintFor(double{Ru} * search.lowerPerUpperA));
  if (range.begin < range.end)
    range = Intersect(range, PassingRange(
                                 n, !aKeepsPrefix,
                                 [&](int32_t at) { return PassesTestB(p, LoadedOutput(p, Ru, LoadedLower(p, valueAt(at)))); },
                                 hintFor(ParallelPartner(double{Ru} * search.lowerPerUpperB, search.load))));
  if (range.begin < range.end)
    range = Intersect(range, PassingRange(
                                 n, false, [&](int32_t at) { return InternalResistance(Ru, valueAt(at)) > p.RiMin; },
                                 hintFor(ParallelPartner(double{p.RiMin}, double{Ru}))));
  if (range.begin < range.end)
    range = Intersect(range, PassingRange(
                                 n, true, [&](int32_t at) { return InternalResistance(Ru, valueAt(at)) < p.RiMax; },
                                 hintFor(ParallelPartner(double{p.RiMax}, double{Ru}))));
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
    if (search.powerScale == 0 || !PowerBoundRejects(search, p.Pmax, Ru, begin, end)) {
      for (int32_t at = begin; at < end; ++at) {
        const int32_t l = cellAt(at);
        const FilterVerdict verdict = FilterPair(search.filter, u, l, q);
        if (verdict == FilterVerdict::accepted ||
            (verdict == FilterVerdict::undecided && EvaluatePair(p, upper, lowerAt(at), q)))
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

namespace {

// A uniform row: its first pair in full, the rest only should that pair be
// accepted after all (never, inside the domain).  Every pair of the row
// raises the first one's flags, so a row whose first pair is quiet holds no
// flagged pair to skip, and one whose first pair is flagged ends there.
template <class Emit>
RowStop StreamUniformRow(const Parameters& p, const Txset& set, int32_t u, int32_t from, Emit&& emit) {
  if (from == 0 && set.count > 0) {
    PairQuantities q;
    TakeFloatFlags();
    const bool accepted = EvaluatePair(p, set.cells[u], set.cells[0], q);
    if (const unsigned flags = TakeFloatFlags(); flags != 0) return {RowStop::trap, 0, flags};
    if (!accepted) return {};
  }
  return StreamExhaustiveRow(kNoFilter, p, set, u, from, emit);
}

}  // namespace

void UniformRow(const Parameters& p, const Txset& set, int32_t u, RowOutcome& out) {
  out.accepted.clear();
  const RowStop stop = StreamUniformRow(p, set, u, 0, [&out](int32_t l, const PairQuantities& q) {
    out.accepted.push_back({l, q});
    return true;
  });
  out.trapLower = stop.how == RowStop::trap ? stop.lower : -1;
  out.trapFlags = stop.flags;
}

namespace {

// Step 1 of the search: the rows are cut into blocks of consecutive rows, and
// each block is streamed by the one thread that computes it (a worker, or
// the writer while it has nothing to write) to the writer through a slot's
// fixed ring of bytes.  A window of slots holds the blocks after the last
// one written, so the rows ahead are bounded by the window and their bytes by
// the rings, whatever the rows hold (every pair of a row may be accepted):
// everything is allocated before the search starts, nothing during it.

// Pruned and uniform rows are cheap and mostly empty; exhaustive rows are costly.
constexpr int32_t kPrunedRowsPerBlock = 64;
constexpr int32_t kExhaustiveRowsPerBlock = 8;
constexpr int32_t kBlocksAheadPerThread = 2;
constexpr unsigned kMaxWorkers = 8;
constexpr size_t kWorkerStackBytes = 256 * 1024;
// 18 slots at most: 4.5 MB.  The 1 GB report of Vout = Vin keeps every ring
// full; a quarter of this ring was measurably slower there.
constexpr uint64_t kRingBytes = 256 * 1024;
// A producer publishes its records, and the writer hands back their room, at
// least this often: each hand-back may wake a waiting producer.
constexpr uint64_t kPublishBytes = 8 * 1024;
constexpr uint64_t kReleaseBytes = 32 * 1024;

// A record: this header, then the bytes its lengths count.
enum class RecordKind : uint8_t { progress, pair, trap, blockEnd };
// A pair's bytes are its whole result line, assembled (ResultLineOf), so
// that the writer copies them in one piece.
struct RecordHeader {
  int32_t index;       // progress: the upper index; pair, trap: the lower index
  uint32_t textBytes;  // the bytes after the header
  RecordKind kind;
  uint8_t lengths[4];  // progress: its number's in [0]; pair: its four numbers'
};

uint64_t RecordSize(const RecordHeader& h) { return sizeof h + h.textBytes; }

struct Slot {
  std::unique_ptr<uint8_t[]> ring;
  std::atomic<uint64_t> produced{0};    // bytes published, counted from the run's start
  std::atomic<uint64_t> consumed{0};    // bytes the writer is done with
  std::atomic<uint32_t> roomSignal{0};  // bumped when consumed grows, or the search stops
  // Under the pipeline's mutex:
  int32_t block = -1;        // the block the slot holds; -1: none
  bool claimable = false;    // nobody computes it, and it is not complete
  int32_t resumeRow = 0;     // where its next producer goes on
  int32_t resumeLower = -1;  // -1: the row's progress line is due first
};

struct RowPipeline {
  const Parameters* parameters = nullptr;
  const Txset* set = nullptr;
  Report* report = nullptr;
  PrunedSearch pruned;  // an empty value order: exhaustive or uniform rows
  PairFilter filter;    // the exhaustive rows' first look
  bool uniform = false;
  // A record starts only where this much is left before the ring's end, so
  // none is ever split; producer and writer skip the same tails.
  uint64_t maxRecord = 0;
  int32_t rowsPerBlock = kExhaustiveRowsPerBlock;
  int32_t blockCount = 0;
  int32_t window = 0;
  std::unique_ptr<Slot[]> slots;
  // Room for a row's accepted pairs: the writer's first, then each worker's.
  std::unique_ptr<AcceptedPair[]> scratch;
  std::mutex mutex;
  std::condition_variable workAvailable;
  int32_t firstUnwritten = 0;           // the block the writer writes
  int32_t lastNeededBlock = INT32_MAX;  // no block after a trapping row is needed
  std::atomic<bool> stop{false};
  // The descriptors the writer writes on, taken before any worker starts.
  int writerHandles[2] = {-1, -1};
};

uint64_t TailToSkip(const RowPipeline& pipe, uint64_t at) {
  const uint64_t left = kRingBytes - at % kRingBytes;
  return left < pipe.maxRecord ? left : 0;
}

Slot& SlotOf(RowPipeline& pipe, int32_t block) { return pipe.slots[static_cast<size_t>(block % pipe.window)]; }

void AssignBlock(RowPipeline& pipe, Slot& slot, int32_t block) {
  slot.block = block < pipe.blockCount ? block : -1;
  slot.claimable = slot.block >= 0;
  slot.resumeRow = block * pipe.rowsPerBlock;
  slot.resumeLower = -1;
}

bool ProbeLetsClaim(int32_t block, bool writer) {
  const PipelineProbe* probe = pipelineProbe;
  return probe == nullptr || probe->mayClaim == nullptr || probe->mayClaim(probe->context, block, writer);
}

// The first claimable block from `from` on within the window, now claimed,
// or nullptr; pipe.mutex held.
Slot* ClaimBlock(RowPipeline& pipe, int32_t from, bool writer) {
  const int32_t last = std::min({pipe.firstUnwritten + pipe.window - 1, pipe.blockCount - 1, pipe.lastNeededBlock});
  for (int32_t block = from; block <= last; ++block) {
    Slot& slot = SlotOf(pipe, block);
    // The writer leaves a ring at least half full: the row it would compute
    // there first would soon stop for room, and be computed again.
    if (writer && slot.produced.load(std::memory_order_relaxed) - slot.consumed.load(std::memory_order_relaxed) >
                      kRingBytes / 2)
      continue;
    if (slot.block == block && slot.claimable && ProbeLetsClaim(block, writer)) {
      slot.claimable = false;
      return &slot;
    }
  }
  return nullptr;
}

// Step 2: the producer side of a slot.
struct Producer {
  RowPipeline& pipe;
  Slot& slot;
  AcceptedPair* scratch;  // room for a whole row's accepted pairs
  bool waitsForRoom;      // a worker waits for the writer; the writer pauses the block instead
  uint64_t at;
  uint64_t published;
  int32_t row = -1;  // the row whose records it puts; past the block for its end
  // The writer computing a block ahead: the block it waits for, and how much
  // of it was published when it ran dry.  Null for a worker and for the
  // writer's own block.
  const Slot* awaited = nullptr;
  uint64_t awaitedSeen = 0;
};

// Whether the writer, computing ahead, has bytes of the block it waits for to
// write again: writing is what the run waits for, so it stops at the next
// row and leaves the rest of its block to whoever claims it next.
bool AwaitedHasBytes(const Producer& p) {
  return p.awaited != nullptr && p.awaited->produced.load(std::memory_order_acquire) != p.awaitedSeen;
}

void Publish(Producer& p) {
  p.published = p.at;
  p.slot.produced.store(p.at, std::memory_order_release);
  p.slot.produced.notify_one();
}

// Room for a record of `size` bytes, or nullptr: the ring is full and the
// producer is the writer, or the search has stopped.
uint8_t* Reserve(Producer& p, uint64_t size) {
  const uint64_t skip = TailToSkip(p.pipe, p.at);
  for (;;) {
    const uint32_t signal = p.slot.roomSignal.load(std::memory_order_acquire);
    const uint64_t used = p.at - p.slot.consumed.load(std::memory_order_acquire);
    if (kRingBytes - used >= skip + size) break;
    Publish(p);
    if (!p.waitsForRoom || p.pipe.stop.load(std::memory_order_relaxed)) return nullptr;
    if (const PipelineProbe* probe = pipelineProbe; probe != nullptr && probe->waitsForRoom != nullptr)
      probe->waitsForRoom(probe->context, p.slot.block);
    p.slot.roomSignal.wait(signal, std::memory_order_acquire);
  }
  p.at += skip;
  return p.slot.ring.get() + p.at % kRingBytes;
}

static_assert(static_cast<int>(PipelineProbe::Record::progress) == static_cast<int>(RecordKind::progress) &&
              static_cast<int>(PipelineProbe::Record::pair) == static_cast<int>(RecordKind::pair) &&
              static_cast<int>(PipelineProbe::Record::trap) == static_cast<int>(RecordKind::trap) &&
              static_cast<int>(PipelineProbe::Record::blockEnd) == static_cast<int>(RecordKind::blockEnd));

// Whether the probe has the writer find its ring full before this record.
bool ProbeFillsRing(const Producer& p, RecordKind kind, int32_t index) {
  const PipelineProbe& probe = *pipelineProbe;
  if (p.waitsForRoom || probe.ringFullAt == nullptr) return false;
  const int32_t lower = kind == RecordKind::pair || kind == RecordKind::trap ? index : -1;
  return probe.ringFullAt(probe.context, static_cast<PipelineProbe::Record>(kind), p.row, lower);
}

// The record's bytes are the texts one after another; lengths, if given,
// are the header's.
bool PutRecord(Producer& p, RecordKind kind, int32_t index, const std::string_view* texts, size_t count,
               const std::string_view* lengths = nullptr, size_t lengthCount = 0) {
  if (pipelineProbe != nullptr && ProbeFillsRing(p, kind, index)) [[unlikely]] {
    Publish(p);
    return false;
  }
  RecordHeader h{index, 0, kind, {}};
  for (size_t k = 0; k < count; ++k) h.textBytes += static_cast<uint32_t>(texts[k].size());
  for (size_t k = 0; k < lengthCount; ++k) h.lengths[k] = static_cast<uint8_t>(lengths[k].size());
  const uint64_t size = RecordSize(h);
  uint8_t* out = Reserve(p, size);
  if (out == nullptr) return false;
  std::memcpy(out, &h, sizeof h);
  out += sizeof h;
  for (size_t k = 0; k < count; ++k) {
    std::memcpy(out, texts[k].data(), texts[k].size());
    out += texts[k].size();
  }
  p.at += size;
  if (p.at - p.published >= kPublishBytes) Publish(p);
  return true;
}

bool PutProgress(Producer& p, int32_t u) {
  const RealText number = ProgressNumber(u, p.pipe.set->count);
  const std::string_view text = number.view();
  return PutRecord(p, RecordKind::progress, u, &text, 1, &text, 1);
}

bool PutPair(Producer& p, int32_t lower, const PairQuantities& q) {
  const ResultNumbers rendered = FormatResultNumbers(q.Vo, q.Voload, q.Id, q.Ri);
  const std::string_view numbers[4] = {rendered.text[0].view(), rendered.text[1].view(), rendered.text[2].view(),
                                       rendered.text[3].view()};
  const ResultLinePieces pieces = ResultLineOf(*p.pipe.set, p.row, lower, numbers);
  return PutRecord(p, RecordKind::pair, lower, pieces.data(), pieces.size(), numbers, 4);
}

// Row u's pairs from lower index `from` on.
RowStop EmitRow(Producer& p, int32_t u, int32_t from) {
  const Parameters& parameters = *p.pipe.parameters;
  const Txset& set = *p.pipe.set;
  auto emit = [&p](int32_t l, const PairQuantities& q) { return PutPair(p, l, q); };
  if (p.pipe.uniform) return StreamUniformRow(parameters, set, u, from, emit);
  if (p.pipe.pruned.byValue.cells.empty()) return StreamExhaustiveRow(p.pipe.filter, parameters, set, u, from, emit);
  size_t count = 0;
  const unsigned flags = EvaluatePrunedRow(parameters, set, p.pipe.pruned, u,
                                           [&p, &count](const AcceptedPair& a) { p.scratch[count++] = a; });
  if (flags != 0) return StreamExhaustiveRow(kNoFilter, parameters, set, u, from, emit);
  SortByLower(p.scratch, p.scratch + count);
  for (size_t i = 0; i < count; ++i) {
    const AcceptedPair& a = p.scratch[i];
    if (a.lower >= from && !PutPair(p, a.lower, a.q)) return {RowStop::paused, a.lower, 0};
  }
  return {};
}

void Pause(Producer& p, int32_t row, int32_t lower) {
  Publish(p);
  {
    std::lock_guard lock(p.pipe.mutex);
    p.slot.resumeRow = row;
    p.slot.resumeLower = lower;
    p.slot.claimable = true;
  }
  p.pipe.workAvailable.notify_one();
}

// Computes a claimed block from where it stands, in the masked environment,
// until it is complete, ends at a trapping row, or pauses.
void Produce(RowPipeline& pipe, Slot& slot, AcceptedPair* scratch, bool waitsForRoom, const Slot* awaited = nullptr,
             uint64_t awaitedSeen = 0) {
  const uint64_t at = slot.produced.load(std::memory_order_acquire);
  Producer p{pipe, slot, scratch, waitsForRoom, at, at};
  if (awaited != &slot) {
    p.awaited = awaited;
    p.awaitedSeen = awaitedSeen;
  }
  const int32_t end = std::min(pipe.set->count, (slot.block + 1) * pipe.rowsPerBlock);
  int32_t from = slot.resumeLower;
  for (int32_t u = slot.resumeRow; u < end; ++u, from = -1) {
    p.row = u;
    // One row at least per turn, so that every turn makes progress.
    if (u != slot.resumeRow && AwaitedHasBytes(p)) return Pause(p, u, -1);
    if (from < 0) {
      if (!PutProgress(p, u)) return Pause(p, u, -1);
      from = 0;
    }
    const RowStop stop = EmitRow(p, u, from);
    if (stop.how == RowStop::paused) return Pause(p, u, stop.lower);
    if (stop.how == RowStop::trap) {
      if (!PutRecord(p, RecordKind::trap, stop.lower, nullptr, 0)) return Pause(p, u, stop.lower);
      std::lock_guard lock(pipe.mutex);
      pipe.lastNeededBlock = std::min(pipe.lastNeededBlock, slot.block);
      return Publish(p);
    }
  }
  p.row = end;
  if (!PutRecord(p, RecordKind::blockEnd, 0, nullptr, 0)) return Pause(p, end, -1);
  Publish(p);
}

struct WorkerStart {
  RowPipeline* pipe;
  AcceptedPair* scratch;
};

// A worker writes nothing: it takes a descriptor table of its own, without
// the writer's descriptors, so that the writer alone uses the process's table
// and the files it writes.  The kernel then skips, at each of the writer's
// write calls, the reference count and position lock that a table or a file
// shared between threads takes.  Should it fail, the worker shares as before.
void LeaveDescriptorsToWriter(const RowPipeline& pipe) {
  if (unshare(CLONE_FILES) != 0) return;
  for (const int fd : pipe.writerHandles)
    if (fd >= 0) close(fd);
}

void* RunWorker(void* start) {
  RowPipeline& pipe = *static_cast<WorkerStart*>(start)->pipe;
  AcceptedPair* scratch = static_cast<WorkerStart*>(start)->scratch;
  LeaveDescriptorsToWriter(pipe);
  LoadMaskedFloatEnvironment();
  for (;;) {
    Slot* slot = nullptr;
    {
      std::unique_lock lock(pipe.mutex);
      pipe.workAvailable.wait(lock, [&] { return pipe.stop || (slot = ClaimBlock(pipe, pipe.firstUnwritten, false)); });
      if (pipe.stop) return nullptr;
    }
    Produce(pipe, *slot, scratch, true);
  }
}

void StopWorkers(RowPipeline& pipe) {
  {
    std::lock_guard lock(pipe.mutex);
    pipe.stop = true;
  }
  pipe.workAvailable.notify_all();
  for (int32_t k = 0; k < pipe.window; ++k) {
    pipe.slots[static_cast<size_t>(k)].roomSignal.fetch_add(1, std::memory_order_release);
    pipe.slots[static_cast<size_t>(k)].roomSignal.notify_all();
  }
}

// Step 3: the writer side.
void Release(Slot& slot, uint64_t at) {
  slot.consumed.store(at, std::memory_order_release);
  slot.roomSignal.fetch_add(1, std::memory_order_release);
  slot.roomSignal.notify_one();
}

enum class Written : uint8_t { more, blockDone, searchDone };

// Writes the slot's records from `at` up to `upTo`; u is the row being written.
Written WriteRecords(RowPipeline& pipe, Slot& slot, uint64_t& at, int32_t& u, uint64_t upTo) {
  uint64_t released = at;
  while (at < upTo) {
    if (const uint64_t skip = TailToSkip(pipe, at); skip > 0) {
      at += skip;
      continue;
    }
    const uint8_t* record = slot.ring.get() + at % kRingBytes;
    RecordHeader h;
    std::memcpy(&h, record, sizeof h);
    const char* text = reinterpret_cast<const char*>(record + sizeof h);
    at += RecordSize(h);
    switch (h.kind) {
      case RecordKind::progress:
        u = h.index;
        WriteFormattedProgressLine({text, h.lengths[0]});
        break;
      case RecordKind::pair:
        WriteAssembledResultLine(*pipe.report, u, h.index, {text, h.textBytes}, h.lengths);
        break;
      case RecordKind::trap:
        // The flagged pair again, with traps live: the run ends there.
        // Should it not trap after all, the reference finishes the search.
        StopWorkers(pipe);
        SearchFrom(*pipe.parameters, *pipe.set, *pipe.report, u, h.index);
        return Written::searchDone;
      case RecordKind::blockEnd:
        Release(slot, at);
        return Written::blockDone;
    }
    if (at - released >= kReleaseBytes) {
      Release(slot, at);
      released = at;
    }
  }
  if (at != released) Release(slot, at);
  return Written::more;
}

// With nothing to write, the writer computes a block itself: the one it
// waits for if nobody does, else one ahead.  False when there is none.
// A block ahead is computed only until the awaited one has bytes beyond seen.
bool ComputeABlock(RowPipeline& pipe, int32_t block, uint64_t seen, AcceptedPair* scratch) {
  Slot* slot = nullptr;
  {
    std::lock_guard lock(pipe.mutex);
    slot = ClaimBlock(pipe, block, true);
  }
  if (slot == nullptr) return false;
  LoadMaskedFloatEnvironment();
  Produce(pipe, *slot, scratch, false, &SlotOf(pipe, block), seen);
  LoadTrappingFloatEnvironment();
  return true;
}

void WriteBlocks(RowPipeline& pipe, AcceptedPair* scratch) {
  int32_t u = 0;
  for (int32_t block = 0; block < pipe.blockCount; ++block) {
    if (const PipelineProbe* probe = pipelineProbe; probe != nullptr && probe->beforeWriting != nullptr)
      probe->beforeWriting(probe->context, block);
    Slot& slot = SlotOf(pipe, block);
    uint64_t at = slot.consumed.load(std::memory_order_relaxed);
    for (;;) {
      const uint64_t seen = slot.produced.load(std::memory_order_acquire);
      const Written written = WriteRecords(pipe, slot, at, u, seen);
      if (written == Written::searchDone) return;
      if (written == Written::blockDone) break;
      if (!ComputeABlock(pipe, block, seen, scratch)) slot.produced.wait(seen, std::memory_order_acquire);
    }
    {
      std::lock_guard lock(pipe.mutex);
      AssignBlock(pipe, slot, block + pipe.window);
      pipe.firstUnwritten = block + 1;
    }
    pipe.workAvailable.notify_one();
  }
}

// The cores this process may run on, not the machine's, but one: that one is
// the writer's, which computes rows too while it has nothing to write.
unsigned WantedWorkers() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  const int usable = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
  return std::clamp(static_cast<unsigned>(std::max(usable - 1, 1)), 1u, kMaxWorkers);
}

// Every buffer of the search, taken now: an exhausted heap ends the run
// here, from this one thread, before any worker exists.
void PreparePipeline(RowPipeline& pipe, unsigned workers) {
  const Txset& set = *pipe.set;
  LoadMaskedFloatEnvironment();
  if (InPrunedDomain(*pipe.parameters, set)) {
    pipe.pruned = PreparePrunedSearch(*pipe.parameters, set);
    pipe.rowsPerBlock = kPrunedRowsPerBlock;
  } else if (InUniformDomain(*pipe.parameters, set)) {
    pipe.uniform = true;
    pipe.rowsPerBlock = kPrunedRowsPerBlock;
  } else {
    pipe.filter = PreparePairFilter(*pipe.parameters, set);
  }
  LoadTrappingFloatEnvironment();
  size_t longestName = 0;
  for (int32_t i = 0; i < set.count; ++i) longestName = std::max(longestName, set.cells[i].name.size());
  const std::string_view longestNumbers[4] = {{}, {}, {}, {}};
  size_t labels = 0;
  for (const std::string_view piece : ResultLineOf(set, 0, 0, longestNumbers)) labels += piece.size();
  // labels counts cell 0's name twice; kMaxRealText bounds the progress number too.
  pipe.maxRecord = sizeof(RecordHeader) + labels + 2 * longestName + 4 * kMaxRealText;
  pipe.blockCount = (set.count + pipe.rowsPerBlock - 1) / pipe.rowsPerBlock;
  pipe.window = static_cast<int32_t>(workers + 1) * kBlocksAheadPerThread;
  pipe.slots = std::make_unique<Slot[]>(static_cast<size_t>(pipe.window));
  for (int32_t k = 0; k < pipe.window; ++k) {
    Slot& slot = pipe.slots[static_cast<size_t>(k)];
    slot.ring = std::make_unique_for_overwrite<uint8_t[]>(kRingBytes);
    AssignBlock(pipe, slot, k);
  }
  pipe.scratch = std::make_unique_for_overwrite<AcceptedPair[]>(static_cast<size_t>(set.count) * (workers + 1));
}

// Starts up to `workers` workers, each with its share of the scratch room,
// as far as the system allows: a thread that cannot be started (no address
// space for its stack, a process limit) leaves its share to the others and
// the writer.  starts must outlive the workers.
void StartWorkers(RowPipeline& pipe, unsigned workers, std::vector<WorkerStart>& starts,
                  std::vector<pthread_t>& threads) {
  const size_t rowRoom = static_cast<size_t>(pipe.set->count);
  starts.reserve(workers);
  threads.reserve(workers);
  for (unsigned w = 0; w < workers; ++w) starts.push_back({&pipe, pipe.scratch.get() + rowRoom * (w + 1)});
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return;
  pthread_attr_setstacksize(&attributes, kWorkerStackBytes);
  for (WorkerStart& start : starts) {
    pthread_t thread;
    if (pthread_create(&thread, &attributes, RunWorker, &start) != 0) break;
    threads.push_back(thread);
  }
  pthread_attr_destroy(&attributes);
}

void ShutDown(RowPipeline& pipe, const std::vector<pthread_t>& threads) {
  StopWorkers(pipe);
  for (const pthread_t thread : threads) pthread_join(thread, nullptr);
}

}  // namespace

const PipelineProbe* pipelineProbe = nullptr;

void SearchDividers(const Parameters& p, const Txset& set, Report& report) {
  RowPipeline pipe;
  pipe.parameters = &p;
  pipe.set = &set;
  pipe.report = &report;
  const PipelineProbe* probe = pipelineProbe;
  const unsigned workers = probe != nullptr && probe->workers >= 0
                               ? std::min(static_cast<unsigned>(probe->workers), kMaxWorkers)
                               : WantedWorkers();
  PreparePipeline(pipe, workers);
  pipe.writerHandles[0] = consoleOutput.state == ChannelState::output ? consoleOutput.handle : -1;
  pipe.writerHandles[1] = report.channel.state == ChannelState::output ? report.channel.handle : -1;
  std::vector<WorkerStart> starts;
  std::vector<pthread_t> threads;
  StartWorkers(pipe, workers, starts, threads);
  WriteBlocks(pipe, pipe.scratch.get());
  ShutDown(pipe, threads);
}
