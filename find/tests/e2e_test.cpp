// The built resdiv-find run as a user runs it, each run in a temporary
// directory of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "quantity.h"
#include "find_options.h"
#include "checkers.h"
#include "run_program.h"

namespace {

using harness::Outcome;
using harness::TempDir;

// resdiv-find in dir, its list in a file there (or in /dev/full).
Outcome Find(const std::vector<std::string>& args, const TempDir& dir,
             harness::Stdout stdoutMode = harness::Stdout::kFile) {
  std::vector<std::string> command = {FIND_BINARY};
  command.insert(command.end(), args.begin(), args.end());
  return harness::RunIn(dir.path(), {.command = command, .stdinMode = harness::Stdin::kFile, .stdoutMode = stdoutMode});
}

const std::vector<std::string> kAdcInput = {"--vin", "24", "--vout", "3.0", "--load", "10k",
                                            "--series", "E24", "--max-parts", "2"};

std::vector<std::string> With(std::vector<std::string> args, std::initializer_list<std::string> more) {
  args.insert(args.end(), more);
  return args;
}

// 24 V to 3.0 V into 10 kOhm: 7500/1200 and 30k/7k5 are both exact loaded.
// With every error counted (resolution 0) they lead; by default 68k/330k
// (-0.0757 %, in the same 0.1 % step as 0) comes between them, nearer 100k.
TEST(FindEndToEnd, BothExactDividersLeadTheList) {
  TempDir dir;
  Outcome r = Find(With(kAdcInput, {"--format", "csv", "--resolution", "0%"}), dir);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::vector<std::vector<std::string>> records;
  ASSERT_TRUE(harness::ReadCsvStrict(r.out, records)) << r.out;
  ASSERT_EQ(records.size(), 6u);  // the header and the default 5 rows
  EXPECT_EQ(records[0][1], "upper");
  EXPECT_EQ(records[1][1] + "/" + records[1][2], "30k/7k5");
  EXPECT_EQ(records[2][1] + "/" + records[2][2], "7k5/1k2");
  for (size_t row : {size_t{1}, size_t{2}}) {
    EXPECT_EQ(std::stod(records[row][8]), 0) << row;  // error_pct
    EXPECT_EQ(records[row][3], "2");
  }
  EXPECT_NE(std::stod(records[3][8]), 0);
}

TEST(FindEndToEnd, JsonParsesAndTheSvgIsWellFormed) {
  TempDir dir;
  Outcome r = Find(With(kAdcInput, {"--format", "json", "--top", "3", "--plot", dir.File("plot.svg")}), dir);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  harness::WriteFile(dir.File("list.json"), r.out);
  std::vector<std::string> lines =
      harness::Lines(harness::RunChecker(harness::fs::path(FIND_TEST_SCRIPTS) / "check_find_json.py",
                                         dir.File("list.json"), dir.path()));
  std::vector<std::string> rows;
  for (const std::string& line : lines)
    if (line.find('=') == std::string::npos) rows.push_back(line);
  ASSERT_EQ(rows.size(), 3u) << lines[0];
  EXPECT_EQ(rows[0], "1\t30k\t7k5\t2\tsingle\tsingle");
  // The inputs as understood, the defaults filled in: 0.1 % is a tenth of the 1 % tolerance.
  for (const char* input : {"vin=24", "vref=null", "vout=3", "load_ohms=10000", "series=\"E24\"", "max_parts=2",
                            "top=3", "by=\"error\"", "rtotal_ohms=100000.0", "resolution_pct=0.1", "tolerance_pct=1",
                            "window=\"loaded\"", "format=\"json\""})
    EXPECT_NE(std::find(lines.begin(), lines.end(), input), lines.end()) << input;
  // Every option of the table is among the inputs, under its name with '_'
  // for '-' and its unit after it: --accuracy as accuracy_pct.
  FindOptions options;
  FindSeen seen;
  for (const Option& option : FindOptionTable(options, seen)) {
    if (option.name == "help" || option.name == "version") continue;
    std::string key(option.name);
    std::replace(key.begin(), key.end(), '-', '_');
    bool listed = std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.rfind(key + "=", 0) == 0 || line.rfind(key + "_", 0) == 0;
    });
    EXPECT_TRUE(listed) << option.name;
  }
  std::vector<std::string> svg =
      harness::Lines(harness::RunChecker(harness::kCheckers / "check_svg.py", dir.File("plot.svg"), dir.path()));
  ASSERT_FALSE(svg.empty());
  EXPECT_EQ(svg[0].rfind("points ", 0), 0u) << svg[0];
  EXPECT_NE(svg[0].find("listed 3 labelled 1,2,3"), std::string::npos) << svg[0];
}

