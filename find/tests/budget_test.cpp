#include "budget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

namespace {

// Counted leg by leg: every part, and every pair a <= b in series and in parallel.
uint64_t LegsByHand(uint64_t values, int maxParts) {
  uint64_t legs = 0;
  for (uint64_t a = 0; a < values; ++a) {
    ++legs;
    if (maxParts < 3) continue;
    for (uint64_t b = a; b < values; ++b) legs += 2;
  }
  return legs;
}

TEST(Budget, LegsFromValues) {
  for (int maxParts : {2, 3, 4})
    for (uint64_t values : std::initializer_list<uint64_t>{0, 1, 2, 7, 673, 1921})
      EXPECT_EQ(LegCount(values, maxParts), LegsByHand(values, maxParts));
  EXPECT_EQ(LegCount(10000, 4), 100020000u);
}

TEST(Budget, ThreadsWhoseListsFit) {
  struct Case {
    int wanted;
    uint64_t legs;
    uint64_t top;
    int partCounts;
    int threads;
  };
  const Case cases[] = {
      {8, 454275, 5, 3, 8},         // E96 1..10M, the default list
      {8, 454275, 0, 3, 8},         // --top 0 is bounded as the search goes
      {1, 454275, 100000, 3, 1},
      {8, 3694083, 100000, 3, 1},   // E192 0.1..1G: one thread's lists fit
      {8, 454275, 1000000, 3, 0},   // not even one thread's
      {8, 12300000, 1, 1, 0},       // the legs alone fill the budget: 12.3 M * 44 bytes > 512 MiB
  };
  for (const Case& c : cases)
    EXPECT_EQ(ThreadsWithinBudget(c.wanted, c.legs, c.top, c.partCounts), c.threads) << c.legs << " legs, top " << c.top;
}

TEST(Budget, BytesInDecimalUnits) {
  EXPECT_EQ(Bytes(999), "999 bytes");
  EXPECT_EQ(Bytes(207000000), "207 MB");
  EXPECT_EQ(Bytes(5601120000), "5.6 GB");
}

}  // namespace
