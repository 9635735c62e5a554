#include "calc/pruning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "candidate_fixture.h"
#include "search_differential.h"

namespace {

class Pruning : public testing_support::MergedSetTest {};

TEST_F(Pruning, RowsMatchTheReferenceOnDrawnParameters) {
  testing_support::CompareRows(*merged, 20261222, 50, 50);
}

TEST_F(Pruning, RowsMatchTheReferenceWherePowerDecides) {
  testing_support::CompareRows(*merged, 20261226, 20, 20, testing_support::DrawAim::kPowerDeciding);
}

TEST_F(Pruning, RowsMatchTheReferenceWithAnInfiniteInputVoltage) {
  testing_support::CompareRows(*merged, 19, 20, 20, testing_support::DrawAim::kInfiniteVin);
}

TEST_F(Pruning, PrunedDomain) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    Parameters p;
    bool pruned;
  };
  const Case cases[] = {
      {{10, 5, 0.02f, 35, 0.125f, 1000, 100}, true},
      {{0, 5, 0.02f, 35, 0.125f, 1000, 100}, true},        // Vo is 0 everywhere: constant is monotone
      {{-10, -5, 0.02f, 35, 0.125f, 1000, 100}, true},
      {{10, 0, 0.02f, 35, 0.125f, 1000, 100}, false},      // test A divides by zero
      {{10, 5, 0.02f, 0, 0.125f, 1000, 100}, false},       // Rlow divides by zero
      {{10, 5, 0.02f, -35, 0.125f, 1000, 100}, false},
      {{kInf, 5, 0.02f, 35, 0.125f, 1000, 100}, false},
      {{10, 5, 0.02f, kInf, 0.125f, 1000, 100}, true},     // no load: Rlow is Rl
      {{3e38f, 5, 0.02f, 35, 0.125f, 1000, 100}, false},   // powers overflow at their store
      {{10, 5, kInf, 35, kInf, kInf, -kInf}, true},        // comparisons only
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InPrunedDomain(c.p, *merged), c.pruned) << testing_support::Hex(c.p);
  }
}

TEST_F(Pruning, UniformDomain) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    Parameters p;
    bool uniform;
  };
  const Case cases[] = {
      {{-kInf, 0, 0, 303, 5.18e33f, 14700, 1.63f}, true},  // Vo / 0 is infinite, quietly
      {{kInf, -5, 0.02f, kInf, 0.125f, 1000, 100}, true},  // no load
      {{10, 0, 0.02f, 35, 0.125f, 1000, 100}, false},      // finite Vin
      {{kInf, kInf, 0.02f, 35, 0.125f, 1000, 100}, false},  // Vo - Vout is invalid
      {{kInf, 5, 0.02f, 0, 0.125f, 1000, 100}, false},     // Rlow divides by zero
      {{kInf, 5, 0.02f, -35, 0.125f, 1000, 100}, false},   // Voload's sign varies
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InUniformDomain(c.p, *merged), c.uniform) << testing_support::Hex(c.p);
  }
}

// Past tests A and B, an infinite Vin makes Vin - Vo invalid at every
// parallel upper cell, at its row's first pair; series upper cells reject
// every pair at test C.
TEST_F(Pruning, UniformRowsTrapAtTheirFirstPairOrRejectAll) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const Parameters p = {-kInf, 5, kInf, 35, 0.125f, 1000, 100};
  const FloatModeScope masked(FloatMode::kMasked);
  const int32_t firstParallel = kBaselineCount + kPairCount;
  for (const int32_t u : {0, firstParallel - 1, firstParallel, merged->count - 1}) {
    ASSERT_EQ(merged->cells[u].isSeries == 0, u >= firstParallel) << "upper " << u;
    RowOutcome row;
    UniformRow(p, *merged, u, row);
    const RowOutcome expected = testing_support::ReferenceRow(p, *merged, u);
    EXPECT_EQ(expected.trapLower, u >= firstParallel ? 0 : -1) << "upper " << u;
    EXPECT_TRUE(testing_support::SameRow(row, expected)) << "upper " << u;
  }
}

