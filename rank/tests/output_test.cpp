/*
 * Checks the list writer directly and through the whole program. Hand-made rows go through
 * ListedRows and WriteList into a string, and FixedText is held against printf over chosen and
 * random doubles. The fixture writes a report of 49 dividers, RunRank ranks it, and a Python
 * checker reads the JSON or the plot back; its printed lines are then compared with a CSV run
 * under the same options, or with expected counts.
 */
#include "output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <cstdlib>
#include <string>
#include <vector>

#include "rank_app.h"
#include "rank_test_util.h"

namespace {

// Runs one of the Python checkers on a file; its standard output, or "FAILED".
std::string RunChecker(const char* script, const std::string& file, const ranktest::TempDir& dir) {
  std::string result = dir.File("checker.out");
  // Both output streams go to one file, so a Python traceback ends up in the returned text. The
  // single quotes keep paths with spaces whole.
  std::string command = std::string(RESDIV_PYTHON3) + " " + RESDIV_TESTING_DIR + "/" + script + " '" + file + "' > '" +
                        result + "' 2>&1";
  int status = std::system(command.c_str());
  std::string text = ranktest::ReadFile(result);
  return status == 0 ? text : "FAILED: " + text;
}

// The part count is 2 whatever the names hold, so the row of (100||10) and a,b still has a 2 after
// its names.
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

TEST(RankOutput, CsvQuotesOnlyWhatNeedsIt) {
  const std::vector<Ranked> rows = {Row("(100||10)", "a,b", 0.1), Row("say \"x\"", "two\r\nlines", 1e-300)};
  std::string csv;
  StringSink sink(csv);
  WriteList(ListedRows(rows), Format::kCsv, sink);
  // The leading line end ties the match to the start of a record after the header. The bars and
  // brackets of (100||10) need no quotes; the comma in a,b does.
  EXPECT_NE(csv.find("\r\n1,(100||10),\"a,b\",2,"), std::string::npos) << csv;
  EXPECT_NE(csv.find(",\"say \"\"x\"\"\",\"two\r\nlines\","), std::string::npos) << csv;
  std::vector<std::vector<std::string>> records;
  ASSERT_TRUE(ranktest::ReadCsvStrict(csv, records)) << csv;
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[2][column::kUpper], "say \"x\"");
  EXPECT_EQ(records[2][column::kLower], "two\r\nlines");
  EXPECT_EQ(records[1][column::kVo], "0.1");
  // Compared by value, because 1e-300 can be spelled in several ways, while 0.1 above must come
  // out as exactly that text.
  EXPECT_EQ(std::strtod(records[2][column::kVo].c_str(), nullptr), 1e-300);
}

// The table's fixed decimals are printf's to the byte: exact ties, carries
// into a new digit, tiny and huge values, negative zero, the special values.
TEST(RankOutput, FixedTextIsPrintfsFixedForm) {
  std::vector<double> values = {0.0,    -0.0,     0.5,       1.5,         2.5,     0.125,   0.375,
                                9.99995, 9.9999, -0.00005,  0.00015,     1e-300,  5e-324,  -4.9296,
                                1e15,   4503599627370496.5, 9007199254740993.0, 1.8e19, 1e300, -1e300,
                                INFINITY, -INFINITY, NAN, 123456.0005, 0.0625, 99.99995};
  // The fixed seed gives the same values on each run, so a failure can be repeated.
  std::mt19937_64 random(7);
  // Four kinds take turns: multiples of 1/4096 up to about 488 either side of zero, which hit
  // exact ties (256/4096 = 0.0625 at 3 decimals); 53-bit integers divided by up to 2^89; signed
  // values of at most 2^52 scaled by 2^-60 to 2^-21; and raw bit patterns, which can be NaN,
  // infinite or subnormal.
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
  for (double v : values) {
    for (int decimals : {0, 3, 4, 6, 9}) {
      // The largest double has 309 digits before the point; with sign, point, 9 decimals and
      // terminator that makes 321 bytes, which fit.
      char expected[400];
      char got[kFixedTextBytes];
      std::snprintf(expected, sizeof expected, "%.*f", decimals, v);
      std::string text(got, FixedText(v, decimals, got));
      ASSERT_EQ(text, expected) << std::hexfloat << v << " with " << decimals << " decimals";
    }
  }
}

