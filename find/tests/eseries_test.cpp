// The seven series against the published IEC 60063 values.
#include "eseries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <vector>

namespace {

// Each row pins the length, both ends and the order of a table; values between the two ends are
// not compared here. E3, for example, is covered whole by its start 10, 22 and its end 47, while
// for E96 six values at the start and four at the end are looked at.
TEST(SeriesTable, PublishedRowsAndExceptions) {
  struct Case {
    Series series;
    size_t size;
    std::vector<int> start;  // the first values of the decade
    std::vector<int> end;    // its last values
  };
  const Case cases[] = {
      {Series::kE3, 3, {10, 22}, {47}},
      {Series::kE6, 6, {10, 15, 22}, {47, 68}},
      {Series::kE12, 12, {10, 12, 15, 18}, {56, 68, 82}},
      // 27 30 33 36 39 43 47 and 82: the historical values, not round(10^(i/24)).
      {Series::kE24, 24, {10, 11, 12, 13, 15, 16, 18, 20, 22, 24, 27, 30, 33, 36, 39, 43, 47, 51}, {62, 68, 75, 82, 91}},
      {Series::kE48, 48, {100, 105, 110, 115, 121}, {825, 866, 909, 953}},
      {Series::kE96, 96, {100, 102, 105, 107, 110, 113}, {909, 931, 953, 976}},
      // 920: published, where the formula gives 919.
      {Series::kE192, 192, {100, 101, 102, 104, 105}, {898, 909, 920, 931, 942, 953, 965, 976, 988}},
  };
  for (const Case& c : cases) {
    std::span<const int> t = SeriesTable(c.series);
    // A wrong length ends the test at once, because the two comparisons below read from the table
    // without checking its bounds.
    ASSERT_EQ(t.size(), c.size);
    EXPECT_TRUE(std::equal(c.start.begin(), c.start.end(), t.begin())) << c.size;
    EXPECT_TRUE(std::equal(c.end.begin(), c.end.end(), t.end() - static_cast<ptrdiff_t>(c.end.size()))) << c.size;
    EXPECT_TRUE(std::is_sorted(t.begin(), t.end())) << c.size;
  }
}

// Each series of the 2-digit and of the 3-digit family is every other value
// of the next finer one.
TEST(SeriesTable, EveryOtherValueOfTheFinerSeries) {
  const Series chains[][2] = {{Series::kE3, Series::kE6},   {Series::kE6, Series::kE12},
                              {Series::kE12, Series::kE24}, {Series::kE48, Series::kE96},
                              {Series::kE96, Series::kE192}};
  for (const auto& chain : chains) {
    std::span<const int> coarse = SeriesTable(chain[0]);
    std::span<const int> fine = SeriesTable(chain[1]);
    // In E3 against E6, i = 1 compares 22 with fine[2]. E24 and E48 form no pair, since one holds
    // two digits and the other three.
    for (size_t i = 0; i < coarse.size(); ++i) EXPECT_EQ(coarse[i], fine[2 * i]) << coarse.size() << " " << i;
  }
}

TEST(SeriesValues, DecadesAndRangeEnds) {
  std::vector<Decimal> e24 = SeriesValues(Series::kE24, 1, 10);
  // Both ends belong to the range: 24 values from 1.0 to 9.1, and 10 from the next decade.
  ASSERT_EQ(e24.size(), 25u);
  EXPECT_EQ(e24.front(), (Decimal{1, 0}));
  EXPECT_EQ(e24[9], (Decimal{24, -1}));
  EXPECT_EQ(e24[11], (Decimal{3, 0}));  // 3.0 itself
  EXPECT_EQ(e24.back(), (Decimal{1, 1}));
  // The neighbours 9.09 and 9.31 fall just outside, which leaves 9.20, written without its
  // trailing zero as 92 and exponent -1.
  std::vector<Decimal> e192 = SeriesValues(Series::kE192, 9.1, 9.3);
  EXPECT_EQ(e192, (std::vector<Decimal>{{92, -1}}));
  std::vector<Decimal> e96 = SeriesValues(Series::kE96, 1, 10e6);
  // From 1 to 10M are seven decades of 96 values, 672, plus 10M itself.
  EXPECT_EQ(e96.size(), 96u * 7 + 1);
  EXPECT_EQ(e96.back(), (Decimal{1, 7}));
  // A range of zero width still holds its value, although 0.22 has no exact binary form.
  EXPECT_EQ(SeriesValues(Series::kE3, 0.22, 0.22), (std::vector<Decimal>{{22, -2}}));
  EXPECT_TRUE(SeriesValues(Series::kE3, 5, 6).empty());
}

TEST(SeriesNamed, Names) {
  EXPECT_EQ(SeriesNamed("E192"), Series::kE192);
  EXPECT_EQ(SeriesNamed("E3"), Series::kE3);
  EXPECT_FALSE(SeriesNamed("e24"));
  EXPECT_FALSE(SeriesNamed("E25"));
}

}  // namespace
