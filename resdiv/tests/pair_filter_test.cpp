// The double-precision first look against the extended evaluation, pair by
// pair: a decided pair has EvaluatePair's verdict, its stored quantities and
// no flag; the pairs where the double form rounds otherwise stay undecided.
#include "calc/pair_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "arith/extended.h"
#include "candidate_fixture.h"
#include "search_differential.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

class PairFilterOnMergedSet : public testing_support::MergedSetTest {
 protected:
  const FloatModeScope masked_{FloatMode::kMasked};
};

// Inputs evaluated pair by pair, the filter's reason to be: every pair of
// the sampled rows agrees where decided, and nearly all are decided, but
// where the extended evaluation raises flags (Vin - Vo infinite less
// infinite at parallel upper cells, past tests A and B with Vout 0).
TEST_F(PairFilterOnMergedSet, DecidesNearlyEveryPairOfPairByPairRows) {
  struct Case {
    const char* name;
    Parameters p;
    bool nearlyAll = true;
  };
  const Case cases[] = {
      {"tiny negative load: denormal Voload, test B at its limit", {5, 2.5f, 1, -1e-45f, 1, 1000, 999}},
      {"negative load", {10, 5, 0.02f, -35, 0.125f, 1000, 100}},
      {"huge voltages", {1e20f, 5e19f, 0.02f, 35, 1e30f, 1e30f, 0}},
      {"infinite Vin, rejected at test A", {kInf, 5, 0.02f, 35, 0.125f, 1000, 100}},
      {"infinite Vin, rejected at test B", {kInf, -5, 0.02f, 35, 0.125f, 1000, 100}},
      {"denormal Vin, every bound open", {1e-45f, 1e-45f, kInf, -1, kInf, kInf, -kInf}},
      {"Vout 0, infinite Vin, negative load", {-kInf, 0, 0, -35, 5.18e33f, 14700, 1.63f}, false},
      {"Vout -0, infinite Vin, open window", {kInf, -0.0f, kInf, -0.5f, kInf, kInf, -kInf}, false},
  };
  for (const Case& c : cases) {
    const PairFilter filter = PreparePairFilter(c.p, *merged);
    ASSERT_TRUE(filter.usable) << c.name;
    int64_t pairs = 0, decidedPairs = 0;
    for (int32_t u = 0; u < merged->count; u += 733) {
      for (int32_t l = 0; l < merged->count; ++l) {
        bool decided = false;
        ASSERT_TRUE(testing_support::AgreesWhereDecided(filter, c.p, *merged, u, l, decided))
            << c.name << ": " << u << ", " << l;
        ++pairs;
        decidedPairs += decided ? 1 : 0;
      }
    }
    if (c.nearlyAll) {
      EXPECT_GE(decidedPairs * 100, pairs * 99) << c.name << ": " << decidedPairs << " of " << pairs << " decided";
    }
  }
}

// The header's example: cells "1000" and "1000" (index 2), whose quantities
// the worked example of EvaluatePair pins to the bit.
TEST_F(PairFilterOnMergedSet, DecidesTheTypicalPairAsTheExtendedEvaluation) {
  const Parameters p = {10, 5, 0.02f, 35, 0.125f, 1000, 100};
  PairQuantities q, evaluated;
  ASSERT_EQ(FilterPair(PreparePairFilter(p, *merged), 2, 2, q), FilterVerdict::kAccepted);
  ASSERT_TRUE(EvaluatePair(p, merged->cells[2], merged->cells[2], evaluated));
  EXPECT_TRUE(testing_support::SameQuantities(q, evaluated));
  EXPECT_EQ(q.Vo, 5.0f);
  const Parameters lowerVout = {10, 10.0f / 3, 0.02f, 35, 0.125f, 1000, 100};
  EXPECT_EQ(FilterPair(PreparePairFilter(lowerVout, *merged), 2, 2, q), FilterVerdict::kRejected);
}

TEST_F(PairFilterOnMergedSet, UnusableWhereTheTestsMeetNaNOrAnInfiniteVout) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  const Parameters unusable[] = {
      {10, kInf, 0.02f, 35, 0.125f, 1000, 100},
      {10, 5, kNaN, 35, 0.125f, 1000, 100},
      {10, 5, 0.02f, 35, 0.125f, 1000, kNaN},
  };
  for (const Parameters& p : unusable) EXPECT_FALSE(PreparePairFilter(p, *merged).usable) << testing_support::Hex(p);
}

// With Vout 0 a finite Vo divides by zero (0 by 0 where Vin is 0): the
// extended evaluation raises its flag, so test A stays undecided.
TEST_F(PairFilterOnMergedSet, LeavesAFiniteVoUndecidedAtVoutZero) {
  for (const float Vin : {10.0f, -10.0f, 0.0f, -0.0f, 1e-45f}) {
    for (const float Vout : {0.0f, -0.0f}) {
      const Parameters p = {Vin, Vout, kInf, 35, kInf, kInf, -kInf};
      PairQuantities q;
      EXPECT_EQ(FilterPair(PreparePairFilter(p, *merged), 0, 0, q), FilterVerdict::kUndecided)
          << testing_support::Hex(p);
    }
  }
}

// Exact quotients at a tie between two singles: the extended evaluation
// rounds the tie to even, while Vo's double form, (Vin*Rl) * (1/(Rl+Ru)),
// lies one double step off it and would round the other way.
TEST_F(PairFilterOnMergedSet, LeavesVoUndecidedWhereItsDoubleFormMissesATie) {
  struct Case {
    float Vin;
    int32_t u, l;
  };
  const Case cases[] = {{0x1.07d4d8p+4f, 4625, 4359}, {0x1.3638b2p+4f, 1214, 1097}, {0x1.954786p+3f, 4631, 2495}};
  for (const Case& c : cases) {
    const Parameters p = {c.Vin, 5, 10, 35, 1, 1e6f, 0};
    const double Rl = static_cast<double>(merged->cells[c.l].value), Ru = static_cast<double>(merged->cells[c.u].value);
    const float doubleForm = static_cast<float>(static_cast<double>(c.Vin) * Rl * (1 / (Rl + Ru)));
    ASSERT_NE(doubleForm, UnloadedOutput(p, merged->cells[c.u].value, merged->cells[c.l].value));
    PairQuantities q;
    EXPECT_EQ(FilterPair(PreparePairFilter(p, *merged), c.u, c.l, q), FilterVerdict::kUndecided) << c.u << ", " << c.l;
  }
}

// A loaded output v negligible beside Vout leaves test B's quotient exactly
// -1 in extended precision; beyond 2^-64 * Vout it is -(1 + v/Vout) rounded,
// and with accuracy 1 the sign of v then decides.  One 1-ohm cell, Vin and
// Vout 1: Voload is about RloadK * 1000.
TEST(PairFilterOnOneCell, TestBAtItsLimitWithANegligibleLoadedOutput) {
  std::unique_ptr<Txset> set = NewSet();
  set->count = 0;
  AddBaseCell(*set, 1);
  const FloatModeScope masked(FloatMode::kMasked);
  for (const int exponent : {-70, -67, -66, -65, -64, -63, -62, -60}) {
    for (const float sign : {1.0f, -1.0f}) {
      const Parameters p = {1, 1, 1, sign * std::ldexp(1.0f, exponent) / 1000, 1, 1e6f, 0};
      const PairFilter filter = PreparePairFilter(p, *set);
      bool decided = false;
      EXPECT_TRUE(testing_support::AgreesWhereDecided(filter, p, *set, 0, 0, decided)) << testing_support::Hex(p);
    }
  }
}

}  // namespace
