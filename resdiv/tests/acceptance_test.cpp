#include "calc/acceptance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "arith/extended.h"
#include "calc/candidates.h"
#include "calc/parameters.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

constexpr Parameters kTypical = {10, 5, 0.02f, 35, 0.125f, 1000, 100};

const Tcell kCell1000 = {1000, 1000, 1, "1000"};

TEST(EvaluatePair, WorkedExampleStoresEveryQuantity) {
  PairQuantities q{};
  ASSERT_TRUE(EvaluatePair(kTypical, kCell1000, kCell1000, q));
  EXPECT_EQ(q.Vo, 5.0f);
  EXPECT_EQ(q.Rlow, 972.22223f);
  EXPECT_EQ(q.Voload, 4.9295774f);
  EXPECT_EQ(q.Ri, 500.0f);
  EXPECT_EQ(q.Id, 0.0049999999f);
  EXPECT_EQ(q.Plower, 0.0249999985f);
  EXPECT_EQ(q.Pupper, 0.0249999985f);
}

// Each test's boundary, on the worked pair.
TEST(EvaluatePair, TestBoundaries) {
  struct Case {
    const char* what;
    Parameters p;
    bool accepted;
  };
  const Case cases[] = {
      {"typical", kTypical, true},
      {"A and B quotients equal to +-accuracy pass (no load: Voload = Vo)",
       {10, 5, 0, kInf, 0.125f, 1000, 100}, true},
      {"loaded output below the window", {10, 5, 0, 35, 0.125f, 1000, 100}, false},
      {"unloaded output above the window", {10, 4.9f, 0.02f, kInf, 0.125f, 1000, 100}, false},
      {"Pmax 0.025 lies above the stored powers", {10, 5, 0.02f, 35, 0.025f, 1000, 100}, true},
      {"Pmax equal to the stored powers rejects", {10, 5, 0.02f, 35, 0.0249999985f, 1000, 100}, false},
      {"Ri equal to RiMax rejects", {10, 5, 0.02f, 35, 0.125f, 500, 100}, false},
      {"Ri equal to RiMin rejects", {10, 5, 0.02f, 35, 0.125f, 1000, 500}, false},
      {"negative voltages keep the quotient tests", {-10, -5, 0.02f, 35, 0.125f, 1000, 100}, true},
  };
  for (const Case& c : cases) {
    PairQuantities q{};
    EXPECT_EQ(EvaluatePair(c.p, kCell1000, kCell1000, q), c.accepted) << c.what;
  }
}

// The power rule follows the cell's kind: current squared times the larger
// member for series cells, voltage squared over the smaller for parallel ones.
TEST(EvaluatePair, PowerFollowsTheCellKind) {
  const Parameters p = {10, 5, 1, kInf, 1, 1e9f, 0};
  const Tcell series = {1000, 500, 1, "(500-500)"};
  const Tcell parallel = {1000, 2000, 0, "(2000||2000)"};
  PairQuantities q{};
  ASSERT_TRUE(EvaluatePair(p, series, parallel, q));
  EXPECT_EQ(q.Plower, 5.0f * 5.0f / 2000.0f);  // (Vo * Vo) / stressR
  EXPECT_EQ(q.Pupper, StoreSingle(Extended(q.Id) * Extended(q.Id) * Extended(500)));
  ASSERT_TRUE(EvaluatePair(p, parallel, series, q));
  EXPECT_EQ(q.Pupper, 5.0f * 5.0f / 2000.0f);  // (Vin - Vo)^2 / stressR
}

// Stores round the extended value once: 1 + 2^-24 + 2^-60 lies above the tie
// and rounds up, but a detour through double lands on the tie and rounds to even.
TEST(StoreSingle, RoundsFromExtendedNotFromDouble) {
  const Extended two(2);
  Extended tiny24(1), tiny60(1);
  for (int i = 0; i < 24; ++i) tiny24 = tiny24 / two;
  for (int i = 0; i < 60; ++i) tiny60 = tiny60 / two;
  const Extended x = Extended(1) + tiny24 + tiny60;
  EXPECT_EQ(StoreSingle(x), 1.0f + 0x1p-23f);
#if defined(RESDIV_NATIVE_EXTENDED)
  EXPECT_EQ(static_cast<float>(static_cast<double>(x)), 1.0f);
#endif
}

}  // namespace
