// The built resdiv-find run as a user runs it, each run in a temporary
// directory of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "quantity.h"
#include "rank_test_util.h"

namespace {

using ranktest::Result;
using ranktest::TempDir;

Result Find(const std::vector<std::string>& args, const TempDir& dir, const std::string& outPath = "") {
  std::vector<std::string> argv = {FIND_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return ranktest::RunProgram(argv, "", dir.path(), outPath);
}

// Runs one of the Python checkers on a file; its standard output, or "FAILED".
std::string RunChecker(const char* script, const std::string& file, const TempDir& dir) {
  std::string result = dir.File("checker.out");
  std::string command = std::string(FIND_PYTHON3) + " " + RANK_TEST_SCRIPTS + "/" + script + " '" + file + "' > '" +
                        result + "' 2>&1";
  int status = std::system(command.c_str());
  std::string text = ranktest::ReadFile(result);
  return status == 0 ? text : "FAILED: " + text;
}

const std::vector<std::string> kAdcInput = {"--vin", "24", "--vout", "3.0", "--load", "10k",
                                            "--series", "E24", "--max-parts", "2"};

std::vector<std::string> With(std::vector<std::string> args, std::initializer_list<std::string> more) {
  args.insert(args.end(), more);
  return args;
}

// 24 V to 3.0 V into 10 kOhm: 7500/1200 and 30k/7k5 are both exact loaded.
TEST(FindEndToEnd, BothExactDividersLeadTheList) {
  TempDir dir;
  Result r = Find(With(kAdcInput, {"--format", "csv"}), dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::vector<std::vector<std::string>> records;
  ASSERT_TRUE(ranktest::ReadCsvStrict(r.out, records)) << r.out;
  ASSERT_EQ(records.size(), 6u);  // the header and the default 5 rows
  EXPECT_EQ(records[0][1], "upper");
  EXPECT_EQ(records[1][1] + "/" + records[1][2], "30k/7k5");
  EXPECT_EQ(records[2][1] + "/" + records[2][2], "7k5/1k2");
  for (int row : {1, 2}) {
    EXPECT_EQ(std::stod(records[row][8]), 0) << row;  // error_pct
    EXPECT_EQ(records[row][3], "2");
  }
  EXPECT_NE(std::stod(records[3][8]), 0);
}

TEST(FindEndToEnd, JsonParsesAndTheSvgIsWellFormed) {
  TempDir dir;
  Result r = Find(With(kAdcInput, {"--format", "json", "--top", "3", "--plot", dir.File("plot.svg")}), dir);
  ASSERT_EQ(r.code, 0) << r.err;
  ranktest::WriteFile(dir.File("list.json"), r.out);
  std::vector<std::string> rows = ranktest::Lines(RunChecker("check_json.py", dir.File("list.json"), dir));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].substr(0, 13), "1\t30k\t7k5\t2\t3");
  std::vector<std::string> svg = ranktest::Lines(RunChecker("check_svg.py", dir.File("plot.svg"), dir));
  ASSERT_FALSE(svg.empty());
  EXPECT_EQ(svg[0].rfind("points ", 0), 0u) << svg[0];
  EXPECT_NE(svg[0].find("listed 3 labelled 1,2,3"), std::string::npos) << svg[0];
}

// The plot's points are every accepted divider, not only the listed ones:
// as many as the longest list holds.
TEST(FindEndToEnd, PlotDrawsEveryAcceptedDivider) {
  TempDir dir;
  Result all = Find(With(kAdcInput, {"--format", "csv", "--top", "100000"}), dir);
  ASSERT_EQ(all.code, 0) << all.err;
  std::vector<std::vector<std::string>> records;
  ASSERT_TRUE(ranktest::ReadCsvStrict(all.out, records));
  ASSERT_GT(records.size(), 20u);
  Result r = Find(With(kAdcInput, {"--plot", dir.File("plot.svg")}), dir);
  ASSERT_EQ(r.code, 0) << r.err;
  std::vector<std::string> svg = ranktest::Lines(RunChecker("check_svg.py", dir.File("plot.svg"), dir));
  ASSERT_FALSE(svg.empty());
  EXPECT_EQ(svg[0].substr(0, svg[0].find(" listed")), "points " + std::to_string(records.size() - 1)) << svg[0];
  std::string svgText = ranktest::ReadFile(dir.File("plot.svg"));
  EXPECT_NE(svgText.find(std::to_string(records.size() - 1) +
                         " points: all the accepted dividers of at most 2 parts (within ±1% of 3 V loaded"),
            std::string::npos);
  EXPECT_NE(svgText.find("class=\"window\""), std::string::npos);
}

TEST(FindEndToEnd, FeedbackAndStockRuns) {
  TempDir dir;
  ranktest::WriteFile(dir.File("parts.txt"), "# drawer\n10k\n22k\n47k\n100k\n220k\n470k\n1M\n2M2\n4M7\n10M\n1M\n");
  Result stock = Find({"--vin", "48", "--vout", "2.5", "--current", "5u..20u", "--range", "10k..10M", "--stock",
                       "parts.txt", "--format", "csv"},
                      dir);
  ASSERT_EQ(stock.code, 0) << stock.err;
  std::vector<std::vector<std::string>> records;
  ASSERT_TRUE(ranktest::ReadCsvStrict(stock.out, records));
  ASSERT_GT(records.size(), 1u);
  for (size_t i = 1; i < records.size(); ++i) {
    double ma = std::stod(records[i][11]);
    EXPECT_TRUE(ma >= 0.005 && ma <= 0.020) << ma;
  }
  Result feedback = Find({"--vref", "0.8", "--vout", "3.3", "--series", "E24", "--tolerance", "1%",
                          "--vref-tolerance", "1.5%", "--top", "1", "--format", "csv"},
                         dir);
  ASSERT_EQ(feedback.code, 0) << feedback.err;
  ASSERT_TRUE(ranktest::ReadCsvStrict(feedback.out, records));
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[1][1] + "/" + records[1][2], "7M5/2M4");  // 0.8 * (1 + 7.5/2.4) = 3.3
}

