// Pruned rows whose tests' ranges of lower candidates end at either end of
// the sorted candidates, are empty or take them all.  A range cut too wide
// changes nothing (every pair in it is evaluated in full), one cut too short
// loses pairs: so each placement makes the pair just inside the edge an
// accepted one, and the row is compared with the reference row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "calc/acceptance.h"
#include "calc/parameters.h"
#include "calc/pruning.h"
#include "calc/value_order.h"
#include "candidate_fixture.h"
#include "search_differential.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Every test passes everywhere: voltages 10 -> 5 with accuracy 100, no power
// or Ri limit.  The load of 1e6 kOhm keeps Voload within 0.2 % of Vo, so a
// placement of test A leaves B passing comfortably, and the other way round.
constexpr Parameters kOpen = {10, 5, 100, 1e6f, kInf, kInf, 0};
// The output voltage sits this much off the tuned pair's, so that the
// accuracy that places one voltage test leaves the other clear.
constexpr float kOffset = 1.02f;

enum class Deciding { kA, kB, kE, kF };
const Deciding kTests[] = {Deciding::kA, Deciding::kB, Deciding::kE, Deciding::kF};
const char* Name(Deciding t) {
  static const char* const names[] = {"A", "B", "E", "F"};
  return names[static_cast<int>(t)];
}
// With input and output of one sign: A and F keep a prefix of the lower
// candidates in value order, B and E a suffix.
bool KeepsPrefix(Deciding t) { return t == Deciding::kA || t == Deciding::kF; }

bool Passes(const Parameters& p, Deciding t, float Ru, float Rl) {
  switch (t) {
    case Deciding::kA:
      return PassesTestA(p, UnloadedOutput(p, Ru, Rl));
    case Deciding::kB:
      return PassesTestB(p, LoadedOutput(p, Ru, LoadedLower(p, Rl)));
    case Deciding::kE:
      return InternalResistance(Ru, Rl) > p.RiMin;
    case Deciding::kF:
      return InternalResistance(Ru, Rl) < p.RiMax;
  }
  return false;
}

// The least accuracy for which passes(p) holds, p otherwise as given,
// stepped to from a guess a few steps off.
template <class Predicate>
float LeastAccuracy(Parameters p, float guess, Predicate passes) {
  p.accuracy = guess;
  while (!passes(p)) p.accuracy = std::nextafter(p.accuracy, kInf);
  for (;;) {
    const float above = p.accuracy;
    p.accuracy = std::nextafter(p.accuracy, -kInf);
    if (!passes(p)) return above;
  }
}

// Parameters under which test t alone decides row Ru, passing exactly on
// positions [0, edge) (a prefix test) or [edge, n) (a suffix test) of the
// sorted lower values.  The voltage tests are tuned on the position just
// inside the edge, the Ri bounds on the one just outside; a missing
// position is replaced by its neighbour and the bound moved by one step.
// Ties of the stored quantities could move the edge: PlacedExactly tells.
Parameters Place(Deciding t, float Ru, const std::vector<float>& values, int32_t edge) {
  const int32_t n = static_cast<int32_t>(values.size());
  const int32_t inside = KeepsPrefix(t) ? edge - 1 : edge;
  const int32_t outside = KeepsPrefix(t) ? edge : edge - 1;
  auto valueAt = [&](int32_t position) { return values[static_cast<size_t>(std::clamp(position, 0, n - 1))]; };
  auto missing = [n](int32_t position) { return position < 0 || position >= n; };
  Parameters p = kOpen;
  switch (t) {
    case Deciding::kA: {
      const float Vo = UnloadedOutput(p, Ru, valueAt(inside));
      p.Vout = Vo / kOffset;
      const auto vo = static_cast<double>(Vo), vout = static_cast<double>(p.Vout);
      p.accuracy = LeastAccuracy(p, static_cast<float>((vo - vout) / vout),
                                 [Vo](const Parameters& trial) { return PassesTestA(trial, Vo); });
      if (missing(inside)) p.accuracy = std::nextafter(p.accuracy, -kInf);
      break;
    }
    case Deciding::kB: {
      const float Voload = LoadedOutput(p, Ru, LoadedLower(p, valueAt(inside)));
      p.Vout = Voload * kOffset;
      const auto vout = static_cast<double>(p.Vout), voload = static_cast<double>(Voload);
      p.accuracy = LeastAccuracy(p, static_cast<float>((vout - voload) / vout),
                                 [Voload](const Parameters& trial) { return PassesTestB(trial, Voload); });
      if (missing(inside)) p.accuracy = std::nextafter(p.accuracy, -kInf);
      break;
    }
    case Deciding::kE: {  // Ri equal to RiMin fails
      const float Ri = InternalResistance(Ru, valueAt(outside));
      p.RiMin = missing(outside) ? std::nextafter(Ri, -kInf) : Ri;
      break;
    }
    case Deciding::kF: {  // Ri equal to RiMax fails
      const float Ri = InternalResistance(Ru, valueAt(outside));
      p.RiMax = missing(outside) ? std::nextafter(Ri, kInf) : Ri;
      break;
    }
  }
  return p;
}