// The plot's points are every accepted divider, not only the listed ones:
// as many as the longest list holds.
TEST(FindEndToEnd, PlotDrawsEveryAcceptedDivider) {
  TempDir dir;
  Outcome all = Find(With(kAdcInput, {"--format", "csv", "--top", "100000"}), dir);
  ASSERT_EQ(all.exitCode, 0) << all.err;
  std::vector<std::vector<std::string>> records;
  ASSERT_TRUE(harness::ReadCsvStrict(all.out, records));
  ASSERT_GT(records.size(), 20u);
  Outcome r = Find(With(kAdcInput, {"--plot", dir.File("plot.svg")}), dir);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> svg =
      harness::Lines(harness::RunChecker(harness::kCheckers / "check_svg.py", dir.File("plot.svg"), dir.path()));
  ASSERT_FALSE(svg.empty());
  EXPECT_EQ(svg[0].substr(0, svg[0].find(" listed")), "points " + std::to_string(records.size() - 1)) << svg[0];
  std::string svgText = harness::ReadFile(dir.File("plot.svg"));
  EXPECT_NE(svgText.find(std::to_string(records.size() - 1) +
                         " points: all the accepted dividers of at most 2 parts (within ±1% of 3 V loaded"),
            std::string::npos);
  EXPECT_NE(svgText.find("class=\"window\""), std::string::npos);
}

