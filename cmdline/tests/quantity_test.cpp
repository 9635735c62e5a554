// Resistances, quantities, percentages and ranges as the command line and
// stock files write them.
#include "quantity.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace {

// A Decimal is written as {digits, power of ten}, so 4k7 is {47, 2}: 47 × 10^2 = 4700 ohms.
// Integers allow an exact comparison, which 0R22 as a double would not.
TEST(ParseResistance, BothNotations) {
  struct Case {
    const char* text;
    Decimal value;
  };
  // Trailing zeros move into the exponent, so spellings of one value give equal pairs: "10e3" is
  // {1, 4}, not {10, 3}, and "1M0" is {1, 6}. The multiplier may stand in place of the point, end
  // the number or, as in "R47", begin it.
  const Case cases[] = {
      {"4k7", {47, 2}},    {"0R22", {22, -2}}, {"1M0", {1, 6}},   {"2.2k", {22, 2}},  {"10e3", {1, 4}},
      {"R47", {47, -2}},   {"220R", {22, 1}},  {"47", {47, 0}},   {"4K7", {47, 2}},   {"1.5M", {15, 5}},
      {"10", {1, 1}},      {"0.1", {1, -1}},   {"1G", {1, 9}},    {"2k", {2, 3}},     {"1e-2", {1, -2}},
  };
  for (const Case& c : cases) {
    Parsed<Decimal> p = ParseResistance(c.text);
    // This has to be an ASSERT, because the next line dereferences the value, which a refused text
    // does not have.
    ASSERT_TRUE(p) << c.text << ": " << p.reason;
    EXPECT_EQ(*p.value, c.value) << c.text;
  }
}

TEST(ParseResistance, RefusedWithAReason) {
  struct Case {
    const char* text;
    const char* reason;
  };
  // An "unexpected" reason quotes everything from the first character that could not be read:
  // "4,7k" stops at the comma and reports ',7k'. R counts as a multiplier like k, so "4k7R" has
  // two. A value outside 1e-300 to 1e300 is refused, not rounded to zero or infinity.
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
      {"+1k", "a resistance takes no sign"},
      {"-0R1", "a resistance must be above 0, not negative"},
      {"1e-999", "too small: below 1e-300"},
      {"1e12345", "too large: beyond 1e300"},  // five exponent digits are out of range, not "no digits"
      {"4k7R", "two multipliers"},
      {"1m", "unexpected 'm'"},  // milli is no resistance multiplier
      {"4,7k", "unexpected ',7k'"},
      {"4k7 ", "unexpected ' '"},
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
    // Whether a negative value is allowed: "-40" is taken as Celsius with true and refused with
    // false.
    bool sign;
    std::optional<double> value;
  };
  // The prefix and the unit letter are both optional, but a unit other than the one asked for is
  // refused, as with "5uV" for amperes. An empty value marks a refusal. The last row spells micro
  // as the two UTF-8 bytes of the micro sign.
  const Case cases[] = {
      {"5u", 'A', false, 5e-6},     {"5uA", 'A', false, 5e-6},  {"3.3V", 'V', false, 3.3},
      {"125mW", 'W', false, 0.125}, {"500m", 'V', false, 0.5},  {"-40", 'C', true, -40.0},
      {"-40", 'C', false, {}},      {"5uV", 'A', false, {}},    {"V", 'V', false, {}},
      {"1.", 'V', false, {}},       {"2n", 'A', false, 2e-9},   {"5\xC2\xB5", 'A', false, 5e-6},
  };
  for (const Case& c : cases) {
    Parsed<double> p = ParseQuantity(c.text, c.unit, c.sign);
    // The comparison has no tolerance, so the parser must give the very double that the literal in
    // the table stands for.
    EXPECT_EQ(p.value, c.value) << c.text;
  }
}

// What is wrong with a value as given: a sign, a case, a doubled unit.
TEST(ParseQuantity, RefusedWithAReason) {
  struct Case {
    const char* text;
    char unit;
    bool sign;
    const char* reason;
  };
  // One prefix and one unit letter are read, and the rest is reported: "1mAA" leaves 'A' and
  // "1mAmp" leaves 'mp'. "1e-320" still fits a double, as a subnormal, but falls under the 1e-300
  // limit like "1e-999", which would become zero.
  const Case cases[] = {
      {"-1m", 'A', false, "must not be negative"},
      {"+1m", 'A', false, "takes no sign"},
      {"1mAA", 'A', false, "unexpected 'A'"},
      {"1mAmp", 'A', false, "unexpected 'mp'"},
      {"1ma", 'A', false, "unexpected 'a'"},
      {"3.3v", 'V', true, "unexpected 'v'"},
      {"--3", 'V', true, "not a number"},
      {"", 'V', true, "not a number"},
      {"1e999V", 'V', true, "too large: beyond 1e300"},
      {"1e-999", 'V', true, "too small: below 1e-300"},
      {"1e-320", 'V', true, "too small: below 1e-300"},
  };
  for (const Case& c : cases) {
    Parsed<double> p = ParseQuantity(c.text, c.unit, c.sign);
    EXPECT_FALSE(p) << c.text;
    EXPECT_EQ(p.reason, c.reason) << c.text;
  }
}