TEST_F(Pruning, FirstFlaggedPairEndsTheRow) {
  // RloadK 0 divides by zero at the first pair that passes test A.
  const Parameters p = {10, 5, 0.02f, 0, 0.125f, 1000, 100};
  const FloatModeScope masked(FloatMode::kMasked);
  RowOutcome row;
  ExhaustiveRow(PreparePairFilter(p, *merged), p, *merged, 0, row);
  const RowOutcome expected = testing_support::ReferenceRow(p, *merged, 0);
  ASSERT_GE(expected.trapLower, 0);
  EXPECT_EQ(row.trapLower, expected.trapLower);
  EXPECT_EQ(row.trapFlags, kFloatDivideByZero);
  EXPECT_TRUE(row.accepted.empty());
}

// A load of -1 kOhm cancels 1/Rl exactly at the 1000-ohm cell (index 2):
// Rlow divides by zero there, and its NaN Voload passes test B, so the
// flagged pair is itself accepted.  Every test else is open, so the pairs
// just before it (indices 0 and 1, 10 and 100 ohms) are accepted too: the
// cut must fall exactly at index 2, neither keeping it nor losing index 1.
TEST_F(Pruning, FlaggedPairRightAfterAcceptedOnesEndsTheRowThere) {
  const Parameters p = {10, 5, 1, -1, 1e30f, 1e30f, 0};
  const FloatModeScope masked(FloatMode::kMasked);
  for (const int32_t u : {0, 1, 120, kBaselineCount + kPairCount}) {
    const RowOutcome expected = testing_support::ReferenceRow(p, *merged, u);
    ASSERT_EQ(expected.trapLower, 2) << "upper " << u;
    ASSERT_EQ(expected.accepted.size(), 2u) << "upper " << u;
    RowOutcome row;
    ExhaustiveRow(PreparePairFilter(p, *merged), p, *merged, u, row);
    EXPECT_TRUE(testing_support::SameRow(row, expected)) << "upper " << u;
  }
}

// The ends of the candidates, in index order (0 "10", 14639 "(910000||910000)")
// and in value order (7380 "(10||10)", 5 ohm; 7379 "(910000-910000)", 1.82
// Mohm), each as the upper leg of a row that accepts every end as its lower
// leg: no Ri or power limit and no load, so every pair within the window
// passes, whatever the legs.
TEST_F(Pruning, EndsOfTheCandidatesAsAcceptedLegs) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const int32_t ends[] = {0, kCandidateCount - 1, kBaselineCount + kPairCount, kBaselineCount + kPairCount - 1};
  ASSERT_EQ(merged->cells[ends[0]].name, "10");
  ASSERT_EQ(merged->cells[ends[1]].name, "(910000||910000)");
  ASSERT_EQ(merged->cells[ends[2]].name, "(10||10)");
  ASSERT_EQ(merged->cells[ends[3]].name, "(910000-910000)");
  struct Inputs {
    const char* what;
    Parameters p;
  };
  // Accuracy 1e6 takes every ratio of the candidates in, and Vout = Vin/2
  // as well: each end with itself sits right at the target.
  const Inputs inputs[] = {
      {"pruned", {10, 5, 1e6f, kInf, kInf, kInf, 0}},
      {"pruned, negative voltages", {-10, -5, 1e6f, kInf, kInf, kInf, 0}},
      {"pair by pair", {1e13f, 5e12f, 1e6f, kInf, kInf, kInf, 0}},
  };
  const FloatModeScope masked(FloatMode::kMasked);
  for (const Inputs& in : inputs) {
    const bool pruned = InPrunedDomain(in.p, *merged);
    ASSERT_EQ(pruned, in.p.Vin != 1e13f) << in.what;
    const PrunedSearch search = pruned ? PreparePrunedSearch(in.p, *merged) : PrunedSearch{};
    const PairFilter filter = pruned ? PairFilter{} : PreparePairFilter(in.p, *merged);
    for (const int32_t u : ends) {
      const RowOutcome expected = testing_support::ReferenceRow(in.p, *merged, u);
      for (const int32_t l : ends)
        ASSERT_TRUE(std::any_of(expected.accepted.begin(), expected.accepted.end(),
                                [l](const AcceptedPair& a) { return a.lower == l; }))
            << in.what << ": upper " << u << " does not accept lower " << l;
      RowOutcome row;
      if (pruned) {
        PrunedRow(in.p, *merged, search, u, row);
      } else {
        ExhaustiveRow(filter, in.p, *merged, u, row);
      }
      EXPECT_TRUE(testing_support::SameRow(row, expected)) << in.what << ", upper " << u;
    }
  }
}

}  // namespace
