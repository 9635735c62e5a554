// The list writers: CSV quoting as RFC 4180 reads it back, the table's
// fixed decimals as printf writes them.
#include "output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "checkers.h"

namespace {

Ranked Row(const std::string& upper, const std::string& lower, double vo) {
  Ranked r;
  r.upper = upper;
  r.lower = lower;
  r.figures.vo = vo;
  r.figures.voLoad = vo;
  r.figures.parts = 2;
  r.keys.line = 3;
  return r;
}

TEST(RankingOutput, CsvQuotesOnlyWhatNeedsIt) {
  const std::vector<Ranked> rows = {Row("(100||10)", "a,b", 0.1), Row("say \"x\"", "two\r\nlines", 1e-300)};
  std::string csv;
  StringSink sink(csv);
  WriteList(ListedRows(rows), Format::kCsv, sink);
  EXPECT_NE(csv.find("\r\n1,(100||10),\"a,b\",2,"), std::string::npos) << csv;
  EXPECT_NE(csv.find(",\"say \"\"x\"\"\",\"two\r\nlines\","), std::string::npos) << csv;
  std::vector<std::vector<std::string>> records;
  ASSERT_TRUE(harness::ReadCsvStrict(csv, records)) << csv;
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[2][column::kUpper], "say \"x\"");
  EXPECT_EQ(records[2][column::kLower], "two\r\nlines");
  EXPECT_EQ(records[1][column::kVo], "0.1");
  EXPECT_EQ(std::strtod(records[2][column::kVo].c_str(), nullptr), 1e-300);
}

// The table's fixed decimals are printf's to the byte: exact ties, carries
// into a new digit, both sides of every rounding boundary, tiny and huge
// values, negative zero, the special values, 0 to 9 decimals.
TEST(RankingOutput, FixedTextIsPrintfsFixedForm) {
  std::vector<double> values = {0.0,    -0.0,     0.5,       1.5,         2.5,     0.125,   0.375,
                                9.99995, 9.9999, -0.00005,  0.00015,     1e-300,  5e-324,  -4.9296,
                                1e15,   4503599627370496.5, 9007199254740993.0, 1.8e19, 1e300, -1e300,
                                INFINITY, -INFINITY, NAN, 123456.0005, 0.0625, 99.99995};
  std::mt19937_64 random(7);
  for (int i = 0; i < 40000; ++i) {
    uint64_t bits = random();
    switch (i % 4) {
      case 0: values.push_back(static_cast<double>(static_cast<int64_t>(bits % 4000000) - 2000000) / 4096); break;
      case 1: values.push_back(std::ldexp(static_cast<double>(bits >> 11), -static_cast<int>(random() % 90))); break;
      case 2: values.push_back(std::ldexp(static_cast<double>(bits >> 11) - 0x1p52, static_cast<int>(random() % 40) - 60)); break;
      default: {
        double v;
        std::memcpy(&v, &bits, sizeof v);
        values.push_back(v);
      }
    }
  }
  // Figures' magnitudes, both signs: milliamps, volts, percents, ohms.
  std::uniform_real_distribution<double> exponent(-7, 8);
  for (int i = 0; i < 20000; ++i) values.push_back((i % 2 ? -1 : 1) * std::pow(10.0, exponent(random)));
  // At each count of decimals: exact ties ((2k + 1) / 2^(d + 1), 0.125 at
  // 2), and the doubles nearest a rounding boundary (k + 1/2) / 10^d and
  // either side of it; negatives that round to "-0.000".
  for (int d = 0; d <= 9; ++d) {
    for (int i = 0; i < 300; ++i) {
      const double k = static_cast<double>(random() % 20000000);
      values.push_back(std::ldexp(2 * k + 1, -(d + 1)));
      const double boundary = (k + 0.5) / std::pow(10.0, d);
      for (double v : {boundary, std::nextafter(boundary, 0.0), std::nextafter(boundary, HUGE_VAL)})
        values.push_back(v), values.push_back(-v);
      values.push_back(-0.4 / std::pow(10.0, d) * static_cast<double>(random() % 1000 + 1) / 1000);
    }
  }
  for (double v : values) {
    for (int decimals = 0; decimals <= 9; ++decimals) {
      char expected[400];
      char got[kFixedTextBytes];
      std::snprintf(expected, sizeof expected, "%.*f", decimals, v);
      std::string text(got, FixedText(v, decimals, got));
      ASSERT_EQ(text, expected) << std::hexfloat << v << " with " << decimals << " decimals";
    }
  }
}

}  // namespace