TEST(ParsePercentAndPpm, RefusedWithAReason) {
  struct Case {
    const char* text;
    const char* percent;
    const char* ppm;
  };
  // Each text goes through both parsers, and both must refuse it. A missing unit is reported
  // before any other fault, so "-50ppm" as a percentage is told about '%' and not about its sign.
  // Once the ending is found, what stands before it is judged: "50ppmppm" loses one "ppm" and the
  // other is unexpected.
  const Case cases[] = {
      {"-1%", "must not be negative", "a temperature coefficient needs its unit 'ppm'"},
      {"+1%", "takes no sign", "a temperature coefficient needs its unit 'ppm'"},
      {"1%%", "unexpected '%'", "a temperature coefficient needs its unit 'ppm'"},
      {"%", "not a number", "a temperature coefficient needs its unit 'ppm'"},
      {"1.%", "expected digits on both sides of '.'", "a temperature coefficient needs its unit 'ppm'"},
      {"-50ppm", "a percentage needs its '%' sign", "must not be negative"},
      {"50PPM", "a percentage needs its '%' sign", "a temperature coefficient needs its unit 'ppm'"},
      {"50 ppm", "a percentage needs its '%' sign", "unexpected ' '"},
      {"50ppmppm", "a percentage needs its '%' sign", "unexpected 'ppm'"},
      {"ppm", "a percentage needs its '%' sign", "not a number"},
  };
  for (const Case& c : cases) {
    Parsed<double> percent = ParsePercent(c.text);
    EXPECT_FALSE(percent) << c.text;
    EXPECT_EQ(percent.reason, c.percent) << c.text;
    Parsed<double> ppm = ParsePpm(c.text);
    EXPECT_FALSE(ppm) << c.text;
    EXPECT_EQ(ppm.reason, c.ppm) << c.text;
  }
}

TEST(ParseCelsius, NotBelowAbsoluteZero) {
  // The limit itself is allowed; a hundredth of a degree below it is refused.
  EXPECT_EQ(ParseCelsius("-273.15").value, -273.15);
  EXPECT_EQ(ParseCelsius("85C").value, 85.0);
  EXPECT_EQ(ParseCelsius("-273.16").reason, "below absolute zero, -273.15 C");
  EXPECT_EQ(ParseCelsius("-1000").reason, "below absolute zero, -273.15 C");
  EXPECT_EQ(ParseCelsius("25c").reason, "unexpected 'c'");
}

TEST(ParseCount, DigitsOnly) {
  struct Case {
    const char* text;
    std::optional<long long> value;
  };
  // Both bounds are included: 0 and 100 pass, 101 does not. Leading zeros do not mean octal, so
  // "007" is 7. The long row of nines doesn't fit a long long and must be refused, not wrapped
  // into the range.
  const Case cases[] = {
      {"0", 0},       {"5", 5},     {"100", 100}, {"007", 7},     {"101", {}},  {"+1", {}},
      {"-1", {}},     {"1.0", {}},  {"1e2", {}},  {" 5", {}},     {"5 ", {}},   {"", {}},
      {"x", {}},      {"0x10", {}}, {"5k", {}},   {"99999999999999999999", {}},
  };
  for (const Case& c : cases) {
    Parsed<long long> p = ParseCount(c.text, 0, 100);
    EXPECT_EQ(p.value, c.value) << c.text;
    if (!c.value) {
      // Every refusal gives the same message, made from the bounds passed in, whether the text was
      // malformed or out of range.
      EXPECT_EQ(p.reason, "expected a whole number from 0 to 100") << c.text;
    }
  }
}

TEST(ParsePercentAndPpm, TheSignIsRequired) {
  // Percentages come back as fractions, so 1% is 0.01. Zero is allowed, 100% is not.
  EXPECT_EQ(ParsePercent("1%").value, 0.01);
  EXPECT_EQ(ParsePercent("0.5%").value, 0.005);
  EXPECT_EQ(ParsePercent("0%").value, 0.0);
  Parsed<double> bare = ParsePercent("1");
  EXPECT_FALSE(bare);
  EXPECT_EQ(bare.reason, "a percentage needs its '%' sign");
  EXPECT_FALSE(ParsePercent("100%"));
  EXPECT_FALSE(ParsePercent("%"));
  EXPECT_FALSE(ParsePercent("-1%"));
  // One ppm is 1e-6, so 50ppm gives 50e-6; "/K" may follow and changes nothing in the scale.
  EXPECT_EQ(ParsePpm("50ppm").value, 50e-6);
  EXPECT_EQ(ParsePpm("25ppm/K").value, 25e-6);
  EXPECT_FALSE(ParsePpm("50"));
}

