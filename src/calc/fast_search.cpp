#include "calc/fast_search.h"

#include <sched.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

#include "calc/report.h"
#include "calc/run.h"
#include "textio/extended.h"

namespace {

constexpr float kMaxPrunedVin = 0x1p40f;
constexpr float kMinPrunedCell = 1.0f;
constexpr float kMaxPrunedCell = 0x1p21f;
constexpr unsigned kMaxWorkers = 8;
// Rows handed over at once: pruned rows are cheap and small, exhaustive rows
// costly and possibly large (every pair may be accepted).
constexpr int32_t kPrunedRowsPerBlock = 64;
constexpr int32_t kExhaustiveRowsPerBlock = 8;
constexpr int32_t kBlocksAheadPerWorker = 2;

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

PrunedSearch PreparePrunedSearch(const Txset& set) {
  return {SortByValue(set), LowerPerUpper(double{Vout} * (1 + double{accuracy}) / double{Vin}),
          LowerPerUpper(double{Vout} * (1 - double{accuracy}) / double{Vin}), double{RloadK} * 1000};
}

bool InPrunedDomain(const Txset& set) {
  const float parameters[] = {Vin, Vout, accuracy, RloadK, Pmax, RiMax, RiMin};
  for (const float p : parameters)
    if (std::isnan(p)) return false;
  if (!std::isfinite(Vin) || std::fabs(Vin) > kMaxPrunedVin) return false;
  if (!std::isfinite(Vout) || Vout == 0) return false;
  if (!(RloadK > 0)) return false;  // +infinity is an absent load: 1/(inf*1000) is 0, quietly
  for (int32_t i = 0; i < set.count; ++i) {
    const Tcell& cell = set.cells[i];
    if (!(cell.value >= kMinPrunedCell && cell.value <= kMaxPrunedCell)) return false;
    if (!(cell.stressR >= kMinPrunedCell && cell.stressR <= kMaxPrunedCell)) return false;
  }
  return true;
}

void ExhaustiveRow(const Txset& set, int32_t u, RowOutcome& out) {
  out.accepted.clear();
  out.trapLower = -1;
  out.trapFlags = 0;
  const Tcell& upper = set.cells[u];
  PairQuantities q;
  TakeFloatFlags();
  for (int32_t l = NextAcceptedLower(upper, set, 0, q); l < set.count; l = NextAcceptedLower(upper, set, l + 1, q))
    out.accepted.push_back({l, q});
  if (TakeFloatFlags() == 0) return;
  // Rare: find the first pair that raised a flag, pair by pair.
  for (int32_t l = 0; l < set.count; ++l) {
    EvaluatePair(upper, set.cells[l], q);
    if (const unsigned flags = TakeFloatFlags(); flags != 0) {
      out.trapLower = l;
      out.trapFlags = flags;
      break;
    }
  }
  std::erase_if(out.accepted, [&out](const AcceptedPair& a) { return a.lower >= out.trapLower; });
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
// Each test's verdict is thus monotone in Rl's value: tests A, B, E and F
// each pass on a prefix or a suffix of the sorted candidates, and every
// accepted pair lies in the intersection.  Pairs there are evaluated in full.
// Which of prefix and suffix is the same for every upper candidate: A keeps
// Vo - Vout small relative to Vout, so it keeps a prefix when Vin and Vout
// have the same sign (Vo grows with Rl as Vin does) and a suffix otherwise; B
// keeps Voload large, the opposite; E keeps Ri above RiMin, a suffix; F keeps
// it below RiMax, a prefix.  With Vin = 0 every quantity is constant in Rl and
// either shape gives the same range.
void PrunedRow(const Txset& set, const PrunedSearch& search, int32_t u, RowOutcome& out) {
  out.accepted.clear();
  out.trapLower = -1;
  out.trapFlags = 0;
  const ValueOrder& byValue = search.byValue;
  const Tcell& upper = set.cells[u];
  const int32_t n = static_cast<int32_t>(byValue.cells.size());
  auto cellAt = [&](int32_t position) { return byValue.cells[static_cast<size_t>(position)]; };
  auto lowerAt = [&](int32_t position) -> const Tcell& { return set.cells[cellAt(position)]; };
  auto valueAt = [&](int32_t position) { return byValue.values[static_cast<size_t>(position)]; };
  const float Ru = upper.value;
  auto hintFor = [&](double r) { return PositionOf(byValue, r); };

  // Each later test is searched only while the range is not empty.
  const bool aKeepsPrefix = (Vin > 0) == (Vout > 0);
  Range range = PassingRange(
      n, aKeepsPrefix, [&](int32_t p) { return PassesTestA(UnloadedOutput(Ru, valueAt(p))); },
      hintFor(double{Ru} * search.lowerPerUpperA));
  if (range.begin < range.end)
    range = Intersect(range, PassingRange(
                                 n, !aKeepsPrefix,
                                 [&](int32_t p) { return PassesTestB(LoadedOutput(Ru, LoadedLower(valueAt(p)))); },
                                 hintFor(ParallelPartner(double{Ru} * search.lowerPerUpperB, search.load))));
  if (range.begin < range.end)
    range = Intersect(range, PassingRange(
                                 n, false, [&](int32_t p) { return InternalResistance(Ru, valueAt(p)) > RiMin; },
                                 hintFor(ParallelPartner(double{RiMin}, double{Ru}))));
  if (range.begin < range.end)
    range = Intersect(range, PassingRange(
                                 n, true, [&](int32_t p) { return InternalResistance(Ru, valueAt(p)) < RiMax; },
                                 hintFor(ParallelPartner(double{RiMax}, double{Ru}))));
  if (range.begin >= range.end) return;

  PairQuantities q;
  TakeFloatFlags();
  for (int32_t p = range.begin; p < range.end; ++p)
    if (EvaluatePair(upper, lowerAt(p), q)) out.accepted.push_back({cellAt(p), q});
  std::sort(out.accepted.begin(), out.accepted.end(),
            [](const AcceptedPair& a, const AcceptedPair& b) { return a.lower < b.lower; });
  if (const unsigned flags = TakeFloatFlags(); flags != 0) {
    // Outside what the domain promises; let the exhaustive row decide.
    ExhaustiveRow(set, u, out);
  }
}

namespace {

// Renders row u of n's numbers ahead of writing.
void FormatRow(int32_t u, int32_t n, RowOutcome& row) {
  row.progress.assign(ProgressNumber(u, n).view());
  row.numbers.clear();
  row.numberLengths.clear();
  for (const AcceptedPair& a : row.accepted) {
    const ResultNumbers rendered = FormatResultNumbers(a.q.Vo, a.q.Voload, a.q.Id, a.q.Ri);
    for (const RealText& t : rendered.text) {
      row.numbers.append(t.view());
      row.numberLengths.push_back(static_cast<uint8_t>(t.length));
    }
  }
}

// Rows computed ahead by workers in blocks of rowsPerBlock consecutive rows;
// block b lives in slot b % slots.size().  Handing over whole blocks keeps the
// threads from waking each other once per row.
struct RowPipeline {
  const Txset* set = nullptr;
  PrunedSearch pruned;  // an empty value order: exhaustive rows
  int32_t rowsPerBlock = kExhaustiveRowsPerBlock;
  std::vector<std::vector<RowOutcome>> slots;
  std::vector<int32_t> slotBlock;  // the block a slot holds when ready, else -1
  std::mutex mutex;
  std::condition_variable blockReady;
  std::condition_variable blockWritten;
  int32_t nextBlock = 0;
  int32_t blocksWritten = 0;
  int32_t lastNeededBlock = INT32_MAX;  // no block after the first trapping row is needed
};

void ComputeRow(const RowPipeline& pipe, int32_t u, RowOutcome& out) {
  if (pipe.pruned.byValue.cells.empty()) {
    ExhaustiveRow(*pipe.set, u, out);
  } else {
    PrunedRow(*pipe.set, pipe.pruned, u, out);
  }
  FormatRow(u, pipe.set->count, out);
}

int32_t BlockCount(const RowPipeline& pipe) {
  return (pipe.set->count + pipe.rowsPerBlock - 1) / pipe.rowsPerBlock;
}

// The next block that may be computed, or -1 (the window is full, or no
// block is left or needed); pipe.mutex held.
int32_t ClaimBlock(RowPipeline& pipe) {
  const int32_t window = static_cast<int32_t>(pipe.slots.size());
  if (pipe.nextBlock >= BlockCount(pipe) || pipe.nextBlock > pipe.lastNeededBlock ||
      pipe.nextBlock >= pipe.blocksWritten + window)
    return -1;
  return pipe.nextBlock++;
}

bool NoBlockLeft(const RowPipeline& pipe) {
  return pipe.nextBlock >= BlockCount(pipe) || pipe.nextBlock > pipe.lastNeededBlock;
}

// Computes a claimed block's rows into its slot (masked environment) and
// hands it to the writer; takes pipe.mutex for the handing over.
void ComputeBlock(RowPipeline& pipe, int32_t block) {
  const size_t slot = static_cast<size_t>(block) % pipe.slots.size();
  std::vector<RowOutcome>& rows = pipe.slots[slot];
  bool trapped = false;
  for (int32_t k = 0; k < pipe.rowsPerBlock && !trapped; ++k) {
    const int32_t u = block * pipe.rowsPerBlock + k;
    if (u >= pipe.set->count) break;
    ComputeRow(pipe, u, rows[static_cast<size_t>(k)]);
    trapped = rows[static_cast<size_t>(k)].trapLower >= 0;  // later rows are not needed
  }
  {
    std::lock_guard lock(pipe.mutex);
    pipe.slotBlock[slot] = block;
    if (trapped) pipe.lastNeededBlock = std::min(pipe.lastNeededBlock, block);
  }
  pipe.blockReady.notify_one();
}

void RunWorker(RowPipeline& pipe) {
  LoadMaskedFloatEnvironment();
  for (;;) {
    int32_t block = -1;
    {
      std::unique_lock lock(pipe.mutex);
      pipe.blockWritten.wait(lock, [&] { return NoBlockLeft(pipe) || (block = ClaimBlock(pipe)) >= 0; });
      if (block < 0) return;
    }
    ComputeBlock(pipe, block);
  }
}

// The writer waits for block by computing blocks itself while it can: with
// little to write, it is one more worker.
void AwaitBlock(RowPipeline& pipe, int32_t block) {
  const size_t slot = static_cast<size_t>(block) % pipe.slots.size();
  std::unique_lock lock(pipe.mutex);
  while (pipe.slotBlock[slot] != block) {
    const int32_t claimed = ClaimBlock(pipe);
    if (claimed < 0) {
      pipe.blockReady.wait(lock);
      continue;
    }
    lock.unlock();
    LoadMaskedFloatEnvironment();
    ComputeBlock(pipe, claimed);
    LoadTrappingFloatEnvironment();
    lock.lock();
  }
}

void WriteRow(int32_t u, const RowOutcome& row) {
  size_t at = 0;
  for (size_t i = 0; i < row.accepted.size(); ++i) {
    std::string_view numbers[4];
    for (size_t k = 0; k < 4; ++k) {
      const size_t length = row.numberLengths[4 * i + k];
      numbers[k] = std::string_view(row.numbers).substr(at, length);
      at += length;
    }
    WriteFormattedResultLine(u, row.accepted[i].lower, numbers);
  }
}

// The first flagged pair of row u, again with traps live: the run ends there.
// Should it not trap after all, the reference finishes the search from it.
void ReplayTrappingPair(int32_t u, int32_t l) {
  const int32_t n = baseSet->count;
  for (int32_t upper = u; upper < n; ++upper) {
    if (upper > u) WriteProgressLine(upper, n);
    for (int32_t lower = upper == u ? l : 0; lower < n; ++lower) {
      if (!EvaluatePair(baseSet->cells[upper], baseSet->cells[lower], currentPair)) continue;
      WriteResultLine(upper, lower, currentPair.Vo, currentPair.Voload, currentPair.Id, currentPair.Ri);
    }
  }
}

// The cores this process may run on, not the machine's, but one: that one is
// the writer's, which computes rows too while it has nothing to write.
unsigned WorkerCount() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  const int usable = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
  return std::clamp(static_cast<unsigned>(std::max(usable - 1, 1)), 1u, kMaxWorkers);
}

}  // namespace

void SearchDividers() {
  RowPipeline pipe;
  pipe.set = baseSet;
  if (InPrunedDomain(*baseSet)) {
    pipe.pruned = PreparePrunedSearch(*baseSet);
    pipe.rowsPerBlock = kPrunedRowsPerBlock;
  }
  const unsigned workers = WorkerCount();
  const int32_t window = static_cast<int32_t>(workers + 1) * kBlocksAheadPerWorker;
  pipe.slots.assign(static_cast<size_t>(window), std::vector<RowOutcome>(static_cast<size_t>(pipe.rowsPerBlock)));
  pipe.slotBlock.assign(static_cast<size_t>(window), -1);
  std::vector<std::thread> threads;
  for (unsigned w = 0; w < workers; ++w) threads.emplace_back(RunWorker, std::ref(pipe));

  const int32_t n = baseSet->count;
  bool replayed = false;
  for (int32_t block = 0; block < BlockCount(pipe) && !replayed; ++block) {
    const size_t slot = static_cast<size_t>(block % window);
    for (int32_t k = 0; k < pipe.rowsPerBlock && !replayed; ++k) {
      const int32_t u = block * pipe.rowsPerBlock + k;
      if (u >= n) break;
      if (k == 0) AwaitBlock(pipe, block);
      const RowOutcome& row = pipe.slots[slot][static_cast<size_t>(k)];
      WriteFormattedProgressLine(row.progress);
      WriteRow(u, row);
      if (row.trapLower >= 0) {
        {
          std::lock_guard lock(pipe.mutex);
          pipe.lastNeededBlock = -1;  // release the workers
        }
        pipe.blockWritten.notify_all();
        ReplayTrappingPair(u, row.trapLower);
        replayed = true;
      }
    }
    {
      std::lock_guard lock(pipe.mutex);
      pipe.slotBlock[slot] = -1;
      pipe.blocksWritten = block + 1;
    }
    // Waking the workers once per half window, not per block, keeps them
    // from contending with the writer; they stay at most a window ahead.
    if ((block + 1) % std::max(1, window / 2) == 0) pipe.blockWritten.notify_all();
  }
  {
    std::lock_guard lock(pipe.mutex);
    pipe.lastNeededBlock = -1;
  }
  pipe.blockWritten.notify_all();
  for (std::thread& t : threads) t.join();
}