// A CSV listing as records, with its columns found by name.
struct Listing {
  std::vector<std::vector<std::string>> records;
  size_t Column(const std::string& name) const {
    auto at = std::find(records[0].begin(), records[0].end(), name);
    EXPECT_NE(at, records[0].end()) << name;
    return static_cast<size_t>(at - records[0].begin());
  }
  double Number(size_t row, const std::string& name) const { return std::stod(records[row][Column(name)]); }
  std::string Pair(size_t row) const { return records[row][Column("upper")] + "/" + records[row][Column("lower")]; }
};

Listing ListCsv(const std::vector<std::string>& args, const TempDir& dir) {
  Result r = Find(With(args, {"--format", "csv"}), dir);
  Listing listing;
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(ranktest::ReadCsvStrict(r.out, listing.records)) << r.out;
  if (listing.records.empty()) listing.records.emplace_back();
  return listing;
}

// The hottest part's power and the largest voltage across one part of a leg
// written as the output writes it ("4k7", "10k+1k", "20k||20k") with the
// voltage v across it, from Ohm's law alone.
std::pair<double, double> LegStress(const std::string& leg, double v) {
  auto ohms = [](const std::string& text) { return *ParseOhms(text).value; };
  size_t plus = leg.find('+');
  size_t bars = leg.find("||");
  if (plus != std::string::npos) {
    double a = ohms(leg.substr(0, plus));
    double b = ohms(leg.substr(plus + 1));
    double i = v / (a + b);  // one current: the larger part carries the most
    return {i * i * std::max(a, b), i * std::max(a, b)};
  }
  if (bars != std::string::npos) {
    double a = ohms(leg.substr(0, bars));
    double b = ohms(leg.substr(bars + 2));
    return {v * v / std::min(a, b), v};  // one voltage: the smaller part runs hottest
  }
  return {v * v / ohms(leg), v};
}