TEST(ParseRange, OpenEnds) {
  // ParseRange leaves the reading of each end to the function it is given, here ParseOhms, so the
  // ends follow the rules for resistances: "10k" becomes 1e4.
  Parsed<QuantityRange> both = ParseRange("10k..1M", ParseOhms);
  ASSERT_TRUE(both);
  EXPECT_EQ(both.value->min, 1e4);
  EXPECT_EQ(both.value->max, 1e6);
  Parsed<QuantityRange> upTo = ParseRange("..10k", ParseOhms);
  ASSERT_TRUE(upTo);
  // An open end is left empty rather than set to 0, so a caller has to check an end before using
  // it.
  EXPECT_FALSE(upTo.value->min);
  EXPECT_EQ(upTo.value->max, 1e4);
  EXPECT_FALSE(ParseRange("..", ParseOhms));
  EXPECT_FALSE(ParseRange("10k", ParseOhms));
  EXPECT_EQ(ParseRange("1M..10k", ParseOhms).reason, "MIN is above MAX");
  // The split is at the first "..", which leaves "2..3" as MAX for the end's own parser to refuse.
  EXPECT_EQ(ParseRange("1..2..3", ParseOhms).reason, "MAX '2..3': expected digits on both sides of '.'");
}

// Each refusal names the end at fault, or says how a range is written.
TEST(ParseRange, RefusedWithAReason) {
  struct Case {
    const char* text;
    const char* reason;
  };
  // The longer hint appears only when the whole text is one valid value: "10k" gets it, while
  // "10k-1M" and "10k.1M" do not parse as a resistance and get the short form. In "10k...1M" the
  // first two dots split the range, so the third one belongs to MAX.
  const Case cases[] = {
      {"-10..10", "MIN '-10': a resistance must be above 0, not negative"},
      {"10..-10", "MAX '-10': a resistance must be above 0, not negative"},
      {"10k...1M", "MAX '.1M': expected digits on both sides of '.'"},
      {"10k.1M", "expected a range MIN..MAX"},
      {"10k", "expected a range MIN..MAX, not one value: '10k..' for at least 10k, '..10k' for at most"},
      {"10k-1M", "expected a range MIN..MAX"},
      {"", "expected a range MIN..MAX"},
      {"..", "a range needs at least one end"},
      {"1M..10k", "MIN is above MAX"},
      {"1..1e999", "MAX '1e999': too large: beyond 1e300"},
  };
  for (const Case& c : cases) {
    Parsed<QuantityRange> r = ParseRange(c.text, ParseOhms);
    EXPECT_FALSE(r) << c.text;
    EXPECT_EQ(r.reason, c.reason) << c.text;
  }
  // Binds the unit and the sign rule, since ParseRange calls its parser with the text alone.
  auto amperes = [](std::string_view t) { return ParseQuantity(t, 'A', false); };
  EXPECT_EQ(ParseRange("100uA", amperes).reason,
            "expected a range MIN..MAX, not one value: '100uA..' for at least 100uA, '..100uA' for at most");
  EXPECT_EQ(ParseRange("-1m..1m", amperes).reason, "MIN '-1m': must not be negative");
  EXPECT_EQ(ParseRange("5u..20u", amperes).value->max, 20e-6);
}

TEST(RkmText, ExactCodes) {
  struct Case {
    Decimal value;
    const char* text;
  };
  // The letter takes the place of the point: {102, 1} is 1020 ohms, hence "1k02", and {976, 4} is
  // 9.76 million, hence "9M76". Below 1 ohm a zero leads, as in "0R22". The digits need not be in
  // shortest form: {10, 3} still gives "10k".
  const Case cases[] = {{{47, 2}, "4k7"},  {{3, 4}, "30k"},     {{22, 1}, "220R"},  {{22, -2}, "0R22"},
                        {{1, 6}, "1M"},    {{102, 1}, "1k02"},  {{47, -3}, "0R047"}, {{1, 0}, "1R"},
                        {{976, 4}, "9M76"}, {{15, 9}, "15G"}, {{10, 3}, "10k"}};
  for (const Case& c : cases) EXPECT_EQ(RkmText(c.value), c.text);
}

}  // namespace
