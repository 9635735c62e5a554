// The list writers: CSV quoting as RFC 4180 reads it back, the table's
// fixed decimals as printf writes them.
#include "output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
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

// Each column of the table is as wide as its widest field or heading: every
// line as long as the heading's, which is as long as printf's widest texts
// make it.  The widest field may be a carry (9.99996 -> "10.0000"), the most
// negative value, or neither end's (-0.00001 is "0.0000", no sign).
TEST(RankingOutput, TableColumnsAreAsWideAsTheirWidestField) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const std::vector<std::vector<double>> cases = {
      {5, 9.99996, 2}, {-123.45, 5, 99}, {-0.00001, 0.5}, {-0.0, 1e-300}, {3e15, -7, 1}, {kInf, 5}};
  for (const std::vector<double>& values : cases) {
    std::vector<Ranked> rows;
    for (size_t i = 0; i < values.size(); ++i) {
      rows.push_back(Row(i == 1 ? "(100||10)" : "4k7", "1M", values[i]));
      rows.back().figures.worstLow = -values[i] / 3;
      rows.back().figures.parts = static_cast<int>(i * 7);
      rows.back().keys.line = static_cast<int64_t>(values[i] * 10) % 1000;
    }
    auto width = [](const char* heading, const std::vector<std::string>& texts) {
      size_t w = std::strlen(heading);
      for (const std::string& t : texts) {
        const bool signOnZeros = t[0] == '-' && t.find_first_not_of("-0.") == std::string::npos;
        w = std::max(w, t.size() - (signOnZeros ? 1 : 0));
      }
      return w;
    };
    auto fixed = [&rows](double Figures::* figure, int decimals) {
      std::vector<std::string> texts;
      for (const Ranked& r : rows) {
        char text[400];
        std::snprintf(text, sizeof text, "%.*f", decimals, r.figures.*figure);
        texts.push_back(text);
      }
      return texts;
    };
    std::vector<std::string> lines, parts, upper;
    for (const Ranked& r : rows) {
      lines.push_back(std::to_string(r.keys.line));
      parts.push_back(std::to_string(r.figures.parts));
      upper.push_back(r.upper);
    }
    const size_t expected = width("rank", {std::to_string(rows.size())}) + width("upper", upper) +
                            width("lower", {"1M"}) + width("parts", parts) +
                            width("upper_ohms", fixed(&Figures::upperOhms, 3)) +
                            width("lower_ohms", fixed(&Figures::lowerOhms, 3)) + width("vo", fixed(&Figures::vo, 4)) +
                            width("vo_load", fixed(&Figures::voLoad, 4)) +
                            width("error_pct", fixed(&Figures::errorPct, 4)) +
                            width("worst_low", fixed(&Figures::worstLow, 4)) +
                            width("worst_high", fixed(&Figures::worstHigh, 4)) +
                            width("current_ma", fixed(&Figures::currentMa, 6)) +
                            width("ri_ohms", fixed(&Figures::riOhms, 3)) + width("line", lines) + 2 * 13;
    std::string table;
    StringSink sink(table);
    WriteList(ListedRows(rows), Format::kTable, sink);
    size_t at = 0;
    for (size_t i = 0; i <= rows.size(); ++i) {
      const size_t end = table.find('\n', at);
      ASSERT_NE(end, std::string::npos) << table;
      EXPECT_EQ(end - at, expected) << "line " << i << " of\n" << table;
      at = end + 1;
    }
    EXPECT_EQ(at, table.size()) << table;
  }
}

// The table's fixed decimals are printf's to the byte: exact ties, carries
// into a new digit, both sides of every rounding boundary, tiny and huge
// values, negative zero, the special values, 0 to 9 decimals.
TEST(RankingOutput, FixedTextIsPrintfsFixedForm) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  std::vector<double> values = {0.0,    -0.0,     0.5,       1.5,         2.5,     0.125,   0.375,
                                9.99995, 9.9999, -0.00005,  0.00015,     1e-300,  5e-324,  -4.9296,
                                1e15,   4503599627370496.5, 9007199254740993.0, 1.8e19, 1e300, -1e300,
                                kInf, -kInf, std::nan(""), 123456.0005, 0.0625, 99.99995};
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
