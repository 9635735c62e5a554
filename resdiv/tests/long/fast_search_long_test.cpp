// Full-size differential runs of the fast search against the reference
// semantics: drawn parameter sets, 300 upper candidates each (realistic
// ones, ones where the power tests decide, infinite input voltages); the pair
// filter on every 13th row of inputs evaluated pair by pair.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>

#include "../candidate_fixture.h"
#include "../search_differential.h"

TEST(FastSearchLong, RowsMatchTheReferenceOnDrawnParameters) {
  testing_support::CompareRows(*testing_support::BuildMergedSet(), 1729, 200, 300);
}

// Wide voltage and Ri windows, Pmax across the pairs' powers: the upper
// power's range and the lower power's bound decide the rows.
TEST(FastSearchLong, RowsMatchTheReferenceWherePowerDecides) {
  testing_support::CompareRows(*testing_support::BuildMergedSet(), 2718, 200, 300,
                               testing_support::DrawAim::kPowerDeciding);
}

TEST(FastSearchLong, RowsMatchTheReferenceWithAnInfiniteInputVoltage) {
  testing_support::CompareRows(*testing_support::BuildMergedSet(), 3141, 100, 300,
                               testing_support::DrawAim::kInfiniteVin);
}

// The pair filter on every 13th row of inputs evaluated pair by pair: every
// decided pair is the extended evaluation's.
TEST(FastSearchLong, PairFilterAgreesOnPairByPairInputs) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const std::unique_ptr<Txset> set = testing_support::BuildMergedSet();
  const Parameters inputs[] = {
      {5, 2.5f, 1, -1e-45f, 1, 1000, 999},
      {10, 5, 0.05f, -35, 1, 1e6f, 0},
      {1e20f, 5e19f, 0.02f, 35, 1e30f, 1e30f, 0},
      {kInf, -5, 0.02f, 35, 0.125f, 1000, 100},
  };
  const FloatModeScope masked(FloatMode::kMasked);
  for (const Parameters& p : inputs) {
    const PairFilter filter = PreparePairFilter(p, *set);
    for (int32_t u = 0; u < set->count; u += 13) {
      for (int32_t l = 0; l < set->count; ++l) {
        bool decided = false;
        ASSERT_TRUE(testing_support::AgreesWhereDecided(filter, p, *set, u, l, decided))
            << testing_support::Hex(p) << " upper " << u << " lower " << l;
      }
    }
  }
}