TEST(FindEndToEnd, FeedbackAndStockRuns) {
  TempDir dir;
  harness::WriteFile(dir.File("parts.txt"), "# drawer\n10k\n22k\n47k\n100k\n220k\n470k\n1M\n2M2\n4M7\n10M\n1M\n");
  Outcome stock = Find({"--vin", "48", "--vout", "2.5", "--current", "5u..20u", "--range", "10k..10M", "--stock",
                       "parts.txt", "--format", "csv"},
                      dir);
  ASSERT_EQ(stock.exitCode, 0) << stock.err;
  std::vector<std::vector<std::string>> records;
  ASSERT_TRUE(harness::ReadCsvStrict(stock.out, records));
  ASSERT_GT(records.size(), 1u);
  const auto current =
      static_cast<size_t>(std::find(records[0].begin(), records[0].end(), "current_ma") - records[0].begin());
  ASSERT_LT(current, records[0].size());
  for (size_t i = 1; i < records.size(); ++i) {
    double ma = std::stod(records[i][current]);
    EXPECT_TRUE(ma >= 0.005 && ma <= 0.020) << ma;
  }
  Outcome feedback = Find({"--vref", "0.8", "--vout", "3.3", "--series", "E24", "--tolerance", "1%",
                          "--vref-tolerance", "1.5%", "--top", "1", "--format", "csv"},
                         dir);
  ASSERT_EQ(feedback.exitCode, 0) << feedback.err;
  ASSERT_TRUE(harness::ReadCsvStrict(feedback.out, records));
  ASSERT_EQ(records.size(), 4u);
  // 0.8 * (1 + 75/24) = 3.3 exactly, 99k: nearest 100k of the exact ones.
  EXPECT_EQ(records[1][1] + "/" + records[1][2], "75k/24k");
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
  Outcome r = Find(With(args, {"--format", "csv"}), dir);
  Listing listing;
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(harness::ReadCsvStrict(r.out, listing.records)) << r.out;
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
  Listing adc = ListCsv(With(kAdcInput, {"--top", "100000", "--resolution", "0%"}), dir);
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
       "resdiv-find: no divider of at most 2 parts; closest with 3 parts: 162k+162k / 2k05 at 2.51495 V "
       "(+0.598068%, Ri 2.037 kohm, 1.227 mA); with 4 parts: 162k+162k / 2k+35R7 at 2.49752 V (-0.0992836%, "
       "Ri 2.023 kohm, 1.227 mA)\n"},
  };
  for (const Case& c : cases) {
    Outcome r = Find(c.args, dir);
    EXPECT_EQ(r.exitCode, 1) << c.args[1];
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
       "invalid argument '1' for '--tolerance': a percentage needs its '%' sign: '--tolerance 1%'"},
      {{"--vin", "24", "--vout", "3", "--accuracy", "0.5"},
       "invalid argument '0.5' for '--accuracy': a percentage needs its '%' sign: '--accuracy 0.5%'"},
      {{"--vin", "24", "--vout", "3", "--tempco", "50", "--temp", "0..70"},
       "invalid argument '50' for '--tempco': a temperature coefficient needs its unit 'ppm'"},
      {{"--vin", "24", "--vout", "3", "--load", "4k7k"}, "invalid argument '4k7k' for '--load': two multipliers"},
      {{"--vin", "24", "--vout", "3", "--range", "1..2..3"},
       "invalid argument '1..2..3' for '--range': MAX '2..3': expected digits on both sides of '.'"},
      {{"--vin", "24", "--vout", "3", "--ri", "10k"},
       "invalid argument '10k' for '--ri': expected a range MIN..MAX, not one value: '10k..' for at least 10k, "
       "'..10k' for at most"},
      {{"--vin", "24", "--vout", "3", "--top", "+1"},
       "invalid argument '+1' for '--top': expected a whole number from 0 to 100000"},
      {{"--vin", "24", "--vout", "3", "--max-parts", "5"},
       "invalid argument '5' for '--max-parts': expected a whole number from 2 to 4"},
      {{"--vin", "24", "--vout", "3", "--max-parts", "1"},
       "invalid argument '1' for '--max-parts': expected a whole number from 2 to 4"},
      {{"--vin", "24", "--vout", "3", "--series", "E25"},
       "invalid argument 'E25' for '--series': expected E3, E6, E12, E24, E48, E96 or E192"},
      {{"--vin", "24", "--vout", "3", "--by", "cost"},
       "invalid argument 'cost' for '--by': expected one of 'error' 'worst' 'parts' 'current' 'size'"},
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
      {{"--vin", "24", "--vout", "3", "--frobnicate"}, "unrecognized option '--frobnicate'"},
      {{"--vin", "24", "--vout", "3", "--t", "5"},
       "option '--t' is ambiguous; possibilities: '--tolerance' '--tempco' '--temp' '--top' '--threads'"},
      {{"--vin", "24", "--vout"}, "option '--vout' requires an argument"},
      {{"--help=x"}, "option '--help' doesn't allow an argument"},
      {{"-x"}, "invalid option -- 'x'"},
      {{"--vin", "24", "--vout", "3", "extra"}, "extra operand 'extra'"},
      {{"--vin", "24", "--vout", "3", "--upper", "10k+1k+1k"},
       "invalid argument '10k+1k+1k' for '--upper': a leg is one part, or two in series (10k+1k) or in parallel "
       "(10k||10k)"},
      {{"--vin", "24", "--vout", "3", "--lower", "10k||"}, "invalid argument '10k||' for '--lower': no digits"},
      {{"--vin", "24", "--upper", "10k"}, "option '--vout' is required"},
      {{"--vin", "24", "--upper", "30k", "--lower", "7k5", "--format", "csv"},
       "a check of one divider is written as a table: '--format' does not apply"},
      {{"--resistance", "12k", "--vin", "24"}, "options '--resistance' and '--vin' exclude each other"},
      {{"--resistance", "12k", "--lower", "1k"}, "options '--resistance' and '--lower' exclude each other"},
      // What is wrong with the value as given.
      {{"--vin", "24", "--vout", "3", "--accuracy", "-1%"},
       "invalid argument '-1%' for '--accuracy': must not be negative"},
      {{"--vin", "24", "--vout", "3", "--pmax", "-1"}, "invalid argument '-1' for '--pmax': must not be negative"},
      {{"--vin", "24", "--vout", "3", "--current", "-1m..1m"},
       "invalid argument '-1m..1m' for '--current': MIN '-1m': must not be negative"},
      {{"--vin", "24", "--vout", "3", "--current", "100uA"},
       "invalid argument '100uA' for '--current': expected a range MIN..MAX, not one value: '100uA..' for at least "
       "100uA, '..100uA' for at most"},
      {{"--vin", "24", "--vout", "3", "--range", "-10..10"},
       "invalid argument '-10..10' for '--range': MIN '-10': a resistance must be above 0, not negative"},
      {{"--vin", "24", "--vout", "3", "--load", "-10k"},
       "invalid argument '-10k' for '--load': a resistance must be above 0, not negative"},
      {{"--vin", "24", "--vout", "3", "--tempco", "20000ppm", "--temp", "-40..85"},
       "options '--tempco' and '--temp' drift a part by 130%, which would take it to zero or below"},
      {{"--vin", "24", "--vout", "3", "--tempco", "50ppm", "--temp", "-1000..85"},
       "invalid argument '-1000..85' for '--temp': MIN '-1000': below absolute zero, -273.15 C"},
      {{"--vref", "0.8", "--vout", "0.8"}, "'--vout' must be above '--vref'"},
      {{"--vin", "24", "--vout", "3", "--plot", "best.png"},
       "invalid argument 'best.png' for '--plot': the plot's file name must end in '.svg'"},
  };
  for (const Case& c : cases) {
    Outcome r = Find(c.args, dir);
    EXPECT_EQ(r.exitCode, 2) << c.message;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "resdiv-find: " + c.message + "\n" + hint);
  }
}