// The largest power and voltage of any part of every listed divider of a
// divider-mode run, each leg at the higher of its voltages with and without
// the load: the upper at Vin minus the loaded output, the lower at the
// unloaded one.
std::pair<double, double> Hardest(const Listing& l, double vin) {
  double watts = 0, volts = 0;
  for (size_t row = 1; row < l.records.size(); ++row) {
    auto up = LegStress(l.records[row][l.Column("upper")], vin - l.Number(row, "vo_load"));
    auto low = LegStress(l.records[row][l.Column("lower")], l.Number(row, "vo"));
    watts = std::max({watts, up.first, low.first});
    volts = std::max({volts, up.second, low.second});
  }
  return {watts, volts};
}

// By default no part runs above 250 mW or 200 V; the ratings lifted, the same
// searches list parts far above them.
TEST(FindEndToEnd, RatingsHoldForEveryListedPart) {
  TempDir dir;
  // 24 V to 3.0 V into 10k: 30k/7k5 draws 24 / 36k = 0.667 mA (13.3 mW in
  // the 30k), 7k5/1k2 24 / 8571 = 2.8 mA (58.8 mW in the 7k5): both exact.
  Listing adc = ListCsv(With(kAdcInput, {"--top", "100000"}), dir);
  ASSERT_GT(adc.records.size(), 3u);
  EXPECT_EQ(adc.Pair(1), "30k/7k5");
  EXPECT_EQ(adc.Pair(2), "7k5/1k2");
  struct Case {
    std::vector<std::string> args;
    double vin;
  };
  const Case cases[] = {
      {With(kAdcInput, {"--top", "100000"}), 24},
      {{"--vin", "24", "--vout", "3.0", "--load", "10k", "--series", "E24", "--top", "3000"}, 24},
      // 397.5 V across the upper leg: only series pairs of at most 200 V each.
      {{"--vin", "400", "--vout", "2.5", "--series", "E24", "--top", "3000"}, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + std::to_string(c.args.size()));
    auto [watts, volts] = Hardest(ListCsv(c.args, dir), c.vin);
    EXPECT_LE(watts, 0.25 * (1 + 1e-9));
    EXPECT_LE(volts, 200 * (1 + 1e-9));
    EXPECT_GT(volts, 0);
    // Lifted: 9R1/1R3 puts (24 - 3)^2 / 9.1 = 48.5 W into the 9R1, and a
    // single upper part of 400 V to 2.5 V carries 397.5 V.
    auto [hotWatts, hotVolts] = Hardest(ListCsv(With(c.args, {"--pmax", "none", "--vmax", "none"}), dir), c.vin);
    EXPECT_GT(hotWatts, 0.25);
    if (c.vin > 200) {
      EXPECT_GT(hotVolts, 200);
    }
  }
}

// --window worst keeps only dividers whose every corner lies in the window.
// 1 % parts, 100 ppm/K over 0..70 C (45 K from 25 C): each part within
// 0.99 * 0.9955 = 0.985545 and 1.01 * 1.0045 = 1.014545.  30k/7k5 reaches
// 24 * (7609.1 || 10k) / (29566.4 + 4321.2) = 3.0603 V, above 3.06.
TEST(FindEndToEnd, WindowWorstKeepsEveryCornerInside) {
  TempDir dir;
  std::vector<std::string> args = With(kAdcInput, {"--accuracy", "2%", "--tolerance", "1%", "--tempco", "100ppm",
                                                   "--temp", "0..70", "--top", "100000"});
  Listing shown = ListCsv(args, dir);
  ASSERT_EQ(shown.Pair(1), "30k/7k5");
  EXPECT_NEAR(shown.Number(1, "worst_high"), 3.0603, 5e-5);
  Listing worst = ListCsv(With(args, {"--window", "worst"}), dir);
  ASSERT_GT(worst.records.size(), 1u);
  for (size_t row = 1; row < worst.records.size(); ++row) {
    EXPECT_GE(worst.Number(row, "worst_low"), 3 * 0.98 * (1 - 1e-9)) << worst.Pair(row);
    EXPECT_LE(worst.Number(row, "worst_high"), 3 * 1.02 * (1 + 1e-9)) << worst.Pair(row);
    EXPECT_NE(worst.Pair(row), "30k/7k5");
    EXPECT_NE(worst.Pair(row), "7k5/1k2");
  }
  // A divider inside by its corners is listed: no 2-part divider was lost.
  size_t inside = 0;
  for (size_t row = 1; row < shown.records.size(); ++row)
    inside += shown.Number(row, "worst_low") >= 2.94 && shown.Number(row, "worst_high") <= 3.06;
  EXPECT_EQ(worst.records.size() - 1, inside);
}

