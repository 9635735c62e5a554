// The built resdiv-rank (and resdiv) run as a user runs them, each in a
// temporary directory of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "output.h"
#include "checkers.h"
#include "report_fixtures.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;

// The resistance of a report name, computed here from its digits:
// "4700" -> 4700, "(100-10)" -> 110, "(3300||47000)" -> 3300 || 47000.
double Ohms(const std::string& name) {
  if (name[0] != '(') return std::stod(name);
  size_t join = name.find_first_of("-|");
  double a = std::stod(name.substr(1, join - 1));
  double b = std::stod(name.substr(name.find_first_of("0123456789", join)));
  return name[join] == '-' ? a + b : a * b / (a + b);
}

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

std::vector<std::string> With(std::vector<std::string> args, std::initializer_list<std::string> more) {
  args.insert(args.end(), more);
  return args;
}

// Runs command in dir with input in a file on standard input, which can
// seek, and its list in a file; or through a pipe, which cannot.
harness::Outcome RunProgram(const std::vector<std::string>& command, const std::string& input, const fs::path& dir,
                            harness::Stdout stdoutMode = harness::Stdout::kFile) {
  return harness::RunIn(dir, {.command = command, .input = input, .stdinMode = harness::Stdin::kFile,
                              .stdoutMode = stdoutMode});
}
harness::Outcome RunThroughPipe(const std::vector<std::string>& command, const std::string& input,
                                const harness::TempDir& dir) {
  return harness::RunIn(dir.path(), {.command = command, .input = input, .stdoutMode = harness::Stdout::kFile});
}

// The line column of a CSV list, in its order.
std::vector<std::string> LineColumn(const std::string& csv) {
  std::vector<std::vector<std::string>> records;
  EXPECT_TRUE(harness::ReadCsvStrict(csv, records));
  std::vector<std::string> lines;
  for (size_t i = 1; i < records.size(); ++i) lines.push_back(records[i][column::kLine]);
  return lines;
}

// Every row with --top 0, in each order and format: the order worked out by
// hand, the bytes of the bounded list of the same length, from a file and
// through a pipe alike.
TEST(RankEndToEnd, EveryRowInOrderWithTiesInReportOrder) {
  harness::TempDir dir;
  // Unloaded at 10 V -> 5 V, 1 %: lines 4, 5, 6, 7 and 8 are exact (equal
  // worst cases too); 4 and 7 are the same divider; 6 draws more current than
  // 4 (10.6 mA against 5 mA), 8 more than 5 (100 mA against 45 mA).
  const std::string report = std::string(harness::kHeader) + harness::ReportLine("2000", "1000") +  // 3
                             harness::ReportLine("1000", "1000") +                                  // 4
                             harness::ReportLine("(100-10)", "110") +                               // 5
                             harness::ReportLine("470", "470") +                                    // 6
                             harness::ReportLine("1000", "1000") +                                  // 7
                             harness::ReportLine("(100||100)", "50") +                              // 8
                             harness::ReportLine("2200", "1000");                                   // 9
  harness::WriteFile(dir.File("rcon.txt"), report);
  struct Case {
    const char* by;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"error", {"4", "7", "6", "5", "8", "3", "9"}},
      {"worst", {"4", "7", "6", "5", "8", "3", "9"}},
      {"parts", {"4", "7", "6", "3", "9", "5", "8"}},
      {"current", {"9", "3", "4", "7", "6", "5", "8"}},
  };
  for (const Case& c : cases) {
    for (const char* format : {"table", "csv", "json"}) {
      std::vector<std::string> args = {RANK_BINARY, "--by", c.by, "--format", format, "--top"};
      harness::Outcome all = RunProgram(With(args, {"0", "rcon.txt"}), "", dir.path());
      harness::Outcome bounded = RunProgram(With(args, {"7", "rcon.txt"}), "", dir.path());
      harness::Outcome piped = RunThroughPipe(With(args, {"0", "-"}), report, dir);
      ASSERT_EQ(all.exitCode, 0) << all.err;
      EXPECT_EQ(all.out, bounded.out) << c.by << " " << format;
      EXPECT_EQ(piped.exitCode, 0) << piped.err;
      EXPECT_EQ(piped.out, all.out) << c.by << " " << format;
      if (std::string(format) == "csv") {
        EXPECT_EQ(LineColumn(all.out), c.lines) << c.by;
      }
    }
  }
}