// Whether test t, under parameters p, passes just inside the edge and fails
// just outside it.
bool PlacedExactly(const Parameters& p, Deciding t, float Ru, const std::vector<float>& values, int32_t edge) {
  const int32_t n = static_cast<int32_t>(values.size());
  auto passesAt = [&](int32_t position) { return Passes(p, t, Ru, values[static_cast<size_t>(position)]); };
  const int32_t firstPassing = KeepsPrefix(t) ? 0 : edge;
  const int32_t endPassing = KeepsPrefix(t) ? edge : n;
  const bool inside = firstPassing >= endPassing || (passesAt(firstPassing) && passesAt(endPassing - 1));
  const bool outsideBefore = firstPassing == 0 || !passesAt(firstPassing - 1);
  const bool outsideAfter = endPassing == n || !passesAt(endPassing);
  return inside && outsideBefore && outsideAfter;
}

// The edges worth placing: the two ends, and the ends of the first and last
// group of equal values (the nearest the ends an edge can lie).
std::vector<int32_t> Edges(const std::vector<float>& values) {
  const int32_t n = static_cast<int32_t>(values.size());
  const auto firstGroupEnd = std::upper_bound(values.begin(), values.end(), values.front()) - values.begin();
  const auto lastGroupBegin = std::lower_bound(values.begin(), values.end(), values.back()) - values.begin();
  return {0, static_cast<int32_t>(firstGroupEnd), static_cast<int32_t>(lastGroupBegin), n};
}

// Places every test's edge at every edge of Edges, then at each of interior,
// for each upper cell, and compares the pruned row with the reference row.
// An interior edge may be moved by ties of the stored quantities; it is
// compared all the same.
void CompareRowsAtEdges(const Txset& set, const std::vector<int32_t>& uppers,
                        const std::vector<int32_t>& interior = {}) {
  const ValueOrder order = SortByValue(set);
  const std::vector<float>& values = order.values;
  const int32_t n = static_cast<int32_t>(values.size());
  const FloatModeScope masked(FloatMode::kMasked);
  for (const int32_t u : uppers) {
    const float Ru = set.cells[u].value;
    for (const Deciding t : kTests) {
      std::vector<int32_t> edges = Edges(values);
      const size_t ends = edges.size();
      edges.insert(edges.end(), interior.begin(), interior.end());
      for (size_t k = 0; k < edges.size(); ++k) {
        const int32_t edge = edges[k];
        const Parameters p = Place(t, Ru, values, edge);
        const std::string where = std::string("test ") + Name(t) + " edge " + std::to_string(edge) + " upper " +
                                  std::to_string(u) + " " + testing_support::Hex(p);
        const bool exact = PlacedExactly(p, t, Ru, values, edge);
        ASSERT_TRUE(exact || k >= ends) << where;
        if (const int32_t inside = KeepsPrefix(t) ? edge - 1 : edge; exact && inside >= 0 && inside < n) {
          PairQuantities q;
          ASSERT_TRUE(EvaluatePair(p, set.cells[u], set.cells[order.cells[static_cast<size_t>(inside)]], q)) << where;
        }
        ASSERT_TRUE(InPrunedDomain(p, set)) << where;
        const PrunedSearch search = PreparePrunedSearch(p, set);
        RowOutcome got;
        PrunedRow(p, set, search, u, got);
        ASSERT_TRUE(testing_support::SameRow(got, testing_support::ReferenceRow(p, set, u))) << where;
      }
    }
  }
}

class PrunedEdges : public testing_support::MergedSetTest {};

// Open windows, no load: only Pmax, set per case, decides.
Parameters PowerOnly(float Pmax) { return {10, 5, 100, kInf, Pmax, kInf, 0}; }

// Pmax at each of several pairs' own power, and one single step above it: the
// pair is rejected, then accepted.  Compared with the reference row, the
// pruned row must keep it both times.
void CompareRowsAtPowers(const Txset& set, int32_t u, const std::vector<int32_t>& lowers, bool upperPower) {
  const FloatModeScope masked(FloatMode::kMasked);
  for (const int32_t l : lowers) {
    PairQuantities q;
    ASSERT_TRUE(EvaluatePair(PowerOnly(kInf), set.cells[u], set.cells[l], q));
    const float deciding = upperPower ? q.Pupper : q.Plower;
    const float other = upperPower ? q.Plower : q.Pupper;
    ASSERT_LT(other, deciding) << "upper " << u << " lower " << l;  // the other test passes
    for (const float Pmax : {deciding, std::nextafter(deciding, kInf)}) {
      const Parameters p = PowerOnly(Pmax);
      ASSERT_TRUE(InPrunedDomain(p, set));
      const PrunedSearch search = PreparePrunedSearch(p, set);
      RowOutcome got;
      PrunedRow(p, set, search, u, got);
      const RowOutcome expected = testing_support::ReferenceRow(p, set, u);
      const bool accepted = std::any_of(expected.accepted.begin(), expected.accepted.end(),
                                        [l](const AcceptedPair& a) { return a.lower == l; });
      ASSERT_EQ(accepted, Pmax != deciding) << "upper " << u << " lower " << l;
      ASSERT_TRUE(testing_support::SameRow(got, expected))
          << (upperPower ? "test D" : "test C") << " upper " << u << " lower " << l << " " << testing_support::Hex(p);
    }
  }
}

