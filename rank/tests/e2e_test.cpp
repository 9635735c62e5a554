// The built resdiv-rank (and resdiv) run as a user runs them, each in a
// temporary directory of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "output.h"
#include "rank_test_util.h"

namespace {

using ranktest::RunProgram;

// A report name in the lists' notation, built here for resdiv's shapes:
// "4700" -> "4k7", "(100-10)" -> "100R+10R", "(3300||47000)" -> "3k3||47k".
std::string Listed(const std::string& name) {
  auto rkm = [](const std::string& digits) {
    size_t group = std::min<size_t>((digits.size() - 1) / 3, 3);  // R, k, M, G
    size_t before = digits.size() - 3 * group;
    std::string after = digits.substr(before);
    while (!after.empty() && after.back() == '0') after.pop_back();
    return digits.substr(0, before) + "RkMG"[group] + after;
  };
  if (name[0] != '(') return rkm(name);
  size_t join = name.find_first_of("-|");
  size_t second = name.find_first_of("0123456789", join);
  return rkm(name.substr(1, join - 1)) + (name[join] == '-' ? "+" : "||") +
         rkm(name.substr(second, name.size() - 1 - second));
}

TEST(RankEndToEnd, TheBinaryOnFixtureFiles) {
  ranktest::TempDir dir;
  std::string report = std::string(ranktest::kHeader) + ranktest::ReportLine("1000", "1000") +
                       ranktest::ReportLine("(100-10)", "(100||10)");
  ranktest::WriteFile(dir.File("rcon.txt"), report);
  ranktest::WriteFile(dir.File("bad.txt"), std::string(ranktest::kHeader) + "UpperR1000 LowerR1000 Vo=5.0\r\n");
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int code;
    std::string outStart;
    std::string err;
  };
  const std::string notes =
      "resdiv-rank: Vin 10.00 V and target 5.00 V as the report's header rounds them; give --vin and --vout for the "
      "exact values\nresdiv-rank: no --load given: the ranking assumes no load, since the report does not record one\n";
  const Case cases[] = {
      {{}, "", 0, "rank  upper", notes},  // rcon.txt in the current directory
      {{"--format", "csv", "-"}, report, 0, "rank,upper,lower", notes},
      {{"bad.txt"}, "", 1, "", "resdiv-rank: bad.txt:3: truncated line: expected \"V  Voload=\"\n"},
      {{"none.txt"}, "", 1, "", "resdiv-rank: none.txt: No such file or directory\n"},
      {{"."}, "", 1, "", "resdiv-rank: .: Is a directory\n"},
      {{"--top", "x"}, "", 2, "",
       "resdiv-rank: invalid argument 'x' for '--top': expected a whole number from 0 to 1000000000\n"
       "Try 'resdiv-rank --help' for more information.\n"},
      {{"--help"}, "", 0, "Usage: resdiv-rank [OPTION]... [REPORT]\n", ""},
      {{"--version"}, "", 0, "resdiv-rank ", ""},
      {{"--plot", "no/such/dir/p.svg"}, "", 1, "", "resdiv-rank: no/such/dir/p.svg: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {RANK_BINARY};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ranktest::Result r = RunProgram(argv, c.input, dir.path());
    std::string what = c.args.empty() ? "(no arguments)" : c.args[0];
    EXPECT_EQ(r.code, c.code) << what;
    EXPECT_EQ(r.out.rfind(c.outStart, 0), 0u) << what << ": " << r.out;
    EXPECT_EQ(r.err, c.err) << what;
  }
  // A list that cannot be written fails loudly.
  ranktest::Result full = RunProgram({RANK_BINARY}, "", dir.path(), "/dev/full");
  EXPECT_EQ(full.code, 1);
  EXPECT_EQ(full.err, notes + "resdiv-rank: write error: No space left on device\n");
}

// resdiv on the typical answers, then the ranker with the same load on its report.
TEST(RankEndToEnd, ResdivThenRankWithTheLoad) {
  ranktest::TempDir dir;
  ranktest::Result calc = RunProgram({RESDIV_BINARY}, "10\n5\n0.02\n35\n0.125\n1000\n100\n", dir.path());
  ASSERT_EQ(calc.code, 0) << calc.out.substr(0, 400);
  std::string report = ranktest::ReadFile(dir.File("rcon.txt"));
  std::vector<std::string> lines = ranktest::Lines(report);
  ASSERT_GT(lines.size(), 2u);
  ranktest::Result rank = RunProgram({RANK_BINARY, "--load", "35k", "--format", "csv"}, "", dir.path());
  ASSERT_EQ(rank.code, 0) << rank.err;
  std::vector<std::vector<std::string>> records;
  ASSERT_TRUE(ranktest::ReadCsvStrict(rank.out, records));
  ASSERT_EQ(records.size(), 21u);

  // Every listed row is a line of the report, named by its line number, its
  // legs in the lists' notation.
  for (size_t i = 1; i < records.size(); ++i) {
    size_t line = std::stoul(records[i][column::kLine]);
    ASSERT_LT(line - 1, lines.size());
    const std::vector<std::string>& r = records[i];
    const std::string& l = lines[line - 1];
    ASSERT_EQ(l.rfind("UpperR", 0), 0u) << l;
    std::string upper = l.substr(6, l.find(' ') - 6);
    size_t lowerAt = l.find(" LowerR") + 7;
    std::string lower = l.substr(lowerAt, l.find(' ', lowerAt) - lowerAt);
    EXPECT_EQ(r[column::kUpper], Listed(upper)) << "row " << i << " line " << line;
    EXPECT_EQ(r[column::kLower], Listed(lower)) << "row " << i << " line " << line;
  }

  // The first row has the smallest loaded error of every line, and the fewest
  // parts among the lines of that error; computed here from the names alone.
  auto ohms = [](const std::string& name) {
    if (name[0] != '(') return std::stod(name);
    size_t join = name.find_first_of("-|");
    double a = std::stod(name.substr(1, join - 1));
    double b = std::stod(name.substr(name.find_first_of("0123456789", join)));
    return name[join] == '-' ? a + b : a * b / (a + b);
  };
  auto parts = [](const std::string& name) { return name[0] == '(' ? 2 : 1; };
  double best = INFINITY;
  int fewest = 99;
  for (size_t i = 2; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    std::string upper = l.substr(6, l.find(' ') - 6);
    size_t lowerAt = l.find(" LowerR") + 7;
    std::string lower = l.substr(lowerAt, l.find(' ', lowerAt) - lowerAt);
    double ru = ohms(upper);
    double rl = ohms(lower);
    double rp = rl * 35000 / (rl + 35000);
    double error = std::fabs(10 * rp / (ru + rp) - 5);
    int n = parts(upper) + parts(lower);
    if (error < best - 1e-9) {
      best = error;
      fewest = n;
    } else if (error < best + 1e-9) {
      fewest = std::min(fewest, n);
    }
  }
  double first = std::fabs(std::stod(records[1][column::kVoLoad]) - 5);
  EXPECT_NEAR(first, best, 1e-9);
  EXPECT_EQ(std::stoi(records[1][column::kParts]), fewest);
}

}  // namespace