// The feedback pin's current adds Ifb * Ru to the output; the supply's
// tolerance widens the divider's worst case.
TEST(FindEndToEnd, IfbAndVinTolerance) {
  TempDir dir;
  Listing ifb = ListCsv({"--vref", "0.8", "--vout", "3.3", "--series", "E24", "--max-parts", "2", "--ifb", "100n",
                         "--top", "3"},
                        dir);
  ASSERT_GT(ifb.records.size(), 1u);
  for (size_t row = 1; row < ifb.records.size(); ++row) {
    double ru = ifb.Number(row, "upper_ohms");
    double rl = ifb.Number(row, "lower_ohms");
    EXPECT_NEAR(ifb.Number(row, "vo"), 0.8 * (1 + ru / rl) + 100e-9 * ru, 1e-12 * 3.3) << ifb.Pair(row);
  }
  // 30k/7k5 with Vin 24 +- 5 %: 22.8 * (7425 || 10k) / (30300 + 4261.1) =
  // 2.81106 and 25.2 * (7575 || 10k) / (29700 + 4310.0) = 3.19360.
  Listing vin = ListCsv(With(kAdcInput, {"--vin-tolerance", "5%", "--top", "1"}), dir);
  ASSERT_EQ(vin.Pair(1), "30k/7k5");
  EXPECT_NEAR(vin.Number(1, "worst_low"), 2.8110639, 1e-6);
  EXPECT_NEAR(vin.Number(1, "worst_high"), 3.1935957, 1e-6);
}