class RankFormats : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string report = ranktest::kHeader;
    const char* const names[] = {"1000", "(470-530)", "(2000||2000)", "4700", "(4700||100000)", "(10-10)", "2200"};
    for (const char* u : names)
      for (const char* l : names) report += ranktest::ReportLine(u, l);
    path_ = dir_.File("rcon.txt");
    ranktest::WriteFile(path_, report);
  }
  ranktest::TempDir dir_;
  std::string path_;
  // Seven upper names times seven lower names; changing the list in SetUp changes this number and
  // the counts expected below.
  const size_t rowsRead_ = 49;
};

TEST_F(RankFormats, JsonReadsBackWithAJsonParser) {
  std::string out;
  std::string err;
  ASSERT_EQ(RunRank({"--format=json", "--top", "12", "--load", "35k", path_}, out, err), 0) << err;
  std::string json = dir_.File("list.json");
  ranktest::WriteFile(json, out);
  std::vector<std::string> lines = ranktest::Lines(RunChecker("check_json.py", json, dir_));
  ASSERT_EQ(lines.size(), 12u) << out;

  std::string csv;
  ASSERT_EQ(RunRank({"--format=csv", "--top", "12", "--load", "35k", path_}, csv, err), 0) << err;
  std::vector<std::vector<std::string>> records;
  ASSERT_TRUE(ranktest::ReadCsvStrict(csv, records));
  // The same rows, field by field, numbers compared as the doubles they denote.
  for (size_t i = 0; i < lines.size(); ++i) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; (tab = lines[i].find('\t', start)) != std::string::npos; start = tab + 1)
      fields.push_back(lines[i].substr(start, tab - start));
    // The loop ends at the last tab, so the text behind it is added here. An empty field still
    // counts, which keeps the indexes in step with the CSV columns.
    fields.push_back(lines[i].substr(start));
    // Record 0 is the CSV header, so line i belongs to record i + 1.
    ASSERT_EQ(fields.size(), records[i + 1].size());
    for (size_t f = 0; f < fields.size(); ++f) {
      if (f == column::kUpper || f == column::kLower)
        EXPECT_EQ(fields[f], records[i + 1][f]);
      else
        EXPECT_EQ(std::strtod(fields[f].c_str(), nullptr), std::strtod(records[i + 1][f].c_str(), nullptr))
            << "row " << i << " field " << f << ": " << fields[f] << " vs " << records[i + 1][f];
    }
  }
}

TEST_F(RankFormats, SvgParsesAsXmlWithOnePointPerRowRead) {
  struct Case {
    std::vector<std::string> args;
    const char* counts;
  };
  const Case cases[] = {
      // Ranks of dividers on one spot share a mark and a label: 5 ranks, 3 spots.
      {{"--top", "5"}, "points 49 listed 3 labelled 1,2,3,4,5"},
      // Only what the options let through is drawn: 3 two-part names, 9 pairs.
      {{"--top", "0", "--max-parts", "2"}, "points 9 listed 9 labelled 1,2,3,4,5,6,7,8,9"},
  };
  for (const Case& c : cases) {
    std::string svg = dir_.File("plot.svg");
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--plot", svg, path_});
    std::string out;
    std::string err;
    ASSERT_EQ(RunRank(args, out, err), 0) << err;
    std::vector<std::string> lines = ranktest::Lines(RunChecker("check_svg.py", svg, dir_));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], c.counts);
    // This line counts the dividers read, not those drawn: it says 49 even in the case that plots
    // 9.
    EXPECT_NE(lines[1].find("among the " + std::to_string(rowsRead_) + " dividers read"), std::string::npos)
        << lines[1];
  }
}

}  // namespace
