// A first look at a pair in double precision: the pair-by-pair rows decide
// nearly every pair here, at hardware speed on every backend, and evaluate
// in extended precision only the pairs the double precision cannot decide.
//
// Each step of EvaluatePair is redone in double, in the same order, ending
// at the same test.  Inside the filter's domain (see PreparePairFilter) every
// operand is a single or a sum of two cells, exact in double, and no finite
// double or extended result leaves the normal range (an infinite one stems
// from an infinite Vin and is exact in both), so a step's double result lies
// within n * 2^-53 of the exact value (n: the roundings on its way, each
// counted with the factor by which later steps enlarge it) and the extended
// result, a few roundings of 2^-64 each away, far closer; the filter allows
// twice the double's bound.  A stored
// quantity is decided when every value within that bound rounds to the same
// single (no overflow, no rounding tie reachable); a test, when the bound
// lies wholly on one side of its limit.  A decided pair has EvaluatePair's
// verdict and stored quantities bit for bit, and no step of its extended
// evaluation raises a flag.  An undecided pair is evaluated by EvaluatePair.
//
//   Vin 10, Vout 5, accuracy 0.02, RloadK 35, Pmax 0.125, Ri in (100, 1000),
//   cells "1000"/"1000": decided, accepted, Vo 5, Rlow 972.22223,
//   Voload 4.9295774, Ri 500, Id 0.0049999999, Plower = Pupper = 0.0249999985.
//   The same with Vout 10/3: Vo = 5 misses test A by far: decided, rejected.
#pragma once

#include <cstdint>
#include <vector>

#include "calc/acceptance.h"
#include "calc/candidates.h"
#include "calc/parameters.h"

// Whether every cell's value and stress lie in [1, 2^21]: the sum of two
// values is then exact in double and in extended precision.
bool CellsInExactRange(const Txset& set);

// A cell as the filter reads it.  Its loaded lower value Rlow is the extended
// evaluation's own, computed once per cell; known is false where computing
// it raised a flag or gave no finite value.
struct FilterCell {
  double value = 0;
  double stress = 0;
  double reciprocalStress = 0;  // rounded once
  float loadedLower = 0;
  bool loadedLowerKnown = false;
  bool series = false;
};

struct PairFilter {
  bool usable = false;  // false: every pair is evaluated in extended precision
  double Vin = 0, Vout = 0, reciprocalVout = 0, accuracy = 0, minusAccuracy = 0;
  float Pmax = 0, RiMax = 0, RiMin = 0;
  std::vector<FilterCell> cells;  // by cell index; empty unless usable
};

// The filter of a search.  Usable where Vout is finite (0 included: only an
// infinite Vo or Voload divides by it quietly, the rest is undecided), no
// parameter is NaN and CellsInExactRange(set).  Computes each cell's Rlow
// with LoadedLower: needs the masked environment, and leaves its flags clear.
PairFilter PreparePairFilter(const Parameters& p, const Txset& set);

// The first lower index l >= from whose pair with upper index u is accepted,
// or set.count: NextAcceptedLower's answer, with q the same.
int32_t FilteredNextAcceptedLower(const PairFilter& filter, const Parameters& p, const Txset& set, int32_t u,
                                  int32_t from, PairQuantities& q);

enum class FilterVerdict : uint8_t { kRejected, kAccepted, kUndecided };
// One pair: decided, with q receiving the stored quantities of an accepted
// pair, or undecided.  filter.usable must hold.
FilterVerdict FilterPair(const PairFilter& filter, int32_t u, int32_t l, PairQuantities& q);