TEST(FindEndToEnd, NoResultSaysWhy) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      // Within 0.0001 % loaded only 30k/7k5 and 7k5/1k2 are exact; of them
      // 7k5/1k2 is nearest unloaded: 24 * 1k2 / 8k7 = 3.31034 V.  With the
      // window widened, 2k7/390R needs the least: 24 * 390 / 3090 = 3.02913
      // unloaded (+0.97 %), 24 * 374.8 / 3074.8 = 2.9293 loaded (-2.36 %),
      // the least of max(|loaded|, |unloaded| error) over E24 (checked by a
      // brute force of every pair).
      {With(kAdcInput, {"--accuracy", "0.0001%", "--window", "both"}),
       "resdiv-find: no divider within 0.0001% of 3 V loaded; closest with 2 parts: 2k7 / 390R at 2.9293 V "
       "(-2.35659%, unloaded 3.02913 V, Ri 340.8 ohm, 7.767 mA)\n"
       "resdiv-find: no divider within 0.0001% of 3 V unloaded as well; closest with 2 parts: 7k5 / 1k2 at 3 V "
       "(+0%, unloaded 3.31034 V, Ri 1.034 kohm, 2.759 mA)\n"},
      // 10k alone: 10k / 10k gives 2.5 V, 10k+10k / 10k and 10k / 10k||10k
      // both 5/3 V, a tie that goes to the larger pair index.
      {{"--vin", "5", "--vout", "1.8", "--range", "10k..10k", "--max-parts", "3"},
       "resdiv-find: no divider within 1% of 1.8 V; closest with 2 parts: 10k / 10k at 2.5 V (+38.8889%, Ri 5 kohm, "
       "250 uA); with 3 parts: 10k+10k / 10k at 1.66667 V (-7.40741%, Ri 6.667 kohm, 166.7 uA)\n"},
      // The coolest: 24 V / 10.4M = 2.3077 uA, 9M1 takes 2.3077u^2 * 9.1M =
      // 48.46 uW (49 parts of 1 uW), 1M3 6.923 uW (7 parts).
      {{"--vin", "24", "--vout", "3", "--series", "E24", "--max-parts", "2", "--pmax", "1u"},
       "resdiv-find: no divider keeps every part at or below 1 uW; closest with 2 parts: 9M1 / 1M3 at 3 V (+0%, "
       "Ri 1.137 Mohm, 2.308 uA), the upper leg dissipates 48.46 uW: 49 parts of 1 uW would share it, the lower "
       "leg dissipates 6.923 uW: 7 parts of 1 uW would share it\n"},
      // The most current the power limit leaves, not the least: 24 V / 3090 =
      // 7.767 mA, with 2k7 at 163 mW (a brute force of every pair agrees).
      // Of those drawing 1 A, 9R1 / 1R3 runs coolest: 2.3077 A, 48.46 W in
      // the 9R1 (193.8 parts of 250 mW), 6.923 W in the 1R3 (27.7).
      {{"--vin", "24", "--vout", "3", "--series", "E24", "--max-parts", "2", "--current", "1.."},
       "resdiv-find: no divider drawing at least 1 A; closest with 2 parts: 2k7 / 390R at 3.02913 V (+0.970874%, "
       "Ri 340.8 ohm, 7.767 mA)\n"
       "resdiv-find: no divider keeps every part at or below 250 mW; closest with 2 parts: 9R1 / 1R3 at 3 V (+0%, "
       "Ri 1.137 ohm, 2.308 A), the upper leg dissipates 48.46 W: 194 parts of 250 mW would share it, the lower "
       "leg dissipates 6.923 W: 28 parts of 250 mW would share it\n"},
      // A current of at most 1 uA needs 24M; Ri at most 1k needs a lower leg
      // near 1k: nothing meets all but any one.
      {{"--vin", "24", "--vout", "3", "--series", "E3", "--max-parts", "2", "--accuracy", "0.0001%", "--current",
        "..1u", "--ri", "..1k"},
       "resdiv-find: no divider meets the limits, nor all of them but any one\n"},
      {{"--vin", "5", "--vout", "2.5", "--max-parts", "1"},
       "resdiv-find: no divider of 1 part: every divider has 2 or more; closest with 2 parts: 10M / 10M at 2.5 V "
       "(+0%, Ri 5 Mohm, 250 nA)\n"},
      // 100 ohm across the lower leg: at most 24 * (1M || 100) / (10k + 99.99)
      // = 0.2376 V, while unloaded 10k / 1M reaches 23.76 V.
      {{"--vin", "24", "--vout", "3", "--load", "100", "--series", "E24", "--range", "10k..1M", "--max-parts", "2"},
       "resdiv-find: no divider within 1% of 3 V loaded: with the 100 ohm load the loaded output is at most "
       "0.2376 V (10k / 1M)\n"},
      // E24 over 1k..2k from 10 V: at least 10 * 1k / 3k = 3.33 V.
      {{"--vin", "10", "--vout", "1", "--series", "E24", "--range", "1k..2k", "--max-parts", "2"},
       "resdiv-find: no divider within 1% of 1 V: the parts give an output of at least 3.33333 V (2k / 1k)\n"},
      // Every divider of 400 V to 2.5 V puts about 397.5 V across its upper
      // leg, two parts of 200 V in series; the nearest puts the least, with
      // the highest output inside the window: 400 * 35k7 / 5M6557 = 2.52489.
      {{"--vin", "400", "--vout", "2.5", "--max-parts", "2"},
       "resdiv-find: no divider keeps every part at or below 200 V; closest with 2 parts: 5M62 / 35k7 at 2.52489 V "
       "(+0.995456%, Ri 35.47 kohm, 70.73 uA), the upper leg carries 397.5 V: 2 parts of 200 V in series would "
       "carry it\n"
       "resdiv-find: no divider of at most 2 parts; closest with 3 parts: 9M09+9M09 / 115k at 2.51435 V "
       "(+0.573927%, Ri 114.3 kohm, 21.86 uA); with 4 parts: 5M9+5M9 / 200k||118k at 2.5 V (+0%, Ri 73.75 kohm, "
       "33.69 uA)\n"},
  };
  for (const Case& c : cases) {
    Result r = Find(c.args, dir);
    EXPECT_EQ(r.code, 1) << c.args[1];
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(FindEndToEnd, UsageErrors) {
  TempDir dir;
  const std::string hint = "Try 'resdiv-find --help' for more information.\n";
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--vin", "24", "--vout", "3", "--tolerance", "1"},
       "invalid argument '1' for '--tolerance': a percentage needs its '%' sign"},
      {{"--vin", "24", "--vout", "3", "--accuracy", "0.5"},
       "invalid argument '0.5' for '--accuracy': a percentage needs its '%' sign"},
      {{"--vin", "24", "--vout", "3", "--tempco", "50", "--temp", "0..70"},
       "invalid argument '50' for '--tempco': a temperature coefficient needs its unit 'ppm'"},
      {{"--vin", "24", "--vout", "3", "--load", "4k7k"}, "invalid argument '4k7k' for '--load': two multipliers"},
      {{"--vin", "24", "--vout", "3", "--range", "1..2..3"},
       "invalid argument '1..2..3' for '--range': expected digits on both sides of '.'"},
      {{"--vin", "24", "--vout", "3", "--ri", "10k"}, "invalid argument '10k' for '--ri': expected MIN..MAX"},
      {{"--vin", "24", "--vout", "3", "--top", "0"},
       "invalid argument '0' for '--top': expected a whole number from 1 to 100000"},
      {{"--vin", "24", "--vout", "3", "--max-parts", "5"},
       "invalid argument '5' for '--max-parts': expected a whole number from 1 to 4"},
      {{"--vin", "24", "--vout", "3", "--series", "E25"},
       "invalid argument 'E25' for '--series': expected E3, E6, E12, E24, E48, E96 or E192"},
      {{"--vin", "24", "--vout", "3", "--by", "cost"},
       "invalid argument 'cost' for '--by': expected one of 'error' 'worst' 'parts' 'current'"},
      {{"--vin", "-5", "--vout", "3"}, "invalid argument '-5' for '--vin': must be above 0"},
      {{"--vin", "24", "--vout", "30"}, "'--vout' must be below '--vin'"},
      {{"--vref", "0.8", "--vout", "0.5"}, "'--vout' must be above '--vref'"},
      {{"--vin", "24", "--vref", "0.8", "--vout", "3"}, "options '--vin' and '--vref' exclude each other"},
      {{"--vout", "3"}, "option '--vin' or '--vref' is required"},
      {{"--vin", "24"}, "option '--vout' is required"},
      {{"--vin", "24", "--vout", "3", "--series", "E24", "--stock", "p.txt"},
       "options '--series' and '--stock' exclude each other"},
      {{"--vin", "24", "--vout", "3", "--tempco", "50ppm"}, "options '--tempco' and '--temp' go together"},
      {{"--vin", "24", "--vout", "3", "--load-tolerance", "5%"}, "option '--load-tolerance' needs '--load'"},
      {{"--vin", "24", "--vout", "3", "--vref-tolerance", "1%"}, "option '--vref-tolerance' needs '--vref'"},
      {{"--vref", "0.8", "--vout", "3", "--window", "worst,worst"},
       "invalid argument 'worst,worst' for '--window': expected 'loaded', 'both', 'worst' or 'both,worst'"},
      {{"--vref", "0.8", "--vout", "3", "--window", "loaded,both"},
       "invalid argument 'loaded,both' for '--window': expected 'loaded', 'both', 'worst' or 'both,worst'"},
      {{"--vin", "24", "--vout", "3", "--pmax", "0"}, "invalid argument '0' for '--pmax': must be above 0"},
      {{"--vin", "24", "--vout", "3", "--vmax", "None"}, "invalid argument 'None' for '--vmax': not a number"},
      {{"--vin", "24", "--vout", "3", "--ifb", "1n"}, "option '--ifb' needs '--vref'"},
      {{"--vref", "0.8", "--vout", "3", "--ifb", "1n.."},
       "invalid argument '1n..' for '--ifb': a current range needs both ends"},
      {{"--vref", "0.8", "--vout", "3", "--vin-tolerance", "1%"}, "option '--vin-tolerance' needs '--vin'"},
      {{"--vin", "24", "--vout", "3", "--frobnicate"}, "unrecognized or ambiguous option '--frobnicate'"},
      {{"--vin", "24", "--vout", "3", "--t", "5"}, "unrecognized or ambiguous option '--t'"},
      {{"--vin", "24", "--vout"}, "option '--vout' requires an argument"},
      {{"--help=x"}, "option '--help' doesn't allow an argument"},
      {{"-x"}, "invalid option -- 'x'"},
      {{"--vin", "24", "--vout", "3", "extra"}, "extra operand 'extra'"},
  };
  for (const Case& c : cases) {
    Result r = Find(c.args, dir);
    EXPECT_EQ(r.code, 2) << c.message;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "resdiv-find: " + c.message + "\n" + hint);
  }
}