TEST(FindEndToEnd, FilesAndHelp) {
  TempDir dir;
  harness::WriteFile(dir.File("bad.txt"), "4k7\n\n# next is wrong\n4k7k\n");
  Outcome bad = Find({"--vin", "24", "--vout", "3", "--stock", "bad.txt"}, dir);
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(bad.err, "resdiv-find: bad.txt:4: '4k7k': two multipliers\n");
  // A huge range end is named in a few characters, not in hundreds of digits.
  Outcome huge = Find({"--vin", "24", "--vout", "3", "--range", "1..1e300", "--max-parts", "2"}, dir);
  EXPECT_EQ(huge.exitCode, 1);
  EXPECT_EQ(huge.err, "resdiv-find: the resistances span too many digits (1R to 1e+300 ohms): at most 12 from the "
                      "smallest step to the largest value\n");
  Outcome none = Find({"--vin", "24", "--vout", "3", "--stock", "none.txt"}, dir);
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_EQ(none.err, "resdiv-find: none.txt: No such file or directory\n");
  Outcome plot = Find(With(kAdcInput, {"--plot", "no/such/dir/p.svg"}), dir);
  EXPECT_EQ(plot.exitCode, 1);
  EXPECT_EQ(plot.err, "resdiv-find: no/such/dir/p.svg: No such file or directory\n");
  Outcome full = Find(kAdcInput, dir, harness::Stdout::kDevFull);
  EXPECT_EQ(full.exitCode, 1);
  EXPECT_EQ(full.err, "resdiv-find: write error: No space left on device\n");

  // Every option is listed, each with an example beside it or below it.
  Outcome help = Find({"--help"}, dir);
  EXPECT_EQ(help.exitCode, 0);
  for (const char* option : {"--vin", "--vref", "--vout", "--accuracy", "--load", "--window", "--series", "--stock",
                             "--range", "--max-parts", "--ri", "--current", "--pmax", "--tolerance", "--tempco",
                             "--temp", "--load-tolerance", "--vref-tolerance", "--vmax", "--ifb", "--vin-tolerance",
                             "--top", "--by", "--rtotal", "--resolution", "--format", "--wide", "--plot", "--threads", "--upper", "--lower", "--resistance",
                             "--help", "--version"}) {
    size_t at = help.out.find(std::string(" ") + option + " ");
    EXPECT_NE(at, std::string::npos) << option;
  }
  Outcome version = Find({"--version"}, dir);
  EXPECT_EQ(version.out.rfind("resdiv-find ", 0), 0u);
}

std::vector<std::vector<std::string>> Csv(const Outcome& r) {
  std::vector<std::vector<std::string>> records;
  EXPECT_TRUE(harness::ReadCsvStrict(r.out, records)) << r.out;
  return records;
}

// 5 V -> 1.8 V over every default (E96 1..10M, four parts, 100k preferred,
// 0.1 % steps): the first row is the 2-part one nearest 100k within 0.1 %.
// 63k4/35k7: 99.1k, 5 * 35.7 / 99.1 = 1.801211 V, +0.0673 %; 64k9/36k5
// (101.4k, -0.0110 %) is in the same step and 1.4 % from 100k, not 0.9 %.
TEST(FindEndToEnd, DefaultsGiveTheSizeAnEngineerBuilds) {
  TempDir dir;
  Outcome r = Find({"--vin", "5", "--vout", "1.8", "--format", "csv"}, dir);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::vector<std::string>> records = Csv(r);
  ASSERT_GT(records.size(), 1u);
  EXPECT_EQ(records[1][1] + "/" + records[1][2], "63k4/35k7");
  EXPECT_EQ(records[1][3], "2");
  double total = std::stod(records[1][4]) + std::stod(records[1][5]);
  EXPECT_TRUE(total > 50e3 && total < 200e3) << total;
  EXPECT_LT(std::fabs(std::stod(records[1][8])), 0.1);
  EXPECT_NEAR(std::stod(records[1][8]), 0.0673, 1e-4);

  // The default table fits 100 columns; the wide one adds the exact ohms.
  Outcome table = Find({"--vin", "5", "--vout", "1.8"}, dir);
  ASSERT_EQ(table.exitCode, 0) << table.err;
  for (const std::string& line : harness::Lines(table.out)) EXPECT_LE(line.size(), 100u) << line;
  EXPECT_EQ(table.out.find("upper_ohms"), std::string::npos);
  EXPECT_EQ(table.out.find("line"), std::string::npos);
  Outcome wide = Find({"--vin", "5", "--vout", "1.8", "--wide"}, dir);
  EXPECT_NE(wide.out.find("upper_ohms"), std::string::npos);
  EXPECT_NE(wide.out.find("  63400.000"), std::string::npos);
}

