#include "calc/fast_search.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <condition_variable>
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
constexpr int32_t kRowsAheadPerWorker = 4;

bool Finite(float x) { return std::isfinite(x); }

// Positions [begin, end) of the sorted lower candidates.
struct Range {
  int32_t begin, end;
};

// The positions where a monotone predicate holds: all, none, a prefix or a
// suffix.  Its value at the two ends tells which; one bisection finds the edge.
template <class Predicate>
Range PassingRange(int32_t n, Predicate passes) {
  const bool first = passes(0);
  const bool last = passes(n - 1);
  if (first == last) return first ? Range{0, n} : Range{0, 0};
  int32_t low = 0, high = n - 1;  // passes(low) == first, passes(high) == last
  while (high - low > 1) {
    const int32_t mid = low + (high - low) / 2;
    (passes(mid) == first ? low : high) = mid;
  }
  return first ? Range{0, high} : Range{high, n};
}

Range Intersect(Range a, Range b) { return {std::max(a.begin, b.begin), std::min(a.end, b.end)}; }

}  // namespace

std::vector<int32_t> SortByValue(const Txset& set) {
  std::vector<int32_t> order(static_cast<size_t>(set.count));
  for (int32_t i = 0; i < set.count; ++i) order[static_cast<size_t>(i)] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&set](int32_t a, int32_t b) { return set.cells[a].value < set.cells[b].value; });
  return order;
}

bool InPrunedDomain(const Txset& set) {
  const float parameters[] = {Vin, Vout, accuracy, RloadK, Pmax, RiMax, RiMin};
  for (const float p : parameters)
    if (std::isnan(p)) return false;
  if (!Finite(Vin) || std::fabs(Vin) > kMaxPrunedVin) return false;
  if (!Finite(Vout) || Vout == 0) return false;
  if (!Finite(RloadK) || !(RloadK > 0)) return false;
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
  for (int32_t l = 0; l < set.count; ++l)
    if (EvaluatePair(upper, set.cells[l], q)) out.accepted.push_back({l, q});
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
//   RloadK*1000 > 0; no sum or product leaves the extended range; the stored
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
void PrunedRow(const Txset& set, const std::vector<int32_t>& byValue, int32_t u, RowOutcome& out) {
  out.accepted.clear();
  out.trapLower = -1;
  out.trapFlags = 0;
  const Tcell& upper = set.cells[u];
  const int32_t n = static_cast<int32_t>(byValue.size());
  auto lowerAt = [&](int32_t position) -> const Tcell& { return set.cells[byValue[static_cast<size_t>(position)]]; };

  Range range = PassingRange(n, [&](int32_t p) { return PassesTestA(UnloadedOutput(upper, lowerAt(p))); });
  if (range.begin < range.end)
    range = Intersect(range, PassingRange(n, [&](int32_t p) {
                        return PassesTestB(LoadedOutput(upper, LoadedLower(lowerAt(p))));
                      }));
  if (range.begin < range.end)
    range = Intersect(range, PassingRange(n, [&](int32_t p) { return InternalResistance(upper, lowerAt(p)) > RiMin; }));
  if (range.begin < range.end)
    range = Intersect(range, PassingRange(n, [&](int32_t p) { return InternalResistance(upper, lowerAt(p)) < RiMax; }));

  PairQuantities q;
  TakeFloatFlags();
  for (int32_t p = range.begin; p < range.end; ++p)
    if (EvaluatePair(upper, lowerAt(p), q)) out.accepted.push_back({byValue[static_cast<size_t>(p)], q});
  std::sort(out.accepted.begin(), out.accepted.end(),
            [](const AcceptedPair& a, const AcceptedPair& b) { return a.lower < b.lower; });
  if (const unsigned flags = TakeFloatFlags(); flags != 0) {
    // Outside what the domain promises; let the exhaustive row decide.
    ExhaustiveRow(set, u, out);
  }
}

namespace {

// Rows computed ahead by workers; row r lives in slot r % slots.size().
struct RowPipeline {
  const Txset* set = nullptr;
  std::vector<int32_t> byValue;  // empty: exhaustive rows
  std::vector<RowOutcome> slots;
  std::vector<int32_t> slotRow;  // the row a slot holds when ready, else -1
  std::mutex mutex;
  std::condition_variable rowReady;
  std::condition_variable rowWritten;
  int32_t nextRow = 0;
  int32_t rowsWritten = 0;
  int32_t lastNeededRow = INT32_MAX;  // no row after the first trapping one is needed
};

void ComputeRow(const RowPipeline& pipe, int32_t u, RowOutcome& out) {
  if (pipe.byValue.empty()) {
    ExhaustiveRow(*pipe.set, u, out);
  } else {
    PrunedRow(*pipe.set, pipe.byValue, u, out);
  }
}

void RunWorker(RowPipeline& pipe) {
  LoadMaskedFloatEnvironment();
  const int32_t window = static_cast<int32_t>(pipe.slots.size());
  const int32_t n = pipe.set->count;
  for (;;) {
    int32_t u;
    {
      std::unique_lock lock(pipe.mutex);
      pipe.rowWritten.wait(lock, [&] {
        return pipe.nextRow >= n || pipe.nextRow > pipe.lastNeededRow ||
               pipe.nextRow < pipe.rowsWritten + window;
      });
      if (pipe.nextRow >= n || pipe.nextRow > pipe.lastNeededRow) return;
      u = pipe.nextRow++;
    }
    RowOutcome& out = pipe.slots[static_cast<size_t>(u % window)];
    ComputeRow(pipe, u, out);
    {
      std::lock_guard lock(pipe.mutex);
      pipe.slotRow[static_cast<size_t>(u % window)] = u;
      if (out.trapLower >= 0) pipe.lastNeededRow = std::min(pipe.lastNeededRow, u);
    }
    pipe.rowReady.notify_all();
  }
}

void WriteAccepted(int32_t u, const AcceptedPair& a) {
  WriteResultLine(u, a.lower, a.q.Vo, a.q.Voload, a.q.Id, a.q.Ri);
  ++dividersWritten;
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
      ++dividersWritten;
    }
  }
}

