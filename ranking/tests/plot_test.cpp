#include "plot.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(RankPlot, SampleIsBoundedEvenAndDeterministic) {
  struct Case {
    uint64_t rows;
    size_t capacity;
    uint64_t stride;  // expected
  };
  const Case cases[] = {
      {0, 8, 1}, {8, 8, 1},      // fits: every row
      {9, 8, 2},                 // one over: every other row, 5 points
      {100, 8, 16},              // 0, 16, ..., 96: 7 points
      {1000000, 20000, 64},      // a big report
  };
  for (const Case& c : cases) {
    PlotSample sample(c.capacity);
    // errorPct carries the row's index, so the kept rows can be named.
    for (uint64_t i = 0; i < c.rows; ++i) sample.Add({1000, static_cast<double>(i)});
    EXPECT_EQ(sample.seen(), c.rows);
    EXPECT_EQ(sample.stride(), c.stride) << c.rows;
    EXPECT_LE(sample.points().size(), c.capacity);
    uint64_t expected = c.rows == 0 ? 0 : (c.rows - 1) / c.stride + 1;
    ASSERT_EQ(sample.points().size(), expected) << c.rows;
    for (size_t k = 0; k < sample.points().size(); ++k)
      EXPECT_EQ(sample.points()[k].errorPct, static_cast<double>(k * c.stride)) << c.rows << " point " << k;
  }
}

}  // namespace
