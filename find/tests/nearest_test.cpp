// The nearest divider to an excluding limit against a brute force over every
// pair: per part count, the least distance of an accepted pair.
#include "nearest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "design_fixture.h"
#include "eseries.h"

namespace {

// The relaxed design decides which pairs count at all, and the limit removed from it is what their
// distance is measured against. Nearness selects the measure.
struct NearCase {
  const char* name;
  Design design;   // the limits, one of which excludes everything
  Design relaxed;  // that limit taken away
  Nearness which;
};

std::vector<NearCase> Cases() {
  std::vector<NearCase> cases;
  // The relaxing step works on a copy, so the design keeps the limit that excludes everything.
  auto add = [&](const char* name, Design d, auto relax, Nearness which) {
    Design r = d;
    relax(r);
    cases.push_back({name, d, r, which});
  };
  // Half to one and a half times the target stays open: pairs beyond that are left out of the
  // brute force and of the search alike, as both use the relaxed design.
  auto widen = [](Design& r) { r.accuracy = 0.5; };
  add("window", Divider(12, 3.298713, 1e-9), widen, Nearness::kLoaded);
  Design both = Divider(24, 3, 1e-6);
  both.loadOhms = 2e3;
  both.windowBoth = true;
  add("window, both outputs", both, widen, Nearness::kLoaded);
  // 500 ohm across a lower leg of 10 ohm or more moves the output by 2 % or
  // more: no divider is within 0.5 % both loaded and unloaded.
  Design unloaded = Divider(24, 3, 0.005);
  unloaded.pmax.reset();
  unloaded.loadOhms = 500;
  unloaded.windowBoth = true;
  add("unloaded", unloaded, [](Design& r) { r.windowBoth = false; }, Nearness::kUnloaded);
  // Parts of 1 % move a 3.3 V output from 12 V by about 2 * 1 % * (1 - 3.3/12) = 1.45 % either
  // way, more than the 1.2 % window, so no pair keeps both corners inside.
  Design worst = Divider(12, 3.3, 0.012);
  worst.tolerance = 0.01;
  worst.windowWorst = true;
  add("worst", worst, [](Design& r) { r.windowWorst = false; }, Nearness::kWorst);
  Design feedback = Divider(0.8, 3.3, 0.01);
  feedback.mode = Mode::kFeedback;
  feedback.ifbMin = -1e-6;
  feedback.ifbMax = 1e-6;
  feedback.windowWorst = true;
  add("worst, feedback", feedback, [](Design& r) { r.windowWorst = false; }, Nearness::kWorst);
  Design ri = Divider(12, 3.3, 0.03);
  // The smallest leg is two 10 ohm parts in parallel, 5 ohms, so two legs in parallel cannot come
  // below 2.5 ohms.
  ri.ri = {std::nullopt, 1.0};
  add("ri", ri, [](Design& r) { r.ri = {}; }, Nearness::kRi);
  Design current = feedback;
  current.windowWorst = false;
  // Two legs of at least 5 ohms each draw about 0.33 A at most from 3.3 V, short of the 1 A asked
  // for.
  current.current = {1.0, 2.0};
  add("current, feedback", current, [](Design& r) { r.current = {}; }, Nearness::kCurrent);
  Design power = Divider(12, 3.3, 0.03);
  // The largest legs are 20k each, so 12 V turns at least 3.6 mW into heat over at most four
  // parts, far above 1 uW for the hottest.
  power.pmax = 1e-6;
  add("power", power, [](Design& r) { r.pmax.reset(); }, Nearness::kPower);
  Design volts = Divider(12, 3.3, 0.03);
  volts.vmax = 1;
  add("voltage", volts, [](Design& r) { r.vmax.reset(); }, Nearness::kVoltage);
  return cases;
}

// The logarithm of the factor by which a value misses the range, so twice too large and twice too
// small are equally far. It is 0 inside the range; 5 against a maximum of 1 gives ln 5 = 1.61. The
// value and the ends must be positive.
double RatioOutside(double v, const QuantityRange& r) {
  if (r.min && v < *r.min) return std::log(*r.min / v);
  if (r.max && v > *r.max) return std::log(v / *r.max);
  return 0;
}

// The distance of an accepted pair, from its figures.
double Distance(const NearCase& c, double ru, double rl, const Accepted& a) {
  const Design& d = c.design;
  double vo = MonotoneValue(c.relaxed, Monotone::kUnloaded, ru, rl);
  // The window comes from the design under test, while the outputs are computed with the relaxed
  // one.
  double lo = d.vout * (1 - d.accuracy);
  double hi = d.vout * (1 + d.accuracy);
  // Distance to the nearer edge, 0 inside: for 3 V within 0.5 % the window is 2.985 to 3.015, and
  // 2.9 is 0.085 outside.
  auto outside = [&](double x) { return std::max({0.0, x - hi, lo - x}); };
  Corners loaded = WorstCorners(c.relaxed, ru, rl, true);
  Corners unloaded = WorstCorners(c.relaxed, ru, rl, false);
  bool unloadedToo = d.windowBoth && d.loadOhms;
  switch (c.which) {
    case Nearness::kLoaded: {
      // Measured from the target itself, not from the edge of the window as in the cases below.
      double far = std::fabs(a.voLoad - d.vout);
      if (unloadedToo) far = std::max(far, std::fabs(vo - d.vout));
      return far;
    }
    case Nearness::kUnloaded: return outside(vo);
    case Nearness::kWorst: {
      double far = std::max(outside(loaded.low), outside(loaded.high));
      if (unloadedToo) far = std::max({far, outside(unloaded.low), outside(unloaded.high)});
      return far;
    }
    case Nearness::kRi: return RatioOutside(MonotoneValue(c.relaxed, Monotone::kRi, ru, rl), d.ri);
    case Nearness::kCurrent: return RatioOutside(MonotoneValue(c.relaxed, Monotone::kCurrent, ru, rl), d.current);
    // The limit is the same for every pair, so the least power or voltage is also the nearest to
    // it.
    case Nearness::kPower: return a.partPowerMax;
    case Nearness::kVoltage: return a.partVoltageMax;
  }
  return 0;
}

TEST(FindNearest, LeastDistanceOfEveryPartCount) {
  for (std::vector<Decimal> values :
       {SeriesValues(Series::kE6, 10, 1000), SeriesValues(Series::kE12, 100, 10000)}) {
    LegClasses c = BuildLegClasses(values, 2).classes;
    for (const NearCase& nc : Cases()) {
      SCOPED_TRACE(nc.name);
      std::map<int, double> least;
      for (size_t u = 0; u < c.size(); ++u) {
        for (size_t l = 0; l < c.size(); ++l) {
          // The strict limit must exclude every pair, or there would be no nearest miss to look
          // for.
          ASSERT_FALSE(Evaluate(nc.design, c, u, l)) << "a divider meets every limit";
          std::optional<Accepted> a = Evaluate(nc.relaxed, c, u, l);
          if (!a) continue;
          double distance = Distance(nc, c.ohms[u], c.ohms[l], *a);
          // The first pair of a part count is inserted; for a later one emplace leaves the entry
          // alone and returns it, and the smaller distance is kept.
          auto [at, fresh] = least.emplace(a->parts, distance);
          if (!fresh) at->second = std::min(at->second, distance);
        }
      }
      ASSERT_FALSE(least.empty());
      std::vector<NearestDivider> found = FindNearest(nc.relaxed, nc.design, c, nc.which);
      ASSERT_EQ(found.size(), least.size());
      for (const NearestDivider& n : found) {
        SCOPED_TRACE(n.accepted.parts);
        ASSERT_TRUE(least.count(n.accepted.parts));
        ASSERT_TRUE(Evaluate(nc.relaxed, c, n.upper, n.lower));
        // Distances are compared rather than the pairs, because several pairs may be equally near.
        double distance = Distance(nc, c.ohms[n.upper], c.ohms[n.lower], n.accepted);
        // The absolute term leaves room for rounding where the least distance is 0.
        EXPECT_NEAR(distance, least[n.accepted.parts], 1e-9 * least[n.accepted.parts] + 1e-15);
      }
    }
  }
}

}  // namespace
