// resdiv-rank's streaming top lists against a brute-force sort of a whole
// report, in every order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "ranking.h"
#include "rank_app.h"
#include "checkers.h"
#include "report_fixtures.h"
#include "report_reader.h"

namespace {

// A report of n rows drawn from singles, series and parallel pairs, with
// repeats and equal values under other names so that ties occur.
std::string FixtureReport(int n, unsigned seed) {
  const int e24[] = {10, 11, 12, 13, 15, 16, 18, 20, 22, 24, 27, 30, 33, 36, 39, 43, 47, 51, 56, 62, 68, 75, 82, 91};
  std::mt19937 random(seed);
  auto value = [&] { return std::to_string(e24[random() % 24] * (random() % 2 == 0 ? 10 : 100)); };
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "(" + s + ...
  auto pair = [&](const char* join) {
    std::string name = "(";
    name += value();
    name += join;
    name += value();
    name += ")";
    return name;
  };
  auto name = [&]() -> std::string {
    switch (random() % 4) {
      case 0: return value();
      case 1: return pair("-");
      case 2: return pair("||");
      default: return random() % 2 == 0 ? "110" : "(100-10)";
    }
  };
  std::string report = harness::kHeader;
  std::vector<std::string> lines;
  for (int i = 0; i < n; ++i) {
    std::string line = harness::ReportLine(name(), name());
    // Every tenth row repeats an earlier one: a full tie but for the line.
    if (i % 10 == 9) line = lines[random() % lines.size()];
    lines.push_back(line);
    report += line;
  }
  return report;
}

struct Row {
  Figures figures;
  RankKeys keys;
};

// Every row of the report, figured out one by one, no streaming.
std::vector<Row> AllRows(const std::string& report, const Circuit& circuit) {
  std::vector<Row> rows;
  std::vector<std::string> lines = harness::Lines(report);
  for (size_t i = 2; i < lines.size(); ++i) {
    ResultLine r;
    std::string message;
    EXPECT_TRUE(ParseResultLine(lines[i], r, message)) << message;
    Figures f = ComputeFigures(circuit, r.upper, r.lower);
    rows.push_back({f, MakeKeys(f, circuit.vout, static_cast<int64_t>(i + 1))});
  }
  return rows;
}

TEST(RankRanking, StreamingTopListAgainstABruteForceSort) {
  const std::string report = FixtureReport(400, 7);
  harness::TempDir dir;
  std::string path = dir.File("rcon.txt");
  harness::WriteFile(path, report);
  Circuit circuit{10, 5, true, 35000, 0.01};
  std::vector<Row> rows = AllRows(report, circuit);

  struct Case {
    const char* by;
    size_t top;
    int maxParts;
  };
  const Case cases[] = {
      {"error", 20, 4}, {"error", 0, 4},  {"error", 1, 2},  {"worst", 15, 4},
      {"parts", 25, 3}, {"current", 10, 4}, {"error", 500, 4},
  };
  for (const Case& c : cases) {
    // The brute force: every row that passes, sorted whole by the key tuple.
    auto tupleOf = [&](const RankKeys& k) {
      std::string by = c.by;
      if (by == "worst") return std::make_tuple(k.worst, k.error, double(k.parts), k.current, k.line);
      if (by == "parts") return std::make_tuple(double(k.parts), k.error, k.range, k.current, k.line);
      if (by == "current") return std::make_tuple(k.current, k.error, double(k.parts), k.range, k.line);
      return std::make_tuple(k.error, double(k.parts), k.range, k.current, k.line);
    };
    std::vector<Row> expected;
    for (const Row& r : rows)
      if (r.figures.parts <= c.maxParts) expected.push_back(r);
    std::sort(expected.begin(), expected.end(),
              [&](const Row& a, const Row& b) { return tupleOf(a.keys) < tupleOf(b.keys); });
    if (c.top != 0 && expected.size() > c.top) expected.resize(c.top);

    std::string out;
    std::string err;
    ASSERT_EQ(RunRank({"--load", "35k", "--by", c.by, "--top", std::to_string(c.top), "--max-parts",
                       std::to_string(c.maxParts), "--format", "csv", path},
                      out, err),
              0)
        << err;
    std::vector<std::vector<std::string>> records;
    ASSERT_TRUE(harness::ReadCsvStrict(out, records));
    ASSERT_EQ(records.size(), expected.size() + 1) << c.by << " top " << c.top;
    for (size_t i = 0; i < expected.size(); ++i) {
      const std::vector<std::string>& rec = records[i + 1];
      EXPECT_EQ(rec[column::kRank], std::to_string(i + 1));
      EXPECT_EQ(rec[column::kLine], std::to_string(expected[i].keys.line)) << c.by << " top " << c.top << " rank " << i + 1;
      // The shortest text reads back as the very same double.
      EXPECT_EQ(std::strtod(rec[column::kVoLoad].c_str(), nullptr), expected[i].figures.voLoad);
      EXPECT_EQ(std::strtod(rec[column::kRiOhms].c_str(), nullptr), expected[i].figures.riOhms);
    }
  }
}

}  // namespace
