// Resistances, quantities, percentages and ranges as the command line and
// stock files write them.
#include "quantity.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseResistance, BothNotations) {
  struct Case {
    const char* text;
    Decimal value;
  };
  const Case cases[] = {
      {"4k7", {47, 2}},    {"0R22", {22, -2}}, {"1M0", {1, 6}},   {"2.2k", {22, 2}},  {"10e3", {1, 4}},
      {"R47", {47, -2}},   {"220R", {22, 1}},  {"47", {47, 0}},   {"4K7", {47, 2}},   {"1.5M", {15, 5}},
      {"10", {1, 1}},      {"0.1", {1, -1}},   {"1G", {1, 9}},    {"2k", {2, 3}},     {"1e-2", {1, -2}},
  };
  for (const Case& c : cases) {
    Parsed<Decimal> p = ParseResistance(c.text);
    ASSERT_TRUE(p) << c.text << ": " << p.reason;
    EXPECT_EQ(*p.value, c.value) << c.text;
  }
}

TEST(ParseResistance, RefusedWithAReason) {
  struct Case {
    const char* text;
    const char* reason;
  };
  const Case cases[] = {
      {"4k7k", "two multipliers"},
      {"k", "no digits"},
      {"1..2", "expected digits on both sides of '.'"},
      {"", "no digits"},
      {"0", "a resistance must be above 0"},
      {"-1", "a resistance must be above 0, not negative"},
      {"4.7k7", "digits after the multiplier of a number with a point or exponent"},
      {"1e", "expected the exponent's digits"},
      {".5", "expected digits on both sides of '.'"},
      {"10 k", "unexpected ' k'"},
      {"4k7x", "unexpected 'x'"},
      {"1e999", "too large: beyond 1e300"},
      {"1234567890123456789", "too many digits"},
  };
  for (const Case& c : cases) {
    Parsed<Decimal> p = ParseResistance(c.text);
    EXPECT_FALSE(p) << c.text;
    EXPECT_EQ(p.reason, c.reason) << c.text;
  }
}

TEST(ParseQuantity, PrefixesAndUnits) {
  struct Case {
    const char* text;
    char unit;
    bool sign;
    std::optional<double> value;
  };
  const Case cases[] = {
      {"5u", 'A', false, 5e-6},     {"5uA", 'A', false, 5e-6},  {"3.3V", 'V', false, 3.3},
      {"125mW", 'W', false, 0.125}, {"500m", 'V', false, 0.5},  {"-40", 'C', true, -40.0},
      {"-40", 'C', false, {}},      {"5uV", 'A', false, {}},    {"V", 'V', false, {}},
      {"1.", 'V', false, {}},       {"2n", 'A', false, 2e-9},   {"5\xC2\xB5", 'A', false, 5e-6},
  };
  for (const Case& c : cases) {
    Parsed<double> p = ParseQuantity(c.text, c.unit, c.sign);
    EXPECT_EQ(p.value, c.value) << c.text;
  }
}

TEST(ParsePercentAndPpm, TheSignIsRequired) {
  EXPECT_EQ(ParsePercent("1%").value, 0.01);
  EXPECT_EQ(ParsePercent("0.5%").value, 0.005);
  EXPECT_EQ(ParsePercent("0%").value, 0.0);
  Parsed<double> bare = ParsePercent("1");
  EXPECT_FALSE(bare);
  EXPECT_EQ(bare.reason, "a percentage needs its '%' sign");
  EXPECT_FALSE(ParsePercent("100%"));
  EXPECT_FALSE(ParsePercent("%"));
  EXPECT_FALSE(ParsePercent("-1%"));
  EXPECT_EQ(ParsePpm("50ppm").value, 50e-6);
  EXPECT_EQ(ParsePpm("25ppm/K").value, 25e-6);
  EXPECT_FALSE(ParsePpm("50"));
}

TEST(ParseRange, OpenEnds) {
  Parsed<Range> both = ParseRange("10k..1M", ParseOhms);
  ASSERT_TRUE(both);
  EXPECT_EQ(both.value->min, 1e4);
  EXPECT_EQ(both.value->max, 1e6);
  Parsed<Range> upTo = ParseRange("..10k", ParseOhms);
  ASSERT_TRUE(upTo);
  EXPECT_FALSE(upTo.value->min);
  EXPECT_EQ(upTo.value->max, 1e4);
  EXPECT_FALSE(ParseRange("..", ParseOhms));
  EXPECT_FALSE(ParseRange("10k", ParseOhms));
  EXPECT_EQ(ParseRange("1M..10k", ParseOhms).reason, "MIN is above MAX");
  EXPECT_EQ(ParseRange("1..2..3", ParseOhms).reason, "MAX '2..3': expected digits on both sides of '.'");
}

TEST(RkmText, ExactCodes) {
  struct Case {
    Decimal value;
    const char* text;
  };
  const Case cases[] = {{{47, 2}, "4k7"},  {{3, 4}, "30k"},     {{22, 1}, "220R"},  {{22, -2}, "0R22"},
                        {{1, 6}, "1M"},    {{102, 1}, "1k02"},  {{47, -3}, "0R047"}, {{1, 0}, "1R"},
                        {{976, 4}, "9M76"}, {{15, 9}, "15G"}, {{10, 3}, "10k"}};
  for (const Case& c : cases) EXPECT_EQ(RkmText(c.value), c.text);
}

}  // namespace