// Test C's bound at its edge: in each block of 64 lower cells in value order
// above the upper one, the pair of the least lower power; the bound, a hair
// below that power, must keep the block when Pmax lies a step above it.
// Series and parallel uppers, the cells of stress share 1/2 among the lowers.
TEST_F(PrunedEdges, LowerPowerBoundKeepsTheBlockOfTheLeastPower) {
  const ValueOrder order = SortByValue(*merged);
  for (const int32_t u : {0, 2, kBaselineCount + 7, kBaselineCount + kPairCount + 3}) {
    const float Ru = merged->cells[u].value;
    std::vector<int32_t> lowers;
    for (size_t begin = 0; begin < order.cells.size(); begin += 64 * 23) {
      if (order.values[begin] < 8 * Ru) continue;
      int32_t least = -1;
      float leastPower = kInf;
      for (size_t at = begin; at < std::min(order.cells.size(), begin + 64); ++at) {
        PairQuantities q;
        EvaluatePair(PowerOnly(kInf), merged->cells[u], merged->cells[order.cells[at]], q);
        if (q.Plower < leastPower) {
          leastPower = q.Plower;
          least = order.cells[at];
        }
      }
      lowers.push_back(least);
    }
    ASSERT_FALSE(lowers.empty());
    CompareRowsAtPowers(*merged, u, lowers, false);
  }
}

// The bound at its very edge: every lower cell of stress share exactly 1/2
// (a series pair a + a: value 2a, stress a), so the bound's least share is
// each cell's, and above the upper cell the least power of a block lies at
// its last, largest value, where the bound is within its margin of the
// stored power.  Pmax a step above that power must keep the block.
TEST(PrunedEdgesOfHalfShares, LowerPowerBoundKeepsTheLastCellOfEachBlock) {
  std::unique_ptr<Txset> set = NewSet();
  set->count = 0;
  set->cells[set->count++] = {1000, 1000, 1, "1000"};
  for (int32_t k = 0; k < 64 * 200; ++k) {
    const float a = static_cast<float>(20001 + 71 * k);
    set->cells[set->count++] = {2 * a, a, 1, ""};
  }
  const ValueOrder order = SortByValue(*set);
  std::vector<int32_t> lowers;
  for (size_t end = 64; end <= order.cells.size(); end += 64) lowers.push_back(order.cells[end - 1]);
  CompareRowsAtPowers(*set, 0, lowers, false);
}

// Test D's range at its edge: lower cells well below the upper one, where
// the upper cell's power is the larger.
TEST_F(PrunedEdges, UpperPowerRangeEndsAtThePairOfPmax) {
  const ValueOrder order = SortByValue(*merged);
  for (const int32_t u : {kBaselineCount - 1, kBaselineCount + kPairCount - 1, merged->count - 1}) {
    const float Ru = merged->cells[u].value;
    std::vector<int32_t> lowers;
    for (size_t at = 0; at < order.cells.size() && order.values[at] < Ru / 8; at += 997) lowers.push_back(order.cells[at]);
    ASSERT_FALSE(lowers.empty());
    CompareRowsAtPowers(*merged, u, lowers, true);
  }
}

// The 120 single resistors: distinct values, so every edge lies exactly at
// positions 0, 1, n-1 and n.  Every upper candidate.
TEST_F(PrunedEdges, EveryUpperOfTheBaseline) {
  const std::unique_ptr<Txset> baseline = NewSet();
  baseline->count = kBaselineCount;
  std::copy(merged->cells, merged->cells + kBaselineCount, baseline->cells);
  std::vector<int32_t> uppers(kBaselineCount);
  for (int32_t u = 0; u < kBaselineCount; ++u) uppers[static_cast<size_t>(u)] = u;
  CompareRowsAtEdges(*baseline, uppers);
}

// The merged set: the smallest and largest uppers, the ends of their value
// groups, and a seeded draw of others; edges at the ends and at drawn
// starts of value groups inside, where the dense values put the first guess
// of an edge a few positions off and the edge search bisects.
TEST_F(PrunedEdges, DrawnUppersOfTheMergedSet) {
  const ValueOrder order = SortByValue(*merged);
  const int32_t n = merged->count;
  std::vector<int32_t> uppers;
  for (const int32_t edge : Edges(order.values)) uppers.push_back(order.cells[static_cast<size_t>(std::min(edge, n - 1))]);
  std::mt19937 random(4321);
  std::uniform_int_distribution<int32_t> index(0, n - 1);
  for (int k = 0; k < 12; ++k) uppers.push_back(index(random));
  std::vector<int32_t> interior;
  for (int k = 0; k < 4; ++k) {
    const float value = order.values[static_cast<size_t>(index(random))];
    interior.push_back(static_cast<int32_t>(std::lower_bound(order.values.begin(), order.values.end(), value) -
                                            order.values.begin()));
  }
  CompareRowsAtEdges(*merged, uppers, interior);
}

}  // namespace
