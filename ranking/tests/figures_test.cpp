#include "figures.h"
#include "ranking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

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

double Par(double a, double b) { return a * b / (a + b); }

// A leg spelled out: its parts and how they join, so that each part can be
// put at its own tolerance corner.
struct Shape {
  const char* name;
  std::vector<double> parts;
  double (*ohms)(const double* p);
};
const Shape kShapes[] = {
    {"4700", {4700}, [](const double* p) { return p[0]; }},
    {"10", {10}, [](const double* p) { return p[0]; }},
    {"(100-10)", {100, 10}, [](const double* p) { return p[0] + p[1]; }},
    {"(910000-10)", {910000, 10}, [](const double* p) { return p[0] + p[1]; }},
    {"(100||10)", {100, 10}, [](const double* p) { return Par(p[0], p[1]); }},
    {"(4700||100000)", {4700, 100000}, [](const double* p) { return Par(p[0], p[1]); }},
    {"((10-10)||20)", {10, 10, 20}, [](const double* p) { return Par(p[0] + p[1], p[2]); }},
};

// Every part of both legs at nominal * (1 - t) or nominal * (1 + t): 2^parts corners.
void BruteForceCorners(const Circuit& c, const Shape& upper, const Shape& lower, double& low, double& high) {
  size_t nu = upper.parts.size();
  size_t parts = nu + lower.parts.size();
  low = std::numeric_limits<double>::infinity();
  high = -std::numeric_limits<double>::infinity();
  for (unsigned mask = 0; mask < (1u << parts); ++mask) {
    std::vector<double> pu = upper.parts;
    std::vector<double> pl = lower.parts;
    for (size_t i = 0; i < parts; ++i) {
      double factor = (mask >> i) & 1 ? 1 + c.tolerance : 1 - c.tolerance;
      (i < nu ? pu[i] : pl[i - nu]) *= factor;
    }
    double v = LoadedOutput(c, upper.ohms(pu.data()), lower.ohms(pl.data()));
    low = std::min(low, v);
    high = std::max(high, v);
  }
}

TEST(RankFigures, WorstCaseAgainstEveryCorner) {
  const Circuit circuits[] = {
      {10, 5, false, 0, 0.01},    {10, 5, true, 35000, 0.01}, {10, 5, true, 100, 0.05},
      {5, 3.3, true, 1000, 0.1},  {-12, -4, true, 2000, 0.02}, {10, 5, true, 35000, 0},
  };
  for (const Circuit& c : circuits) {
    for (const Shape& u : kShapes) {
      for (const Shape& l : kShapes) {
        Leg upper = Parse(u.name);
        Leg lower = Parse(l.name);
        ASSERT_EQ(upper.parts, static_cast<int>(u.parts.size())) << u.name;
        Figures f = ComputeFigures(c, upper, lower);
        double low = 0;
        double high = 0;
        BruteForceCorners(c, u, l, low, high);
        double scale = std::fabs(c.vin) * 1e-13;
        EXPECT_NEAR(f.worstLow, low, scale) << u.name << " / " << l.name << " vin " << c.vin << " tol " << c.tolerance;
        EXPECT_NEAR(f.worstHigh, high, scale) << u.name << " / " << l.name << " vin " << c.vin << " tol " << c.tolerance;
        EXPECT_LE(f.worstLow, f.voLoad + scale);
        EXPECT_GE(f.worstHigh, f.voLoad - scale);
      }
    }
  }
}

