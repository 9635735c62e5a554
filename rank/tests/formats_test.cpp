// resdiv-rank's lists read back by other parsers: the JSON by Python's, the
// same rows as the CSV, and the SVG plot as XML.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "checkers.h"
#include "output.h"
#include "rank_app.h"
#include "report_fixtures.h"

namespace {

class RankFormats : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string report = harness::kHeader;
    const char* const names[] = {"1000", "(470-530)", "(2000||2000)", "4700", "(4700||100000)", "(10-10)", "2200"};
    for (const char* u : names)
      for (const char* l : names) report += harness::ReportLine(u, l);
    path_ = dir_.File("rcon.txt");
    harness::WriteFile(path_, report);
  }
  harness::TempDir dir_;
  std::string path_;
  const size_t rowsRead_ = 49;
};

TEST_F(RankFormats, JsonReadsBackWithAJsonParser) {
  std::string out;
  std::string err;
  ASSERT_EQ(RunRank({"--format=json", "--top", "12", "--load", "35k", path_}, out, err), 0) << err;
  std::string json = dir_.File("list.json");
  harness::WriteFile(json, out);
  std::vector<std::string> lines =
      harness::Lines(harness::RunChecker(harness::kCheckers / "check_json.py", json, dir_.path()));
  ASSERT_EQ(lines.size(), 12u) << out;

  std::string csv;
  ASSERT_EQ(RunRank({"--format=csv", "--top", "12", "--load", "35k", path_}, csv, err), 0) << err;
  std::vector<std::vector<std::string>> records;
  ASSERT_TRUE(harness::ReadCsvStrict(csv, records));
  // The same rows, field by field, numbers compared as the doubles they denote.
  for (size_t i = 0; i < lines.size(); ++i) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; (tab = lines[i].find('\t', start)) != std::string::npos; start = tab + 1)
      fields.push_back(lines[i].substr(start, tab - start));
    fields.push_back(lines[i].substr(start));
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
    std::vector<std::string> lines =
        harness::Lines(harness::RunChecker(harness::kCheckers / "check_svg.py", svg, dir_.path()));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], c.counts);
    EXPECT_NE(lines[1].find("among the " + std::to_string(rowsRead_) + " dividers read"), std::string::npos)
        << lines[1];
  }
}

}  // namespace
