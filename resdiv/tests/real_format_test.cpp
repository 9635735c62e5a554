/*
 * Checks how extended-precision numbers become decimal text, first as whole strings from
 * RealToText, then in the steps tested separately: BinaryExponent, DecimalScale and RoundedDigits.
 * Most tests walk a table of inputs and expected results, and a mismatch is reported with the
 * input's raw bits while the remaining rows still run. Inputs are built from integers, quotients,
 * powers of two and single-precision literals, because the last bits of a value can decide a
 * printed digit. The floating-point flags are state shared by the whole thread, so the test of
 * them clears them before its first conversion.
 */
#include "textio/real_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "textio/powers.h"

namespace {

// 2^n, exact, for 0 <= n.
Extended Pow2(int n) {
  Extended p = Extended(1);
  // Doubling changes only the exponent, so no step rounds; n = 0 skips the loop and gives 1.
  for (int i = 0; i < n; ++i) p = p * Extended(2);
  return p;
}

// Shows sign and exponent, then the 64-bit significand, so 1 reads 3fff:8000000000000000. It
// copies bytes instead of formatting the number, which keeps failure messages independent of the
// conversion under test. The layout assumed is the little-endian 80-bit one: significand in bytes
// 0 to 7, sign and exponent in bytes 8 and 9; padding after them is ignored.
std::string Hex(Extended x) {
  unsigned char bytes[sizeof(Extended)];
  std::memcpy(bytes, &x, sizeof bytes);
  char buf[32];
  uint64_t significand;
  std::memcpy(&significand, bytes, sizeof significand);
  std::snprintf(buf, sizeof buf, "%04x:%016llx", (bytes[8] | bytes[9] << 8),
                static_cast<unsigned long long>(significand));
  return buf;
}

// The characters are copied into a string while the temporary result of RealToText still exists,
// so callers never hold a view of it.
std::string Text(Extended x, int width, int decimals) {
  return std::string(RealToText(x, width, decimals).view());
}

const Extended kInf = std::numeric_limits<Extended>::infinity();
const Extended kNaN = std::numeric_limits<Extended>::quiet_NaN();

// Each text must be rounded from the number's own digits, not from a longer text already rounded.
// 4.9995f is stored slightly below 4.9995, so three decimals give 4.999 although six give
// 4.999500; rounding that text again would give 5.000.
TEST(RealFormat, FormatsInUse) {
  struct Case {
    const char* name;
    Extended x;
    const char* expected[4];  // 3:2, 2:3, 4:6, 3:1
  };
  const Case cases[] = {
      {"0", Extended(0), {"0.00", "0.000", "0.000000", "0.0"}},
      {"-0", -Extended(0), {"-0.00", "-0.000", "-0.000000", "-0.0"}},
      {"5", Extended(5), {"5.00", "5.000", "5.000000", "5.0"}},
      {"4.9995f", Extended(4.9995f), {"5.00", "4.999", "4.999500", "5.0"}},
      {"12.3456f", Extended(12.3456f), {"12.35", "12.346", "12.345600", "12.3"}},
      {"-0.0004f", Extended(-0.0004f), {"-0.00", "-0.000", "-0.000400", "-0.0"}},
      {"1234.5678f", Extended(1234.5678f), {"1234.57", "1234.568", "1234.567749", "1234.6"}},
      // Halves round up on the decimal digits, not on the binary value.
      {"0.125", Extended(1) / Extended(8), {"0.13", "0.125", "0.125000", "0.1"}},
      {"0.0625", Extended(1) / Extended(16), {"0.06", "0.063", "0.062500", "0.1"}},
      {"1.25", Extended(5) / Extended(4), {"1.25", "1.250", "1.250000", "1.3"}},
      // A carry out of the first digit adds an integer digit.
      {"9.9996f", Extended(9.9996f), {"10.00", "10.000", "9.999600", "10.0"}},
      {"99.995f", Extended(99.995f), {"100.00", "99.995", "99.995003", "100.0"}},
      {"100.0625", Extended(1601) / Extended(16), {"100.06", "100.063", "100.062500", "100.1"}},
      {"0.1f", Extended(0.1f), {"0.10", "0.100", "0.100000", "0.1"}},
      // Its 18-digit string is already 0.12500000000000000.
      {"0.125-2^-66", Extended(1) / Extended(8) - Extended(1) / Pow2(66),
       {"0.13", "0.125", "0.125000", "0.1"}},
      // 18 significant digits, then zeros.
      {"1e20f", Extended(1e20f),
       {"100000002004087734300.00", "100000002004087734300.000", "100000002004087734300.000000",
        "100000002004087734300.0"}},
      {"1e36f", Extended(1e36f),
       {"999999961690316245000000000000000000.00", "999999961690316245000000000000000000.000",
        "999999961690316245000000000000000000.000000", "999999961690316245000000000000000000.0"}},
      // From 2^120 up: the exponent form, two significant digits at these widths.
      {"2^120", Pow2(120), {" 1.3E+0036", " 1.3E+0036", " 1.3E+0036", " 1.3E+0036"}},
      {"1e37f", Extended(1e37f), {" 1.0E+0037", " 1.0E+0037", " 1.0E+0037", " 1.0E+0037"}},
      {"-3e38f", Extended(-3e38f), {"-3.0E+0038", "-3.0E+0038", "-3.0E+0038", "-3.0E+0038"}},
  };
  // Width and decimals, in the order of the expected columns: index f selects both, so a format
  // added or moved here needs the same change in every row.
  const int formats[4][2] = {{3, 2}, {2, 3}, {4, 6}, {3, 1}};
  for (const Case& c : cases) {
    for (int f = 0; f < 4; ++f) {
      EXPECT_EQ(Text(c.x, formats[f][0], formats[f][1]), c.expected[f])
          << c.name << " (" << Hex(c.x) << ") " << formats[f][0] << ":" << formats[f][1];
    }
  }
}

// Width is a minimum: +Inf takes four places at width 3. NaN prints without a sign and ignores the
// decimals, while infinity shows its sign either way.
TEST(RealFormat, OtherValuesAndWidths) {
  struct Case {
    const char* name;
    Extended x;
    int width;
    int decimals;
    const char* expected;
  };
  // Two progress rows are exact ties: 18300 / 14640 is 1.25 and prints 1.3, 54900 / 14640 is 3.75
  // and prints 3.8. The last index gives 99.993..., which one decimal rounds to 100.0. In the
  // exponent form, width 12 leaves 12 - 8 = 4 digits, and width 30 reaches the cap of 18 and pads
  // with blanks.
  const Case cases[] = {
      // Progress quotients, index out of 14640 candidates.
      {"progress 0", Extended(0 * 100) / Extended(14640), 3, 1, "0.0"},
      {"progress 183", Extended(183 * 100) / Extended(14640), 3, 1, "1.3"},
      {"progress 549", Extended(549 * 100) / Extended(14640), 3, 1, "3.8"},
      {"progress 14639", Extended(14639 * 100) / Extended(14640), 3, 1, "100.0"},
      // A current: 4.999999888241291046142578125.
      {"0.005f*1000", Extended(0.005f) * Extended(1000), 4, 6, "5.000000"},
      {"NaN", kNaN, 4, 0, " Nan"},
      {"-NaN", -kNaN, 4, 2, " Nan"},
      {"-NaN width 0", -kNaN, 0, 2, "Nan"},
      {"+inf", kInf, 3, 2, "+Inf"},
      {"-inf", -kInf, 5, 2, " -Inf"},
      {"padded", Extended(5), 10, 2, "      5.00"},
      {"no decimals, no point", Extended(7) / Extended(2), 0, 0, "4"},
      {"-2.5, no decimals", -Extended(5) / Extended(2), 0, 0, "-3"},
      // Wider exponent forms: n = w - 8 digits, at most 18.
      {"2^120 w12", Pow2(120), 12, 0, " 1.329E+0036"},
      {"2^120 w30", Pow2(120), 30, 0, "     1.32922799578491587E+0036"},
      {"max", std::numeric_limits<Extended>::max(), 17, 0, " 1.18973149E+4932"},
      // s >= 10: the head takes the first place, the rounded last digit of D is dropped.
      {"1.06e37", Extended(1.06e37f), 10, 0, " 1.0E+0037"},
      // Just below 2^120 the fixed form still holds: 37 integer digits.
      {"2^120-2^56", Pow2(120) - Pow2(56), 0, 0, "1329227995784915873000000000000000000"},
      {"denormal", std::numeric_limits<Extended>::denorm_min(), 3, 2, "0.00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text(c.x, c.width, c.decimals), c.expected)
        << c.name << " (" << Hex(c.x) << ") " << c.width << ":" << c.decimals;
  }
}

TEST(RealFormat, LengthBounds) {
  // Widths above 255 pad to 255 here; the channel adds the rest.
  EXPECT_EQ(Text(Extended(5), 300, 2), std::string(251, ' ') + "5.00");
  // Exactly at the limit: 251 blanks and the four characters of 5.00 make 255, the same text as
  // for width 300.
  EXPECT_EQ(Text(Extended(5), 255, 2), std::string(251, ' ') + "5.00");
  EXPECT_EQ(Text(kNaN, 1000, 0), std::string(252, ' ') + "Nan");
  // The longest text: sign, 37 integer digits, point, 216 decimals.
  const Extended longest = -(Pow2(120) - Pow2(56));
  // 1 + 37 + 1 + 216 is 255, so 216 decimals just fit and larger requests must be cut to that
  // count. The text already fills the limit, so width 300 adds no blanks.
  for (const int decimals : {216, 217, 100000}) {
    const std::string t = Text(longest, 300, decimals);
    // Stops the test on a wrong length, since substr(38) below throws when the text is shorter
    // than that.
    ASSERT_EQ(t.size(), 255u) << decimals;
    EXPECT_EQ(t.substr(0, 20), "-1329227995784915873") << decimals;
    // The sign is at index 0 and the integer digits at 1 to 37, which puts the point at 38.
    EXPECT_EQ(t.substr(38), "." + std::string(216, '0')) << decimals;
  }
}

TEST(RealFormat, NoFloatingPointFlags) {
  // Discards flags left by earlier arithmetic, which the first check would otherwise blame on
  // RealToText. The values below are built after this call, so building them must raise no flag
  // either; Pow2(120) qualifies because it is exact.
  TakeFloatFlags();
  const Extended values[] = {kNaN,
                             -kNaN,
                             kInf,
                             -kInf,
                             std::numeric_limits<Extended>::max(),
                             -std::numeric_limits<Extended>::max(),
                             std::numeric_limits<Extended>::denorm_min(),
                             std::numeric_limits<Extended>::min(),
                             Pow2(120),
                             Extended(0)};
  for (const Extended x : values) {
    for (const int width : {0, 3, 255}) {
      for (const int decimals : {0, 2, 216}) {
        // The text is dropped; only the flags it leaves behind matter here.
        RealToText(x, width, decimals);
        EXPECT_EQ(TakeFloatFlags(), 0u) << Hex(x) << " " << width << ":" << decimals;
      }
    }
  }
}

// The exponent that DecimalScale starts from, at powers of two, next to
// them, and at the ends of the format (denormals included).
TEST(RealFormat, BinaryExponentOfEitherBackend) {
  struct Case {
    Extended x;
    int exponent;
  };
  // The third row is 16 - 2^-60, the largest extended number below 16: its exponent must stay 3,
  // where any rounding up would give 4. The sign is ignored, as -1000 gives 9 from 512 <= 1000 <
  // 1024. The smallest denormal gives the position of its leading bit, -16382 - 63 = -16445.
  const Case cases[] = {
      {Extended(1), 0},
      {Extended(10), 3},
      {Pow2(4) - Pow2(4) / Pow2(64), 3},
      {Pow2(4), 4},
      {Extended(-1000), 9},
      {Pow2(120), 120},
      {std::numeric_limits<Extended>::max(), 16383},
      {std::numeric_limits<Extended>::min(), -16382},
      {std::numeric_limits<Extended>::denorm_min(), -16445},
  };
  for (const Case& c : cases) EXPECT_EQ(BinaryExponent(c.x), c.exponent) << Hex(c.x);
}

// The scaled magnitude may be 10 or more: 1000 stops at 10 with exponent 2. 16000 divided by 1000
// leaves 16, not yet below 16, so a second pass divides by 10 and the exponent becomes 3 + 1 = 4.
TEST(RealFormat, DecimalScale) {
  struct Case {
    Extended a;
    int exponent;
    Extended scaled;
  };
  const Case cases[] = {
      {Extended(10), 0, Extended(10)},          // b = 3: already below 16
      {Extended(16), 1, Extended(16) / Extended(10)},
      {Extended(1000), 2, Extended(10)},        // b = 9, k = 2
      {Extended(16000), 4, Extended(16000) / Extended(1000) / Extended(10)},  // two passes
      {Pow2(120), 36, Pow2(120) / smallPowers[4] / middlePowers[1]},
  };
  for (const Case& c : cases) {
    const ScaledMagnitude sm = DecimalScale(c.a);
    EXPECT_EQ(sm.exponent, c.exponent) << Hex(c.a);
    // Equality is exact, so the expected values repeat the divisions one by one; a single division
    // by the combined power could round differently in the last bit.
    EXPECT_TRUE(sm.scaled == c.scaled) << Hex(c.a) << " -> " << Hex(sm.scaled);
  }
}

// The digits start at the units place, and head stands for a 1 in the tens place before them:
// 9.9996 to three digits is 10.00, so head is set and the digits are 000. Rounding happens twice,
// to 18 digits with ties to even, then to n digits with halves up. That is why 0.125-2^-66 gives
// 013: the first rounding has already made it 0.125.
TEST(RealFormat, RoundedDigits) {
  struct Case {
    const char* name;
    Extended s;
    int n;
    bool head;
    const char* digits;
  };
  const Case cases[] = {
      {"0", Extended(0), 1, false, "0"},
      // Ties to even at the 18th digit: 10^17 / 2^18 = 381469726562.5.
      {"2^-18", Extended(1) / Pow2(18), 18, false, "000000381469726562"},
      {"3*2^-18", Extended(3) / Pow2(18), 18, false, "000001144409179688"},
      {"0.125 half up", Extended(1) / Extended(8), 3, false, "013"},
      {"0.125-2^-66", Extended(1) / Extended(8) - Extended(1) / Pow2(66), 3, false, "013"},
      {"carry out", Extended(9.9996f), 3, true, "000"},
      {"9.5", Extended(19) / Extended(2), 1, true, "0"},
      {"s >= 10", Extended(15), 20, true, "50000000000000000000"},
      {"carry inside", Extended(1995) / Extended(1000), 3, false, "200"},
  };
  for (const Case& c : cases) {
    const DigitString ds = RoundedDigits(c.s, c.n);
    EXPECT_EQ(ds.head, c.head) << c.name;
    // The length is n even when head is set, so the leading 1 is not counted; past 18 digits the
    // string is filled with zeros, as the row with n = 20 shows.
    EXPECT_EQ(ds.length, c.n) << c.name;
    // Built from pointer and length, so the comparison does not rely on a terminating zero after
    // the digits.
    EXPECT_EQ(std::string(ds.digits, static_cast<size_t>(ds.length)), c.digits)
        << c.name << " (" << Hex(c.s) << ")";
  }
}

}  // namespace
