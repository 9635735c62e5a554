#include "figures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

Leg Parse(const char* name) {
  Leg leg;
  EXPECT_EQ(ParseName(name, leg), NameError::kNone) << name;
  return leg;
}

TEST(RankFigures, TheReportsWorkedExample) {
  Circuit c{10, 5, true, 35000, 0.01};
  Figures f = ComputeFigures(c, Parse("1000"), Parse("1000"));
  EXPECT_EQ(f.parts, 2);
  EXPECT_DOUBLE_EQ(f.vo, 5);
  // The report rounds the same divider's loaded output to 4.930.
  EXPECT_NEAR(f.voLoad, 10 * (35000.0 / 36.0) / (1000 + 35000.0 / 36.0), 1e-12);
  EXPECT_NEAR(f.voLoad, 4.930, 5e-4);
  EXPECT_DOUBLE_EQ(f.currentMa, 5);
  EXPECT_DOUBLE_EQ(f.riOhms, 500);
  EXPECT_NEAR(f.errorPct, (f.voLoad - 5) / 5 * 100, 1e-12);
  EXPECT_LT(f.worstLow, f.voLoad);
  EXPECT_GT(f.worstHigh, f.voLoad);

  Circuit unloaded{10, 5, false, 0, 0.01};
  Figures u = ComputeFigures(unloaded, Parse("1000"), Parse("1000"));
  EXPECT_EQ(u.voLoad, u.vo);
  EXPECT_EQ(u.errorPct, 0);
  // 1000 (1 + 0.01) over 1000 (1 - 0.01): 10 * 0.99 / 2 = 4.95.
  EXPECT_NEAR(u.worstLow, 4.95, 1e-12);
  EXPECT_NEAR(u.worstHigh, 5.05, 1e-12);
}

// Every part of both legs at nominal * (1 - t) or nominal * (1 + t): 2^parts corners.
void BruteForceCorners(const Circuit& c, const Leg& upper, const Leg& lower, double& low, double& high) {
  int parts = upper.parts + lower.parts;
  low = INFINITY;
  high = -INFINITY;
  for (unsigned mask = 0; mask < (1u << parts); ++mask) {
    double pu[kMaxLegParts];
    double pl[kMaxLegParts];
    for (int i = 0; i < parts; ++i) {
      double factor = (mask >> i) & 1 ? 1 + c.tolerance : 1 - c.tolerance;
      if (i < upper.parts)
        pu[i] = upper.part[i] * factor;
      else
        pl[i - upper.parts] = lower.part[i - upper.parts] * factor;
    }
    double v = LoadedOutput(c, EvaluateLeg(upper, pu), EvaluateLeg(lower, pl));
    low = std::min(low, v);
    high = std::max(high, v);
  }
}

TEST(RankFigures, WorstCaseAgainstEveryCorner) {
  const char* const legs[] = {"4700", "10", "(100-10)", "(910000-10)", "(100||10)", "(4700||100000)", "((10-10)||20)"};
  const Circuit circuits[] = {
      {10, 5, false, 0, 0.01},    {10, 5, true, 35000, 0.01}, {10, 5, true, 100, 0.05},
      {5, 3.3, true, 1000, 0.1},  {-12, -4, true, 2000, 0.02}, {10, 5, true, 35000, 0},
  };
  for (const Circuit& c : circuits) {
    for (const char* u : legs) {
      for (const char* l : legs) {
        Leg upper = Parse(u);
        Leg lower = Parse(l);
        Figures f = ComputeFigures(c, upper, lower);
        double low = 0;
        double high = 0;
        BruteForceCorners(c, upper, lower, low, high);
        double scale = std::fabs(c.vin) * 1e-13;
        EXPECT_NEAR(f.worstLow, low, scale) << u << " / " << l << " vin " << c.vin << " tol " << c.tolerance;
        EXPECT_NEAR(f.worstHigh, high, scale) << u << " / " << l << " vin " << c.vin << " tol " << c.tolerance;
        EXPECT_LE(f.worstLow, f.voLoad + scale);
        EXPECT_GE(f.worstHigh, f.voLoad - scale);
      }
    }
  }
}

}  // namespace