// 3 V -> 1 V from 1k 2k 10k 20k 100k 200k: 2k/1k, 20k/10k and 200k/100k are
// one ratio; without a load only the one nearest the preferred size is
// listed: |ln(300k/100k)| = 1.10 < |ln(30k/100k)| = 1.20, and with --rtotal
// 30k, 20k/10k.  With a load they differ and each is listed.
TEST(FindEndToEnd, OneRatioListedOnceAtTheNearestSize) {
  TempDir dir;
  harness::WriteFile(dir.File("parts.txt"), "1k\n2k\n10k\n20k\n100k\n200k\n");
  struct Case {
    std::vector<std::string> more;
    std::vector<std::string> exact;  // the rows within 0.01 % (1G takes 0.0067 % from 200k/100k), in order
  };
  const Case cases[] = {
      {{}, {"200k/100k"}},
      {{"--rtotal", "30k"}, {"20k/10k"}},
      {{"--load", "1G", "--resolution", "0%"}, {"2k/1k", "20k/10k", "200k/100k"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--vin", "3", "--vout", "1", "--stock", "parts.txt", "--max-parts", "2",
                                     "--format", "csv", "--accuracy", "0.5%"};
    args.insert(args.end(), c.more.begin(), c.more.end());
    Outcome r = Find(args, dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> exact;
    for (const std::vector<std::string>& record : Csv(r))
      if (record[0] != "rank" && std::fabs(std::stod(record[8])) < 0.01) exact.push_back(record[1] + "/" + record[2]);
    EXPECT_EQ(exact, c.exact) << c.more.size();
  }
}

// Dividers of one exact ratio used to land in different cells of the
// ranking by the rounding of their ohms: 453R/150R was listed before
// 4k53/1k5.  Now each ratio is listed once, and the order is the exact one,
// computed here in integers from the values in hundredths of an ohm:
// 10 V -> 2.5 V, error = (3 Rl - Ru) / (Ru + Rl) of the target, so the step
// is floor(1000 |3 Rl - Ru| / (Ru + Rl)); the size compares max(T/P, P/T).
TEST(FindEndToEnd, EqualDividersTieExactly) {
  TempDir dir;
  Outcome r = Find({"--vin", "10", "--vout", "2.5", "--series", "E96", "--max-parts", "2", "--top", "100000",
                   "--format", "csv"},
                  dir);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::vector<std::string>> records = Csv(r);
  ASSERT_GT(records.size(), 50u);
  __extension__ typedef __int128 Big;
  struct Row {
    Big u, l;
    std::string name;
  };
  std::vector<Row> rows;
  for (size_t i = 1; i < records.size(); ++i) {
    Big u = static_cast<Big>(std::llround(std::stod(records[i][4]) * 100));
    Big l = static_cast<Big>(std::llround(std::stod(records[i][5]) * 100));
    rows.push_back({u, l, records[i][1] + "/" + records[i][2]});
  }
  const Big p = 100000 * 100;
  auto abs = [](Big v) { return v < 0 ? -v : v; };
  // -1, 0, 1 as a ranks before, ties with or ranks after b.
  auto compare = [&](const Row& a, const Row& b) {
    Big ta = a.u + a.l, tb = b.u + b.l;
    Big stepA = 1000 * abs(3 * a.l - a.u) / ta, stepB = 1000 * abs(3 * b.l - b.u) / tb;
    if (stepA != stepB) return stepA < stepB ? -1 : 1;
    // max(T/P, P/T) as num/den
    Big na = ta >= p ? ta : p, da = ta >= p ? p : ta;
    Big nb = tb >= p ? tb : p, db = tb >= p ? p : tb;
    if (na * db != nb * da) return na * db < nb * da ? -1 : 1;
    Big ea = abs(3 * a.l - a.u) * tb, eb = abs(3 * b.l - b.u) * ta;
    if (ea != eb) return ea < eb ? -1 : 1;
    return 0;
  };
  for (size_t i = 0; i + 1 < rows.size(); ++i)
    EXPECT_LE(compare(rows[i], rows[i + 1]), 0) << rows[i].name << " before " << rows[i + 1].name;
  for (size_t i = 0; i < rows.size(); ++i)
    for (size_t j = i + 1; j < rows.size(); ++j)
      ASSERT_NE(rows[i].u * rows[j].l, rows[j].u * rows[i].l) << rows[i].name << " and " << rows[j].name;
  // Ratio 3.02: 60k4/20k (80.4k) is the one nearest 100k; 45k3/15k is 60.3k.
  std::vector<std::string> names;
  for (const Row& row : rows) names.push_back(row.name);
  for (const char* absent : {"453R/150R", "4k53/1k5", "45k3/15k"})
    EXPECT_EQ(std::find(names.begin(), names.end(), absent), names.end()) << absent;
  EXPECT_NE(std::find(names.begin(), names.end(), "60k4/20k"), names.end());
}

// A part count with no divider gets a line saying why; the others are listed.
// From 10k alone, 3 V -> 1 V: 10k+10k / 10k is exact; two parts give only
// 10k/10k (1.5 V), four parts 20k or 5k a leg (1.5, 0.6 or 2.4 V).
TEST(FindEndToEnd, EmptyGroupsAreNamed) {
  TempDir dir;
  harness::WriteFile(dir.File("parts.txt"), "10k\n");
  Outcome r = Find({"--vin", "3", "--vout", "1", "--stock", "parts.txt", "--format", "csv"}, dir);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err,
            "resdiv-find: no 2-part divider within 1% of 1 V\n"
            "resdiv-find: no 4-part divider within 1% of 1 V\n");
  std::vector<std::vector<std::string>> records = Csv(r);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1][1] + "/" + records[1][2], "10k+10k/10k");
  // Reached but excluded by another limit: from 10k and 20k the only 2-part
  // divider, 20k/10k, draws 3 V / 30k = 100 uA; 20k+20k / 20k draws 50 uA.
  harness::WriteFile(dir.File("two.txt"), "10k\n20k\n");
  Outcome limited = Find({"--vin", "3", "--vout", "1", "--stock", "two.txt", "--current", "..50u"}, dir);
  EXPECT_EQ(limited.exitCode, 0);
  EXPECT_EQ(limited.err,
            "resdiv-find: no 2-part divider within 1% of 1 V meets the other limits\n"
            "resdiv-find: no 4-part divider within 1% of 1 V\n");
}

