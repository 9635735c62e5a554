#include "shortest.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

std::string Expected(double v) {
  char text[64];
  return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

std::string Got(double v) {
  char text[kShortestTextBytes];
  return std::string(text, ShortestText(v, text));
}

double FromBits(uint64_t bits) {
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

TEST(ShortestText, Examples) {
  const struct {
    double value;
    const char* text;
  } kCases[] = {
      {0.1, "0.1"}, {1820000, "1820000"}, {1e22, "1e+22"}, {-0.0, "-0"}, {0.0, "0"},
      {100.46511627906976, "100.46511627906976"}, {5e-324, "5e-324"}, {0.001, "0.001"}, {0.0001, "1e-04"},
      {10000, "10000"}, {100000, "1e+05"}, {-0.29170981498545245, "-0.29170981498545245"},
      {1.7976931348623157e308, "1.7976931348623157e+308"}, {123456, "123456"}, {1.5e-7, "1.5e-07"},
  };
  for (const auto& c : kCases) EXPECT_EQ(Got(c.value), c.text) << c.text;
}

// Every byte as std::to_chars writes it, over the edges of the format and
// millions of values.
TEST(ShortestText, SameBytesAsToChars) {
  std::vector<double> values = {
      0.0, -0.0, std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
      std::numeric_limits<double>::max(), std::numeric_limits<double>::epsilon(), FromBits(0x000fffffffffffff),
      FromBits(0x0010000000000000), 0x1p53, 0x1p53 + 2, 0x1p53 - 1, 0x1p64, 9007199254740993.0, 1e15, 1e16, 1e17,
      9999999999999998.0, 1e16 + 2, 1e23, 1.2345678901234568e20, 123456789012345680000.0, 5e-324, 1e-323,
      2.2250738585072014e-308, 0.3, 2.0 / 3, 1.0 / 3, 4.35, 5e-5, 4.999724012167997,
      std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
  };
  // Powers of ten and their neighbours, both signs.
  for (int e = -325; e <= 308; ++e) {
    double p = std::pow(10.0, e);
    for (double v : {p, std::nextafter(p, 0.0), std::nextafter(p, HUGE_VAL)}) {
      values.push_back(v);
      values.push_back(-v);
    }
  }
  // Powers of two, and integers and their halves about the 2^53 edge.
  for (int e = -1074; e <= 1023; ++e) values.push_back(std::ldexp(1.0, e));
  for (int64_t i = -2000; i <= 2000; ++i) {
    values.push_back(static_cast<double>(i));
    values.push_back(static_cast<double>(i) / 2);
    values.push_back(static_cast<double>((int64_t{1} << 53) + i));
    values.push_back(static_cast<double>(int64_t{1000000000000000000} + i * 1000));
  }
  std::mt19937_64 random(20261226);
  // Any bit pattern (finite ones; NaN and infinity are to_chars' own).
  for (int i = 0; i < 2000000; ++i) values.push_back(FromBits(random()));
  // Subnormals.
  for (int i = 0; i < 200000; ++i) values.push_back(FromBits(random() & 0x800fffffffffffff));
  // Figures of the size a list holds: ohms, volts, milliamps, percentages.
  std::uniform_real_distribution<double> exponent(-12, 12);
  for (int i = 0; i < 2000000; ++i) values.push_back(std::pow(10.0, exponent(random)));
  // Short decimals, whose shortest digits are few: 4.35, 0.0012, 1.5e+20.
  std::uniform_int_distribution<int> digits(1, 99999);
  std::uniform_int_distribution<int> scale(-30, 30);
  for (int i = 0; i < 500000; ++i) values.push_back(digits(random) * std::pow(10.0, scale(random)));
  size_t mismatches = 0;
  for (double v : values) {
    if (std::isnan(v)) continue;
    std::string expected = Expected(v);
    std::string got = Got(v);
    if (got != expected && ++mismatches <= 10) ADD_FAILURE() << expected << " written as " << got;
  }
  EXPECT_EQ(mismatches, 0u);
}

}  // namespace
