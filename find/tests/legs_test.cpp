// Leg classes: exact equality of values, the legs a class keeps, the order.
#include "legs.h"

#include "design.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

std::vector<Decimal> Ohms(std::initializer_list<int64_t> values) {
  std::vector<Decimal> d;
  for (int64_t v : values) d.push_back({v, 0});
  return d;
}

size_t ClassOf(const LegClasses& c, double ohms) {
  for (size_t i = 0; i < c.size(); ++i)
    if (std::fabs(c.ohms[i] - ohms) <= ohms * 1e-12) return i;
  return c.size();
}

TEST(LegClasses, EqualValuesAreOneClassWithTheFewestAndCoolestLegs) {
  LegsBuilt b = BuildLegClasses(Ohms({2000, 200, 750, 240, 1000, 200}), 2);
  ASSERT_EQ(b.error, "");
  const LegClasses& c = b.classes;
  EXPECT_EQ(c.parts.size(), 5u);  // the duplicate 200 is one part value
  // 2000||200 and 750||240 are both 2000/11 ohms: one class, the leg whose
  // smaller part is larger (240) is the cooler one.
  size_t k = ClassOf(c, 2000.0 / 11);
  ASSERT_LT(k, c.size());
  EXPECT_EQ(c.Single(k).kind, LegKind::kNone);
  EXPECT_EQ(c.Name(c.Pair(k)), "750R||240R");
  EXPECT_EQ(std::count_if(c.ohms.begin(), c.ohms.end(), [](double o) { return std::fabs(o - 2000.0 / 11) < 1e-6; }), 1);
  // 1000+1000 and the single 2000: the single is kept as the fewest parts,
  // and the pair as the alternative when the single runs too hot.
  size_t two = ClassOf(c, 2000);
  EXPECT_EQ(c.Name(c.Single(two)), "2k");
  EXPECT_EQ(c.Name(c.Pair(two)), "1k+1k");
  EXPECT_EQ(c.MinParts(two), 1);
  // 200+200 = 400 has no single part.
  EXPECT_EQ(c.MinParts(ClassOf(c, 400)), 2);
}

// With one 750 in the drawer, 750 / (750||240) cannot be built, but the same
// lower value as 2000||200 can: a class keeps the legs a short stock needs.
TEST(LegClasses, AShortStockKeepsTheNextLegsOfAClass) {
  LegsBuilt b = BuildStockLegClasses({{{2000, 0}, 1}, {{200, 0}, 2}, {{750, 0}, 1}, {{240, 0}, 1}}, 2);
  ASSERT_EQ(b.error, "");
  const LegClasses& c = b.classes;
  size_t k = ClassOf(c, 2000.0 / 11);
  ASSERT_LT(k, c.size());
  EXPECT_EQ(c.Name(c.Pair(k)), "750R||240R");
  ASSERT_EQ(c.MorePairs(k).size(), 1u);
  EXPECT_EQ(c.Name(c.MorePairs(k)[0]), "2k||200R");
  Design d;
  d.source = 12;
  d.vout = 12 * (2000.0 / 11) / (750 + 2000.0 / 11);  // 2.341 V
  std::optional<Accepted> a = Evaluate(d, c, ClassOf(c, 750), k);
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(c.Name(a->upper) + " / " + c.Name(a->lower), "750R / 2k||200R");
  // 200+200 needs the two 200s; 240+240 would need a second 240.
  EXPECT_LT(ClassOf(c, 400), c.size());
  EXPECT_EQ(ClassOf(c, 480), c.size());
  // Without a number, every value may be used as often as a divider needs.
  EXPECT_TRUE(BuildLegClasses(Ohms({2000, 200, 750, 240}), 2).classes.MorePairs(k).empty());
}

TEST(LegClasses, StrictlyAscendingAndCounted) {
  LegsBuilt one = BuildLegClasses(Ohms({10, 22, 47}), 1);
  EXPECT_EQ(one.classes.ohms, (std::vector<double>{10, 22, 47}));
  // Three values: 3 singles, 6 series and 6 parallel legs, all distinct but
  // 10+10 = 20 (no part of 20) and nothing else coinciding.
  LegsBuilt two = BuildLegClasses(Ohms({10, 22, 47}), 2);
  EXPECT_EQ(two.classes.size(), 15u);
  EXPECT_TRUE(std::is_sorted(two.classes.ohms.begin(), two.classes.ohms.end(), std::less_equal<double>()) &&
              std::adjacent_find(two.classes.ohms.begin(), two.classes.ohms.end()) == two.classes.ohms.end());
}

TEST(LegClasses, TooManyDigitsIsAnError) {
  LegsBuilt b = BuildLegClasses({{1, -3}, {1, 10}}, 1);
  EXPECT_EQ(b.error, "the resistances span too many digits (0R001 to 10G): at most 12 from the smallest step to the largest value");
  EXPECT_EQ(BuildLegClasses({{1, -2}, {1, 9}}, 2).error, "");
}

}  // namespace