// A list long enough to be written in batches on several threads: every line
// once, ranked 1, 2, 3, ..., by the loaded error computed here from the
// names, equal dividers in report order; a pipe gives the same bytes.
TEST(RankEndToEnd, ALongListThroughAPipe) {
  const char* const names[] = {"1000", "(470-530)", "(2000||2000)", "4700", "(4700||100000)", "(10-10)",
                               "2200", "(100||10)", "110", "(100-10)", "33000", "(330||390)", "8200", "(820-10)"};
  std::mt19937 random(11);
  std::string report = harness::kHeader;
  std::vector<std::pair<std::string, std::string>> legs;
  for (int i = 0; i < 60000; ++i) {
    legs.push_back({names[random() % 14], names[random() % 14]});
    report += harness::ReportLine(legs.back().first, legs.back().second);
  }
  harness::TempDir dir;
  harness::WriteFile(dir.File("rcon.txt"), report);
  const std::vector<std::string> args = {RANK_BINARY, "--load", "35k", "--top", "0", "--format", "csv"};
  harness::Outcome file = RunProgram(With(args, {"rcon.txt"}), "", dir.path());
  harness::Outcome piped = RunThroughPipe(With(args, {"-"}), report, dir);
  ASSERT_EQ(file.exitCode, 0) << file.err;
  EXPECT_EQ(piped.out, file.out);
  std::vector<std::vector<std::string>> records;
  ASSERT_TRUE(harness::ReadCsvStrict(file.out, records));
  ASSERT_EQ(records.size(), legs.size() + 1);
  std::vector<bool> seen(legs.size(), false);
  double lastError = -1;
  std::map<std::pair<std::string, std::string>, size_t> lastLineOf;
  for (size_t i = 1; i < records.size(); ++i) {
    EXPECT_EQ(records[i][column::kRank], std::to_string(i));
    size_t line = std::stoul(records[i][column::kLine]);
    ASSERT_GE(line, 3u);
    ASSERT_LT(line - 3, legs.size());
    ASSERT_FALSE(seen[line - 3]) << "line " << line << " twice";
    seen[line - 3] = true;
    const auto& [upper, lower] = legs[line - 3];
    EXPECT_EQ(records[i][column::kUpper], Listed(upper)) << line;
    double ru = Ohms(upper);
    double rp = Ohms(lower) * 35000 / (Ohms(lower) + 35000);
    double error = std::fabs(10 * rp / (ru + rp) - 5);
    ASSERT_GE(error, lastError - 1e-9) << "row " << i;
    lastError = error;
    size_t& last = lastLineOf[legs[line - 3]];
    ASSERT_GT(line, last) << "row " << i << ": equal dividers out of report order";
    last = line;
  }
}

TEST(RankEndToEnd, TheBinaryOnFixtureFiles) {
  harness::TempDir dir;
  std::string report = std::string(harness::kHeader) + harness::ReportLine("1000", "1000") +
                       harness::ReportLine("(100-10)", "(100||10)");
  harness::WriteFile(dir.File("rcon.txt"), report);
  harness::WriteFile(dir.File("bad.txt"), std::string(harness::kHeader) + "UpperR1000 LowerR1000 Vo=5.0\r\n");
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int exitCode;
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
    harness::Outcome r = RunProgram(argv, c.input, dir.path());
    std::string what = c.args.empty() ? "(no arguments)" : c.args[0];
    EXPECT_EQ(r.exitCode, c.exitCode) << what;
    EXPECT_EQ(r.out.rfind(c.outStart, 0), 0u) << what << ": " << r.out;
    EXPECT_EQ(r.err, c.err) << what;
  }
  // A list that cannot be written fails loudly.
  harness::Outcome full = RunProgram({RANK_BINARY}, "", dir.path(), harness::Stdout::kDevFull);
  EXPECT_EQ(full.exitCode, 1);
  EXPECT_EQ(full.err, notes + "resdiv-rank: write error: No space left on device\n");
}

// resdiv on the typical answers, then the ranker with the same load on its report.
TEST(RankEndToEnd, ResdivThenRankWithTheLoad) {
  harness::TempDir dir;
  harness::Outcome calc = RunProgram({RESDIV_BINARY}, harness::kTypicalAnswers, dir.path());
  ASSERT_EQ(calc.exitCode, 0) << calc.out.substr(0, 400);
  std::string report = harness::ReadFile(dir.File("rcon.txt"));
  std::vector<std::string> lines = harness::Lines(report);
  ASSERT_GT(lines.size(), 2u);
  harness::Outcome rank = RunProgram({RANK_BINARY, "--load", "35k", "--format", "csv"}, "", dir.path());
  ASSERT_EQ(rank.exitCode, 0) << rank.err;
  std::vector<std::vector<std::string>> records;
  ASSERT_TRUE(harness::ReadCsvStrict(rank.out, records));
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
  auto parts = [](const std::string& name) { return name[0] == '(' ? 2 : 1; };
  double best = std::numeric_limits<double>::infinity();
  int fewest = 99;
  for (size_t i = 2; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    std::string upper = l.substr(6, l.find(' ') - 6);
    size_t lowerAt = l.find(" LowerR") + 7;
    std::string lower = l.substr(lowerAt, l.find(' ', lowerAt) - lowerAt);
    double ru = Ohms(upper);
    double rl = Ohms(lower);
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
