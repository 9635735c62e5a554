// The page's stand-in for the floating-point std::to_chars, against the real
// one of the native library: random bit patterns, decimals and powers of two
// (where the gap below a value is half the gap above).
#include "charconv_compat.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

// The returned end pointer bounds the text, since to_chars writes no terminating null; 400 bytes
// hold even the 309 digits of the largest double.
std::string Native(double v) {
  char text[400];
  return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

std::string NativeFixed(double v, int precision) {
  char text[400];
  return std::string(text, std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, precision).ptr);
}

// ShortestText returns nullptr when the text does not fit, which is no valid end for the string,
// so the buffer must stay large enough.
std::string Shortest(double v) {
  char text[400];
  return std::string(text, charconv_compat::ShortestText(v, text, text + sizeof text));
}

std::string Fixed(double v, int precision) {
  char text[400];
  return std::string(text, charconv_compat::FixedText(v, precision, text, text + sizeof text));
}

TEST(CharconvCompat, Examples) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    const char* text;
  } const cases[] = {
      {0.1, "0.1"}, {1e22, "1e+22"}, {1.5e-5, "1.5e-05"}, {-0.0, "-0"}, {0.0, "0"},
      {69800.0, "69800"}, {36028797018963968.0, "36028797018963968"},  // 2^55, exact
      {6.189700196426902e+26, "6.189700196426902e+26"},               // 16 digits, not 17
      {kInf, "inf"}, {-kInf, "-inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(Shortest(c.value), c.text) << c.text;
  EXPECT_EQ(Fixed(2.5, 0), "2");
  // 301 digits stand before the point, so the expected text comes from the library.
  EXPECT_EQ(Fixed(1e300, 2), NativeFixed(1e300, 2));
}

// The fixed seed repeats the draws, and hexfloat in a failure message names the exact double.
TEST(CharconvCompat, SameTextAsTheLibrary) {
  std::mt19937_64 random(20261226);
  for (int i = 0; i < 300000; ++i) {
    uint64_t bits = random();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    // Whole thousandths below 100000: 12345678 gives 12345.678.
    if (i % 3 == 1) v = static_cast<double>(random() % 100000000) / 1000.0;
    // 1, 1.25, 1.5 or 1.75 times 2^-200 to 2^199; the factor 1 gives the exact powers of two.
    if (i % 3 == 2) v = std::ldexp(1.0 + static_cast<double>(random() % 4) / 4, static_cast<int>(random() % 400) - 200);
    // Random bits can form a NaN or an infinity.
    if (!std::isfinite(v)) continue;
    ASSERT_EQ(Shortest(v), Native(v)) << std::hexfloat << v;
    // 7 shares no factor with 3 or 10, so all three kinds of value meet each precision from 0 to
    // 9.
    if (i % 7 == 0 && std::fabs(v) < 1e30) {
      ASSERT_EQ(Fixed(v, i % 10), NativeFixed(v, i % 10)) << std::hexfloat << v;
    }
  }
}

}  // namespace