// The cost of a search is known before it starts: a stock file whose legs
// would pass the memory budget is refused at once, with the count and the
// options that narrow it, and a file without end stops at the size limit.
TEST(FindEndToEnd, SearchesBeyondTheBudgetAreRefusedUpFront) {
  TempDir dir;
  std::string values;
  for (int i = 0; i < 10000; ++i) values += std::to_string(1000 + i) + "\n";
  harness::WriteFile(dir.File("drawer.txt"), values);
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"--stock", "drawer.txt", "--range", "1k..11k"},
       "resdiv-find: the 10000 part values of drawer.txt from 1 kohm to 11 kohm make 100020000 legs of up to two parts "
       "(4.4 GB to build); at most 12201611 fit in 537 MB: narrow --range or the file, or give --max-parts 2 for legs "
       "of one part\n"},
      {{"--stock", "/dev/zero"}, "resdiv-find: /dev/zero: larger than 4 MiB: not a list of parts at hand\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--vin", "24", "--vout", "3"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Outcome r = Find(args, dir);
    EXPECT_EQ(r.exitCode, 1) << c.args[1];
    EXPECT_EQ(r.err, c.err) << c.args[1];
    EXPECT_EQ(r.out, "");
  }
  // With one part a leg the same file is 10000 legs, well within it.
  Outcome two = Find({"--vin", "24", "--vout", "3", "--stock", "drawer.txt", "--range", "1k..11k", "--max-parts", "2"},
                    dir);
  EXPECT_EQ(two.exitCode, 0) << two.err;
  EXPECT_EQ(two.out.rfind("rank", 0), 0u);
}

}  // namespace

namespace {

// Every divider of a CSV listing as "upper/lower".
std::vector<std::string> Dividers(const std::string& csv) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> pairs;
  if (!harness::ReadCsvStrict(csv, records)) return {"not CSV"};
  for (size_t i = 1; i < records.size(); ++i) pairs.push_back(records[i][1] + "/" + records[i][2]);
  return pairs;
}

// A stock list holds parts, not values: with one 10k there is no 10k/10k
// and no 10k+10k leg, with two there are both.  The file is as a
// spreadsheet writes it: a byte order mark, column names, CR LF, units.
TEST(FindEndToEnd, StockQuantitiesBoundEveryDivider) {
  TempDir dir;
  harness::WriteFile(dir.File("one.txt"), "\xef\xbb\xbfValue,Qty\r\n10 kOhm,1\r\n20k\xce\xa9;1\r\n");
  harness::WriteFile(dir.File("two.txt"), "10k ohms 2\n20K OHM\n");
  // 10 V to 5 V within 50 %: 10k/20k (6.67 V) and 20k/10k (3.33 V) only;
  // 10k/10k, 20k/20k and the three-part 10k+10k/20k need two of a value.
  Outcome one = Find({"--vin", "10", "--vout", "5", "--accuracy", "50%", "--stock", "one.txt", "--top", "100",
                     "--format", "csv"},
                    dir);
  ASSERT_EQ(one.exitCode, 0) << one.err;
  EXPECT_EQ(one.err, "resdiv-find: no 3-part divider within 50% of 5 V\nresdiv-find: no 4-part divider within 50% of 5 V\n");
  EXPECT_EQ(Dividers(one.out), (std::vector<std::string>{"10k/20k", "20k/10k"}));
  // A load of 1 Gohm keeps dividers of one ratio apart (each its own size),
  // and moves the output by at most 5 ppm.
  Outcome two = Find({"--vin", "10", "--vout", "5", "--accuracy", "0.01%", "--load", "1G", "--stock", "two.txt",
                     "--top", "100", "--format", "csv"},
                    dir);
  ASSERT_EQ(two.exitCode, 0) << two.err;
  // 5 V takes equal legs; 10k+10k is the class of 20k, listed as
  // 20k.  20k+10k and 20k||10k on both sides use the two 10k; 10k+10k on
  // both sides (four) or 20k+10k over 10k+10k+10k are not there to build.
  std::vector<std::string> exact = Dividers(two.out);
  std::sort(exact.begin(), exact.end());
  EXPECT_EQ(exact, (std::vector<std::string>{"10k/10k", "20k+10k/20k+10k", "20k+20k/20k+20k", "20k/20k",
                                             "20k||10k/20k||10k"}));
}

