// The worst case against an enumeration of every corner: each part at either
// end of its tolerance, with a tempco of either sign, at either end of the
// temperature range, the load, the source and Ifb each at either end.  The
// output is computed here from the circuit alone, not with the code's
// corner argument.
#include "design.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "design_fixture.h"

namespace {

// A leg of one to two parts, in series or in parallel.
struct TestLeg {
  std::vector<double> parts;
  bool parallel = false;
};

double LegOhms(const TestLeg& leg, const std::vector<double>& values) {
  if (values.size() == 1) return values[0];
  if (leg.parallel) return values[0] * values[1] / (values[0] + values[1]);
  return values[0] + values[1];
}

struct WorstCase {
  const char* name;
  Design design;
  TestLeg upper;
  TestLeg lower;
};

std::vector<WorstCase> Cases() {
  std::vector<WorstCase> cases;
  auto add = [&](const char* name, Design d, TestLeg u, TestLeg l) { cases.push_back({name, d, u, l}); };
  Design divider = Target(Mode::kDivider, 24, 3);
  divider.tolerance = 0.01;
  add("divider, two parts", divider, {{30e3}}, {{7.5e3}});
  Design loaded = divider;
  loaded.loadOhms = 10e3;
  loaded.loadTolerance = 0.05;
  loaded.vinTolerance = 0.05;
  loaded.tempco = 100e-6;
  loaded.tempMin = 0;  // asymmetric about 25 C
  loaded.tempMax = 70;
  add("divider, four parts, load, Vin", loaded, {{22e3, 8.2e3}}, {{15e3, 15e3}, true});
  Design warm = loaded;
  warm.tempMin = 30;  // not containing 25 C: the far end, 70, decides
  warm.tempMax = 70;
  warm.tolerance = 0.001;
  add("divider, range above 25 C", warm, {{4.7e3, 1e3}, true}, {{1e3}});
  Design cold = warm;
  cold.tempMin = -55;
  cold.tempMax = 10;
  cold.tempco = 250e-6;
  add("divider, range below 25 C", cold, {{100e3}}, {{4.7e3, 10e3}});
  Design feedback = Target(Mode::kFeedback, 0.8, 3.3);
  feedback.vrefTolerance = 0.015;
  feedback.tempco = 50e-6;
  feedback.tempMin = -40;
  feedback.tempMax = 85;
  add("feedback", feedback, {{100e3, 12e3}}, {{39e3}});
  Design ifb = feedback;
  ifb.ifbMin = -50e-9;
  ifb.ifbMax = 200e-9;
  ifb.ifb = 75e-9;
  ifb.loadOhms = 47e3;
  ifb.loadTolerance = 0.1;
  add("feedback, load, Ifb", ifb, {{330e3, 330e3}, true}, {{68e3, 10e3}});
  // An Ifb that draws more than Vref / Rle out of the middle: the output
  // falls with Ru, and the two-corner argument no longer holds.
  Design reversed = Target(Mode::kFeedback, 0.5, 0.6);
  reversed.tolerance = 0.05;
  reversed.ifbMin = -20e-6;
  reversed.ifbMax = -15e-6;
  reversed.ifb = -17.5e-6;
  reversed.loadOhms = 200e3;
  reversed.loadTolerance = 0.2;
  reversed.vrefTolerance = 0.02;
  add("feedback, Ifb reversing the slope", reversed, {{10e3, 2e3}}, {{100e3}, true});
  return cases;
}

// Every corner: 2 tolerance signs x 2 tempco signs per part, both ends of the
// temperature range, the load, the source and Ifb.
Corners Enumerate(const WorstCase& c, bool loaded) {
  const Design& d = c.design;
  std::vector<double> nominal = c.upper.parts;
  nominal.insert(nominal.end(), c.lower.parts.begin(), c.lower.parts.end());
  size_t n = nominal.size();
  size_t nu = c.upper.parts.size();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  Corners extremes{kInf, -kInf};
  for (double temp : {d.tempMin, d.tempMax}) {
    for (size_t signs = 0; signs < (size_t{1} << (2 * n)); ++signs) {
      std::vector<double> values;
      for (size_t i = 0; i < n; ++i) {
        double tolerance = (signs >> (2 * i)) & 1 ? d.tolerance : -d.tolerance;
        double tempco = (signs >> (2 * i + 1)) & 1 ? d.tempco : -d.tempco;
        values.push_back(nominal[i] * (1 + tolerance) * (1 + tempco * (temp - 25)));
      }
      double ru = LegOhms(c.upper, {values.begin(), values.begin() + static_cast<long>(nu)});
      double rl = LegOhms(c.lower, {values.begin() + static_cast<long>(nu), values.end()});
      double sourceTolerance = d.mode == Mode::kDivider ? d.vinTolerance : d.vrefTolerance;
      for (double load : {1 - d.loadTolerance, 1 + d.loadTolerance}) {
        for (double source : {1 - sourceTolerance, 1 + sourceTolerance}) {
          for (double ifb : {d.ifbMin, d.ifbMax}) {
            double rle = loaded && d.loadOhms ? 1 / (1 / rl + 1 / (*d.loadOhms * load)) : rl;
            double out = d.mode == Mode::kDivider ? d.source * source * rle / (ru + rle)
                                                  : d.source * source * (1 + ru / rle) + ifb * ru;
            extremes.low = std::min(extremes.low, out);
            extremes.high = std::max(extremes.high, out);
          }
        }
      }
    }
  }
  return extremes;
}

TEST(WorstCorners, AgreeWithEveryCorner) {
  for (const WorstCase& c : Cases()) {
    double ru = LegOhms(c.upper, c.upper.parts);
    double rl = LegOhms(c.lower, c.lower.parts);
    for (bool loaded : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (loaded ? ", loaded" : ", unloaded"));
      Corners expected = Enumerate(c, loaded);
      Corners got = WorstCorners(c.design, ru, rl, loaded);
      EXPECT_NEAR(got.low, expected.low, 1e-12 * std::fabs(expected.low));
      EXPECT_NEAR(got.high, expected.high, 1e-12 * std::fabs(expected.high));
    }
  }
}

// The header's example: 30k / 7k5 into 10k, 1 % and 100 ppm/K over 0..70 C:
// 3.0603 V at the high corner, above a 2 % window's 3.06.
TEST(WorstCorners, HeaderExample) {
  Design d = Target(Mode::kDivider, 24, 3);
  d.loadOhms = 10e3;
  d.tempco = 100e-6;
  d.tempMin = 0;
  d.tempMax = 70;
  EXPECT_NEAR(WorstCorners(d, 30e3, 7.5e3).high, 3.0603, 5e-5);
}

}  // namespace