TEST(FindEndToEnd, FilesAndHelp) {
  TempDir dir;
  ranktest::WriteFile(dir.File("bad.txt"), "4k7\n\n# next is wrong\n4k7k\n");
  Result bad = Find({"--vin", "24", "--vout", "3", "--stock", "bad.txt"}, dir);
  EXPECT_EQ(bad.code, 1);
  EXPECT_EQ(bad.err, "resdiv-find: bad.txt:4: '4k7k': two multipliers\n");
  Result none = Find({"--vin", "24", "--vout", "3", "--stock", "none.txt"}, dir);
  EXPECT_EQ(none.code, 1);
  EXPECT_EQ(none.err, "resdiv-find: none.txt: No such file or directory\n");
  Result plot = Find(With(kAdcInput, {"--plot", "no/such/dir/p.svg"}), dir);
  EXPECT_EQ(plot.code, 1);
  EXPECT_EQ(plot.err, "resdiv-find: no/such/dir/p.svg: No such file or directory\n");
  Result full = Find(kAdcInput, dir, "/dev/full");
  EXPECT_EQ(full.code, 1);
  EXPECT_EQ(full.err, "resdiv-find: write error: No space left on device\n");

  // Every option is listed, each with an example beside it or below it.
  Result help = Find({"--help"}, dir);
  EXPECT_EQ(help.code, 0);
  for (const char* option : {"--vin", "--vref", "--vout", "--accuracy", "--load", "--window", "--series", "--stock",
                             "--range", "--max-parts", "--ri", "--current", "--pmax", "--tolerance", "--tempco",
                             "--temp", "--load-tolerance", "--vref-tolerance", "--vmax", "--ifb",
                             "--vin-tolerance", "--top", "--by", "--format", "--plot",
                             "--threads", "--help", "--version"}) {
    size_t at = help.out.find(std::string(" ") + option + " ");
    EXPECT_NE(at, std::string::npos) << option;
  }
  Result version = Find({"--version"}, dir);
  EXPECT_EQ(version.out.rfind("resdiv-find ", 0), 0u);
}

}  // namespace