// A divider of negative voltages is its positive mirror: every voltage and
// the current change sign, Ri does not, the error is taken against |Vout| (so
// it changes sign with the voltages), and the ranking keys are the same.
TEST(RankFigures, NegativeVoltagesMirrorThePositiveDivider) {
  const Circuit circuits[] = {
      {10, 5, false, 0, 0.01}, {10, 5, true, 35000, 0.01}, {24, 3, true, 10000, 0.05}, {5, 3.3, true, 1000, 0},
  };
  const char* const legs[][2] = {
      {"1000", "1000"}, {"(100||10)", "4700"}, {"(910000-10)", "((10-10)||20)"}, {"69800", "10000"}};
  for (const Circuit& c : circuits) {
    Circuit mirror = c;
    mirror.vin = -c.vin;
    mirror.vout = -c.vout;
    for (const auto& [upperName, lowerName] : legs) {
      SCOPED_TRACE(std::string(upperName) + " / " + lowerName + " vin " + std::to_string(c.vin));
      const Leg upper = Parse(upperName);
      const Leg lower = Parse(lowerName);
      const Figures p = ComputeFigures(c, upper, lower);
      const Figures m = ComputeFigures(mirror, upper, lower);
      // The negative divider's figures from their definitions.
      const double ru = upper.ohms;
      const double rl = lower.ohms;
      const double rp = c.loaded ? rl * c.loadOhms / (rl + c.loadOhms) : rl;
      const double voLoad = mirror.vin * rp / (ru + rp);
      const double scale = 1e-12 * std::fabs(c.vin);
      EXPECT_NEAR(m.vo, mirror.vin * rl / (ru + rl), scale);
      EXPECT_NEAR(m.voLoad, voLoad, scale);
      EXPECT_NEAR(m.errorPct, (voLoad - mirror.vout) / std::fabs(mirror.vout) * 100, 1e-10);
      EXPECT_NEAR(m.currentMa, mirror.vin / (ru + rl) * 1000, 1e-12 * std::fabs(m.currentMa));
      EXPECT_NEAR(m.riOhms, ru * rl / (ru + rl), 1e-12 * m.riOhms);
      EXPECT_LE(m.worstLow, m.voLoad);
      EXPECT_GE(m.worstHigh, m.voLoad);
      // Exactly the mirror: negating the input voltage rounds nothing.
      EXPECT_EQ(m.vo, -p.vo);
      EXPECT_EQ(m.voLoad, -p.voLoad);
      EXPECT_EQ(m.errorPct, -p.errorPct);
      EXPECT_EQ(m.worstLow, -p.worstHigh);
      EXPECT_EQ(m.worstHigh, -p.worstLow);
      EXPECT_EQ(m.currentMa, -p.currentMa);
      EXPECT_EQ(m.riOhms, p.riOhms);
      EXPECT_EQ(m.parts, p.parts);
      const RankKeys kp = MakeKeys(p, c.vout, 7);
      const RankKeys km = MakeKeys(m, mirror.vout, 7);
      EXPECT_EQ(km.error, kp.error);
      EXPECT_EQ(km.worst, kp.worst);
      EXPECT_EQ(km.range, kp.range);
      EXPECT_EQ(km.current, kp.current);
      EXPECT_EQ(km.parts, kp.parts);
    }
  }
}

}  // namespace

// A huge load or input voltage overflows the plain products: the figures stay
// finite and match the limit they tend to (no load; a fraction of Vin).
TEST(RankFigures, HugeLoadsAndVoltagesStayFinite) {
  struct Case {
    const char* what;
    Circuit circuit;
    double vo;      // independently: vin * Rl / (Ru + Rl) with Ru = 3000, Rl = 1000
    double voLoad;
  };
  const Case cases[] = {
      {"load 1e308 ohm", {10, 2.5, true, 1e308, 0.01}, 2.5, 2.5},
      {"load infinite", {10, 2.5, true, std::numeric_limits<double>::infinity(), 0.01}, 2.5, 2.5},
      {"Vin 1e306 V", {1e306, 2.5e305, false, 0, 0.01}, 2.5e305, 2.5e305},
      {"Vin 1e306 V into 1e305 ohm", {1e306, 2.5e305, true, 1e305, 0.01}, 2.5e305, 2.5e305},
      {"load 1e-300 ohm", {10, 2.5, true, 1e-300, 0.01}, 2.5, 10 * 1e-300 / 3000},
  };
  for (const Case& c : cases) {
    Figures f = ComputeFigures(c.circuit, Parse("3000"), Parse("1000"));
    EXPECT_NEAR(f.vo, c.vo, std::fabs(c.vo) * 1e-15) << c.what;
    EXPECT_NEAR(f.voLoad, c.voLoad, std::fabs(c.voLoad) * 1e-12) << c.what;
    for (double v : {f.worstLow, f.worstHigh, f.errorPct, f.currentMa, f.riOhms}) EXPECT_TRUE(std::isfinite(v)) << c.what;
  }
}
