// A row: one upper candidate's pairs with every lower candidate, in lower
// index order, evaluated only as far as needed for the bytes and the exit of
// the straightforward search (calc/search.h).  Three kinds, chosen once per
// search from the parameters and the set:
//
// - Pruned rows, inside the pruned domain (see InPrunedDomain): a row
//   evaluates only the lower candidates that can pass tests A, B, D, E and F:
//   for a fixed upper candidate each test keeps a contiguous range of lower
//   candidates in value order (calc/value_order.h).  Within that range,
//   blocks of lower candidates whose power a bound proves at or above Pmax
//   (test C) are skipped too, and the rest go through the pair filter first.
//   Why this is exact is set out in pruning.cpp.
// - Uniform rows, with an infinite input voltage (see InUniformDomain):
//   every pair of a row evaluates as its first one, which alone is evaluated.
// - Exhaustive rows elsewhere: every pair, first in double precision with an
//   error bound (calc/pair_filter.h), in extended precision where that bound
//   leaves it undecided.
//
// Every row is evaluated with floating-point exceptions masked: a row whose
// pairs raise a flag stops at its first such pair, and says so.
//
//   1e-30 1e-30 1 35 0 1e30 0: Pmax 0, so test D's range is empty in every
//   row and no pair is evaluated in full; -1e5120 0 0 303 5.18e33 14700 1.63:
//   one pair per row, rejected by test B.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "calc/acceptance.h"
#include "calc/candidates.h"
#include "calc/pair_filter.h"
#include "calc/parameters.h"
#include "calc/value_order.h"

struct AcceptedPair {
  int32_t lower;
  PairQuantities q;
};

struct RowOutcome {
  std::vector<AcceptedPair> accepted;  // lower index ascending, all before trapLower
  int32_t trapLower = -1;              // first pair that raised an exception flag, or -1
  unsigned trapFlags = 0;              // the flags that pair raised (masked evaluation)
};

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

// Whole rows, collected.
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

// Rows streamed pair by pair, as a search writes them, from lower index
// `from` on: each accepted pair is passed to the sink, which may pause the
// row there by returning false; none at or after the first pair that raises
// a flag.  The same conditions as the rows above.
struct PairSink {
  void* context;
  bool (*take)(void* context, int32_t lower, const PairQuantities& q);
};
// Where a row's evaluation stopped.
struct RowStop {
  enum How : uint8_t { kEnd, kTrap, kPaused } how = kEnd;
  int32_t lower = -1;  // trap: the flagged pair; paused: the first pair not yet passed on
  unsigned flags = 0;  // trap: the flags that pair raised (masked evaluation)
};
RowStop StreamExhaustiveRow(const PairFilter& filter, const Parameters& p, const Txset& set, int32_t u, int32_t from,
                            PairSink emit);
RowStop StreamUniformRow(const Parameters& p, const Txset& set, int32_t u, int32_t from, PairSink emit);
// A pruned row's accepted pairs into room (set.count of them at most), count
// of them, in lower index order; returns the flags their evaluation raised.
// Inside the pruned domain that is 0; a row that raises one is for
// StreamExhaustiveRow, with an unusable filter, to decide.
unsigned PrunedRowPairs(const Parameters& p, const Txset& set, const PrunedSearch& search, int32_t u,
                        AcceptedPair* room, size_t& count);
