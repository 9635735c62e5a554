/*
 * Checks the value order of a candidate set against plain standard algorithms and one case worked
 * out by hand. SortByValue must give the index order of a stable sort, and PositionOf the position
 * that a bisection over all values finds. The first two tests read the fixture's merged set, while
 * the last builds four cells of its own.
 */
#include "calc/value_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numeric>
#include <vector>

#include "calc/candidates.h"
#include "candidate_fixture.h"

namespace {

class ValueOrderOfMergedSet : public testing_support::MergedSetTest {};

// Equal values under different names ("110" and "(100-10)") keep index order.
TEST_F(ValueOrderOfMergedSet, IsStableByValue) {
  std::vector<int32_t> expected(static_cast<size_t>(merged->count));
  std::iota(expected.begin(), expected.end(), 0);
  // Ties stay in the ascending order laid down by iota, so there is exactly one right answer to
  // compare with.
  std::stable_sort(expected.begin(), expected.end(),
                   [](int32_t a, int32_t b) { return merged->cells[a].value < merged->cells[b].value; });
  const ValueOrder byValue = SortByValue(*merged);
  EXPECT_EQ(byValue.cells, expected);
  for (size_t p = 0; p < expected.size(); ++p)
    ASSERT_EQ(byValue.values[p], merged->cells[expected[p]].value) << p;
}

// Every value of the set, the doubles beside it and the midpoint to the next
// one: the place a plain bisection of all the values finds.
TEST_F(ValueOrderOfMergedSet, PositionIsTheFirstValueNotBelow) {
  const ValueOrder byValue = SortByValue(*merged);
  const std::vector<float>& values = byValue.values;
  auto expected = [&](double r) {
    return static_cast<int32_t>(std::partition_point(values.begin(), values.end(),
                                                     [r](float v) { return static_cast<double>(v) < r; }) -
                                values.begin());
  };
  for (size_t p = 0; p < values.size(); ++p) {
    const double v = static_cast<double>(values[p]);
    // The last value has no successor; 2 * v puts the midpoint at 1.5 * v, above every value,
    // where the size is expected.
    const double next = p + 1 < values.size() ? static_cast<double>(values[p + 1]) : 2 * v;
    for (const double r : {v, std::nextafter(v, 0.0), std::nextafter(v, 1e300), (v + next) / 2})
      ASSERT_EQ(PositionOf(byValue, r), expected(r)) << r;
  }
}

// The header's example: "100", "220", "(200-20)" (220 in series), "47".
TEST(ValueOrder, WorkedExample) {
  std::unique_ptr<Txset> set = NewSet();
  set->count = 0;
  for (const int32_t v : {100, 220}) AddBaseCell(*set, v);
  // This cell, index 2, ties with index 1 at 220; 47 is added last as index 3 but sorts first.
  set->cells[set->count++] = {220, 200, 1, "(200-20)"};
  AddBaseCell(*set, 47);
  const ValueOrder byValue = SortByValue(*set);
  EXPECT_EQ(byValue.cells, (std::vector<int32_t>{3, 0, 1, 2}));
  EXPECT_EQ(byValue.values, (std::vector<float>{47, 100, 220, 220}));
  const struct {
    double r;
    int32_t position;
  } cases[] = {
      {100, 1}, {150, 2}, {10, 0}, {1e9, 4}, {47, 0}, {220, 2}, {std::numeric_limits<double>::quiet_NaN(), 0},
      {std::numeric_limits<double>::infinity(), 4}, {-1, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(PositionOf(byValue, c.r), c.position) << c.r;
}

}  // namespace
