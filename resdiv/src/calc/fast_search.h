// The fast search: exactly the console and report bytes of
// SearchDividersReference (and its exit, should a pair trap), in a fraction
// of its time.
//
// Rows (one upper candidate each) are computed ahead by worker threads with
// floating-point exceptions masked and written strictly in order by the
// calling thread.  A row whose pairs raised an exception flag stops at its
// first such pair, which the writer evaluates again with traps live, after
// everything before it has been written: the run then ends exactly where the
// reference ends.  The work ahead has a fixed budget, taken before the search
// starts (at most 18 rings of 256 KB and a row's pairs per thread): the search
// allocates nothing, and the rows' bytes ahead stay bounded however many
// pairs are accepted.  Workers that cannot be started leave their share to the
// calling thread, which can do it all alone.
//
// Inside the pruned domain (see InPrunedDomain) a row evaluates only the
// lower candidates that can pass tests A, B, D, E and F: for a fixed upper
// candidate each test keeps a contiguous range of lower candidates in value
// order.  Within that range, blocks of lower candidates whose power a bound
// proves at or above Pmax (test C) are skipped too, and the rest go through
// the pair filter first.  With an infinite input voltage (see
// InUniformDomain) every pair of a row evaluates as its first one, which
// alone is evaluated.  Elsewhere every pair is evaluated, first in double
// precision with an error bound (calc/pair_filter.h), in extended precision
// where that bound leaves it undecided.
//
//   1e-30 1e-30 1 35 0 1e30 0: Pmax 0, so test D's range is empty in every
//   row and no pair is evaluated in full; -1e5120 0 0 303 5.18e33 14700 1.63:
//   one pair per row, rejected by test B.
#pragma once

#include <cstdint>
#include <vector>

#include "calc/candidates.h"
#include "calc/pair_filter.h"
#include "calc/parameters.h"
#include "calc/report.h"
#include "calc/search.h"

struct AcceptedPair {
  int32_t lower;
  PairQuantities q;
};

struct RowOutcome {
  std::vector<AcceptedPair> accepted;  // lower index ascending, all before trapLower
  int32_t trapLower = -1;              // first pair that raised an exception flag, or -1
  unsigned trapFlags = 0;              // the flags that pair raised (masked evaluation)
};

// A set's cells in value order (ties by index), and their values in that
// order, contiguous for searching; every value > 0.  bucketStart finds the
// positions of values with given leading bits, to start a search near a value.
struct ValueOrder {
  std::vector<int32_t> cells;
  std::vector<float> values;
  uint64_t firstBucket = 0;
  std::vector<int32_t> bucketStart;
};
ValueOrder SortByValue(const Txset& set);

// What every pruned row shares, prepared once per search from the
// parameters: the value order and the constants of the double-precision
// estimates where each test's range ends.
struct PrunedSearch {
  ValueOrder byValue;
  double lowerPerUpperA = 0;  // Rl/Ru where the unloaded output meets test A's bound
  double lowerPerUpperB = 0;  // Rlow/Ru where the loaded output meets test B's bound
  double load = 0;            // RloadK in ohms
  PairFilter filter;          // the first look at each pair in the ranges
  // Test C's bound: a lower cell's power is c * Vin^2 * Rl / (Rl + Ru)^2,
  // c its stress share (stressR/Rl in series, Rl/stressR in parallel, in
  // [1/2, 1]).  powerScale is Vin^2 less the margin of every rounding, or 0
  // where the bound is not used (Pmax not positive and finite, |Vin| < 2^-100
  // where stored currents and voltages may be denormal).
  double powerScale = 0;
  std::vector<double> leastShare;  // the least c of each kPowerBlock positions
};
constexpr int32_t kPowerBlock = 64;
// Needs the masked environment.
PrunedSearch PreparePrunedSearch(const Parameters& p, const Txset& set);

// Whether the parameters and the set lie where pruning is proven exact
// and no pair can trap: Vin finite with |Vin| <= 2^40, Vout finite and not 0,
// RloadK > 0 (+infinity included), no parameter NaN, every cell value in [1, 2^21].
bool InPrunedDomain(const Parameters& p, const Txset& set);

// Whether every pair of a row evaluates alike, as the row's first pair:
// Vin infinite, Vout finite (0 included), RloadK > 0 (+infinity included),
// no parameter NaN, CellsInExactRange(set).  Vo and Voload are then Vin
// itself, so tests A and B decide alike everywhere; a pair past them has
// infinite powers, rejected by test C, or an invalid Vin - Vo at a parallel
// upper cell, flagged.  For example -1e5120 0 0 303 5.18e33 14700 1.63:
// test B rejects every pair.
bool InUniformDomain(const Parameters& p, const Txset& set);

// One row, evaluated pair by pair, each pair through filter first (prepared
// from p and set, or unusable); needs the masked environment.
void ExhaustiveRow(const PairFilter& filter, const Parameters& p, const Txset& set, int32_t u, RowOutcome& out);
// One row, only the lower candidates in the ranges of tests A, B, D, E and F,
// less the blocks that test C's bound rejects;
// needs the masked environment and InPrunedDomain(p, set).
void PrunedRow(const Parameters& p, const Txset& set, const PrunedSearch& search, int32_t u, RowOutcome& out);
// One row from its first pair alone; needs the masked environment and
// InUniformDomain(p, set).
void UniformRow(const Parameters& p, const Txset& set, int32_t u, RowOutcome& out);

// The search the tool runs: the bytes of SearchDividersReference.
void SearchDividers(const Parameters& p, const Txset& set, Report& report);

// Test seam: the pipeline's turns that only timing reaches otherwise, made
// to order, so that a test can compare their bytes with the reference's.
// Set before SearchDividers; unset (the tool's case) it costs one test of a
// pointer per record and per claim.  Its callbacks run on the pipeline's
// threads: whatever they share must be safe to touch from there.
struct PipelineProbe {
  enum class Record : uint8_t { progress, pair, trap, blockEnd };
  int workers = -1;  // workers to start; -1: one per usable core but one, as the tool does
  void* context = nullptr;
  // Whether a producer (the writer itself, or a worker) may claim block now;
  // called with the pipeline's lock held.  Null: every block.
  bool (*mayClaim)(void* context, int32_t block, bool writer) = nullptr;
  // Whether the writer, computing a block, finds its ring full before this
  // record of row `row` (lower: the pair's lower index; -1 for a progress
  // line or a block's end): the block then pauses right there, to be resumed
  // by whichever producer claims it next.  Null: never.
  bool (*ringFullAt)(void* context, Record record, int32_t row, int32_t lower) = nullptr;
  // Told when a worker finds the ring of block full and waits for the writer.
  void (*waitsForRoom)(void* context, int32_t block) = nullptr;
  // Called by the writer before it writes anything of block; it may hold the
  // writer there.
  void (*beforeWriting)(void* context, int32_t block) = nullptr;
};
extern const PipelineProbe* pipelineProbe;