// Stock values outside 1 ohm..10 Mohm are used unless a range is given;
// what a given range leaves out is counted.
TEST(FindEndToEnd, StockValuesOutsideTheDefaultRange) {
  TempDir dir;
  harness::WriteFile(dir.File("wide.txt"), "0R5\n1R\n22M\n47M\n");
  // A load of 1 Gohm keeps dividers of one ratio apart: 47M || 1G = 44.89M
  // gives 2 * 44.89 / 91.89 = 0.977 V, within 5 %.
  // No power limit: 1 V across 0R5 is 2 W.
  Outcome all = Find({"--vin", "2", "--vout", "1", "--accuracy", "5%", "--load", "1G", "--stock", "wide.txt",
                     "--max-parts", "2", "--pmax", "none", "--format", "csv"},
                    dir);
  ASSERT_EQ(all.exitCode, 0) << all.err;
  EXPECT_EQ(all.err, "");
  std::vector<std::string> every = Dividers(all.out);
  std::sort(every.begin(), every.end());
  EXPECT_EQ(every, (std::vector<std::string>{"0R5/0R5", "1R/1R", "22M/22M", "47M/47M"}));
  Outcome narrowed = Find({"--vin", "2", "--vout", "1", "--accuracy", "5%", "--load", "1G", "--stock", "wide.txt",
                          "--max-parts", "2", "--pmax", "none", "--range", "1..10M", "--format", "csv"},
                         dir);
  ASSERT_EQ(narrowed.exitCode, 0) << narrowed.err;
  EXPECT_EQ(narrowed.err, "resdiv-find: 3 stock values outside --range 1 ohm to 10 Mohm left out\n");
  EXPECT_EQ(Dividers(narrowed.out), (std::vector<std::string>{"1R/1R"}));
}

// One leg fixed: the other is searched.  24 V to 3 V: with the lower leg
// 7k5 the upper one is 24/3 - 1 = 7 times it, 52k5 = 51k+1k5 exactly (E24);
// with the upper 30k+1k the lower is 31k/7 = 4428.57..., and 4k3+130R is
// 4430 (+0.032 %).  A fixed leg takes its own parts from the stock.
TEST(FindEndToEnd, OneLegFixed) {
  TempDir dir;
  Outcome lower = Find({"--vin", "24", "--vout", "3", "--series", "E24", "--lower", "7k5", "--top", "1", "--format",
                       "csv"},
                      dir);
  ASSERT_EQ(lower.exitCode, 0) << lower.err;
  EXPECT_EQ(Dividers(lower.out), (std::vector<std::string>{"51k+1k5/7k5"}));
  Outcome upper = Find({"--vin", "24", "--vout", "3", "--series", "E24", "--upper", "1k+30k", "--max-parts", "4",
                       "--top", "1", "--format", "csv"},
                      dir);
  ASSERT_EQ(upper.exitCode, 0) << upper.err;
  ASSERT_EQ(Dividers(upper.out).size(), 1u);
  EXPECT_EQ(Dividers(upper.out)[0].substr(0, 7), "30k+1k/");
  harness::WriteFile(dir.File("s.txt"), "10k 1\n20k\n");
  // 10 V to 5 V with the upper leg 10k: its 10k is the one in the drawer, so
  // the lower leg cannot be 10k; 20k||20k is.
  Outcome stock = Find({"--vin", "10", "--vout", "5", "--accuracy", "0%", "--stock", "s.txt", "--upper", "10k",
                       "--format", "csv"},
                      dir);
  ASSERT_EQ(stock.exitCode, 0) << stock.err;
  EXPECT_EQ(Dividers(stock.out), (std::vector<std::string>{"10k/20k||20k"}));
}