unsigned WorkerCount() {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return std::min(cores, kMaxWorkers);
}

}  // namespace

void SearchDividers() {
  RowPipeline pipe;
  pipe.set = baseSet;
  if (InPrunedDomain(*baseSet)) pipe.byValue = SortByValue(*baseSet);
  const unsigned workers = WorkerCount();
  const int32_t window = static_cast<int32_t>(workers) * kRowsAheadPerWorker;
  pipe.slots.resize(static_cast<size_t>(window));
  pipe.slotRow.assign(static_cast<size_t>(window), -1);
  std::vector<std::thread> threads;
  for (unsigned w = 0; w < workers; ++w) threads.emplace_back(RunWorker, std::ref(pipe));

  const int32_t n = baseSet->count;
  bool replayed = false;
  for (int32_t u = 0; u < n && !replayed; ++u) {
    WriteProgressLine(u, n);
    const size_t slot = static_cast<size_t>(u % window);
    {
      std::unique_lock lock(pipe.mutex);
      pipe.rowReady.wait(lock, [&] { return pipe.slotRow[slot] == u; });
    }
    const RowOutcome& row = pipe.slots[slot];
    for (const AcceptedPair& a : row.accepted) WriteAccepted(u, a);
    if (row.trapLower >= 0) {
      {
        std::lock_guard lock(pipe.mutex);
        pipe.lastNeededRow = -1;  // release the workers
      }
      pipe.rowWritten.notify_all();
      ReplayTrappingPair(u, row.trapLower);
      replayed = true;
    }
    {
      std::lock_guard lock(pipe.mutex);
      pipe.slotRow[slot] = -1;
      pipe.rowsWritten = u + 1;
    }
    pipe.rowWritten.notify_all();
  }
  for (std::thread& t : threads) t.join();
}