// Both legs fixed: the check of one divider, every figure by hand.
//   30k / 7k5 from 24 V into 10k: unloaded 24 * 7.5 / 37.5 = 4.8 V; the lower
//   leg with the load 7.5k * 10k / 17.5k = 4285.714, so 24 * 4285.714 /
//   34285.714 = 24 / 8 = 3 V loaded.  Current 24 / 37.5k = 640 uA, loaded
//   (24 - 3) / 30k = 700 uA.  Ri 30k * 7.5k / 37.5k = 6k.  The upper part at
//   24 - 3 = 21 V: 441 / 30k = 14.7 mW; the lower at 4.8 V: 23.04 / 7.5k =
//   3.072 mW.  Worst case, 1 % parts: 30.3k over 7425 || 10k = 4261.1191:
//   24 * 4261.1191 / 34561.1191 = 2.9590147 V; 29.7k over 7575 || 10k =
//   4310.0996: 24 * 4310.0996 / 34010.0996 = 3.0415198 V; of 3 V that is
//   -0.0409853 / 3 = -1.36618 % and +0.0415198 / 3 = +1.38399 %.
TEST(FindEndToEnd, CheckOfOneDivider) {
  TempDir dir;
  const std::string figures =
      "divider      30k / 7k5 (2 parts)\n"
      "source       Vin 24 V, load 10 kohm\n"
      "output       3 V loaded, 4.8 V unloaded\n";
  const std::string rest =
      "current      640 uA unloaded, 700 uA loaded\n"
      "Ri           6 kohm\n"
      "upper 30k    21 V, 14.7 mW\n"
      "lower 7k5    4.8 V, 3.072 mW\n";
  Outcome bare = Find({"--upper", "30k", "--lower", "7k5", "--vin", "24", "--load", "10k"}, dir);
  EXPECT_EQ(bare.exitCode, 0) << bare.err;
  EXPECT_EQ(bare.err, "");
  EXPECT_EQ(bare.out, figures + rest +
                          "worst case   2.95901 V to 3.04152 V, parts within 1%\n"
                          "limit        power at most 250 mW a part: met\n"
                          "limit        voltage at most 200 V a part: met\n"
                          "limit        at most 4 parts: met\n");
  Outcome target = Find({"--upper", "30k", "--lower", "7k5", "--vin", "24", "--load", "10k", "--vout", "3",
                        "--current", "..500u"},
                       dir);
  EXPECT_EQ(target.exitCode, 1);
  EXPECT_EQ(target.out, figures + "error        +0% of 3 V\n" + rest +
                            "worst case   2.95901 V to 3.04152 V (-1.36618% to +1.38399%), parts within 1%\n"
                            "limit        window ±1% of 3 V loaded: met\n"
                            "limit        current at most 500 uA: not met\n"
                            "limit        power at most 250 mW a part: met\n"
                            "limit        voltage at most 200 V a part: met\n"
                            "limit        at most 4 parts: met\n");
  EXPECT_EQ(target.err, "resdiv-find: limit not met: current at most 500 uA: current 640 uA\n");
  // The worst case as a limit: 2.95901 V lies 1.37 % below 3 V, outside 1 %.
  Outcome worst = Find({"--upper", "30k", "--lower", "7k5", "--vin", "24", "--load", "10k", "--vout", "3", "--window",
                       "worst"},
                      dir);
  EXPECT_EQ(worst.exitCode, 1);
  EXPECT_EQ(worst.err,
            "resdiv-find: limit not met: worst case within the window, loaded: worst case 2.95901 V to 3.04152 V "
            "(-1.36618% to +1.38399%)\n");
  // A series leg: each part at its share of the leg's voltage.  20k+10k over
  // 7k5 unloaded from 24 V: 640 uA, 12.8 V and 8.192 mW in the 20k, 6.4 V and
  // 4.096 mW in the 10k.
  Outcome series = Find({"--upper", "10k+20k", "--lower", "7k5", "--vin", "24"}, dir);
  EXPECT_EQ(series.exitCode, 0) << series.err;
  EXPECT_NE(series.out.find("upper 20k    12.8 V, 8.192 mW\nupper 10k    6.4 V, 4.096 mW\n"), std::string::npos)
      << series.out;
}

// --resistance: 12.34 kohm of at most 3 E24 parts.  11k + 1k1 + 240 =
// 12340 exactly; the next best are within 0.002 %, each checked here from
// its own name.
TEST(FindEndToEnd, OneResistanceOfSeveralParts) {
  TempDir dir;
  Outcome r = Find({"--resistance", "12.34k", "--series", "E24", "--max-parts", "3", "--format", "csv"}, dir);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::vector<std::string>> records;
  ASSERT_TRUE(harness::ReadCsvStrict(r.out, records)) << r.out;
  ASSERT_EQ(records.size(), 6u);
  EXPECT_EQ(records[1][1], "11k+1k1+240R");
  EXPECT_EQ(std::stod(records[1][4]), 0);
  // Values of the names, worked out by hand:
  //   (200k+43k)||13k = 243k * 13k / 256k = 12339.84375
  //   (68k||15k)+51R  = 68k * 15k / 83k + 51 = 12289.157 + 51 = 12340.157
  //   240k||(13k+9R1) = 240k * 13009.1 / 253009.1 = 12340.204
  //   (39k||18k)+24R  = 39k * 18k / 57k + 24 = 12315.789 + 24 = 12339.789
  const std::pair<const char*, double> next[] = {{"(200k+43k)||13k", 12339.84375},
                                                 {"(68k||15k)+51R", 12340.157},
                                                 {"240k||(13k+9R1)", 12340.204},
                                                 {"(39k||18k)+24R", 12339.789}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(records[i + 2][1], next[i].first);
    EXPECT_EQ(records[i + 2][2], "3");
    EXPECT_NEAR(std::stod(records[i + 2][3]), next[i].second, 1e-3);
  }
  // With two parts the best is 240k||13k = 3120M / 253k = 12332.0
  // (-0.065 %), ahead of 12k+330R (-0.081 %).
  Outcome two = Find({"--resistance", "12.34k", "--series", "E24", "--max-parts", "2", "--top", "1", "--format",
                     "csv"},
                    dir);
  ASSERT_TRUE(harness::ReadCsvStrict(two.out, records)) << two.out;
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1][1], "240k||13k");
}

}  // namespace
