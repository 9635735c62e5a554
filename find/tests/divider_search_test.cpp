// The search against its pair-by-pair reference: the same rows in the same
// order, over small candidate sets and a table of option sets that exercises
// every limit, both modes and exact ties.
#include "divider_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "design_fixture.h"
#include "eseries.h"

namespace {

struct CandidateSet {
  const char* name;
  std::vector<StockPart> parts;
};

std::vector<StockPart> AnyNumber(const std::vector<Decimal>& values) {
  std::vector<StockPart> parts;
  for (const Decimal& v : values) parts.push_back({v, kAnyNumber});
  return parts;
}

// A drawer with few of each: one or two of a value, three of 1k.
std::vector<StockPart> Drawer() {
  return {{{2, 3}, 1}, {{2, 2}, 2}, {{75, 1}, 1}, {{24, 1}, 1}, {{1, 3}, 3}, {{47, 2}, 1}, {{33, 1}, 2},
          {{68, 2}, kAnyNumber}, {{15, 3}, 1}, {{1, 4}, 1}, {{22, 2}, 0}};
}

std::vector<CandidateSet> CandidateSets() {
  return {
      {"E6 10..1k", AnyNumber(SeriesValues(Series::kE6, 10, 1000))},
      {"E12 100..10k", AnyNumber(SeriesValues(Series::kE12, 100, 10000))},
      // A stock list with duplicates and values that coincide as legs
      // (2000||200 = 750||240, 1k+1k = 2k).
      {"stock", AnyNumber({{2, 3}, {2, 2}, {75, 1}, {24, 1}, {1, 3}, {2, 2}, {47, 2}, {1, 3}, {33, 1}, {68, 2}, {15, 3}})},
      {"drawer", Drawer()},
  };
}

struct OptionSet {
  const char* name;
  Design design;
  Listing listing;
};

std::vector<OptionSet> OptionSets() {
  std::vector<OptionSet> sets;
  auto add = [&](const char* name, Design d, Listing l = {}) { sets.push_back({name, d, l}); };
  add("plain", Divider(12, 3.3, 0.05));
  Design loaded = Divider(24, 3, 0.05);
  loaded.loadOhms = 10e3;
  add("loaded", loaded);
  Design both = loaded;
  both.windowBoth = true;
  add("window both", both);
  Design feedback = Divider(0.8, 3.3, 0.03);
  feedback.mode = Mode::kFeedback;
  feedback.vrefTolerance = 0.015;
  add("feedback", feedback);
  Design feedbackLoaded = feedback;
  feedbackLoaded.loadOhms = 47e3;
  add("feedback loaded", feedbackLoaded, {3, SortKey::kWorst});
  Design ri = Divider(5, 1.8, 0.05);
  ri.ri = {300.0, 2000.0};
  add("ri", ri);
  Design current = Divider(5, 1.8, 0.05);
  current.current = {std::nullopt, 2e-3};
  add("current", current, {4, SortKey::kCurrent});
  Design pmax = Divider(12, 2.5, 0.05);
  pmax.pmax = 0.03;
  add("pmax", pmax);
  Design two = Divider(12, 5, 0.05);
  two.maxParts = 2;
  add("two parts", two);
  Design three = Divider(12, 5, 0.05);
  three.maxParts = 3;
  add("three parts", three, {2, SortKey::kParts});
  // Vout = Vin/2: every equal pair is exact, so ties decide the order.
  add("exact ties", Divider(10, 5, 0.001), {6, SortKey::kError});
  add("exact only", Divider(10, 5, 0), {0, SortKey::kError});
  Design worst = Divider(9, 2, 0.02);
  worst.tolerance = 0.005;
  worst.tempco = 100e-6;
  worst.tempMin = -40;
  worst.tempMax = 85;
  add("all rows, worst case", worst, {0, SortKey::kWorst});
  // By worst, the walks end by the far corner's bound: each uncertainty alone.
  add("worst, plain", Divider(12, 3.3, 0.05), {5, SortKey::kWorst});
  Design loadSpread = loaded;
  loadSpread.loadTolerance = 0.05;
  add("worst, load tolerance", loadSpread, {4, SortKey::kWorst});
  add("worst, feedback", feedback, {4, SortKey::kWorst});
  add("worst, drift", worst, {3, SortKey::kWorst});
  // The ratings: a voltage that only series pairs of near-equal parts keep,
  // and none at all; the worst case as the window, loaded and both.
  Design volts = Divider(12, 3.3, 0.05);
  volts.vmax = 5;
  volts.pmax.reset();
  add("vmax", volts);
  Design unrated = Divider(12, 3.3, 0.05);
  unrated.vmax.reset();
  unrated.pmax.reset();
  add("no ratings", unrated, {6, SortKey::kCurrent});
  Design windowWorst = loadSpread;
  windowWorst.accuracy = 0.04;
  windowWorst.tolerance = 0.005;
  windowWorst.vinTolerance = 0.01;
  windowWorst.windowWorst = true;
  add("window worst", windowWorst);
  add("window worst, by worst", windowWorst, {3, SortKey::kWorst});
  Design bothWorst = windowWorst;
  bothWorst.windowBoth = true;
  bothWorst.accuracy = 0.3;
  add("window both,worst", bothWorst, {0, SortKey::kError});
  Design ifb = feedbackLoaded;
  ifb.ifbMin = -2e-6;
  ifb.ifbMax = 5e-6;
  ifb.ifb = 1.5e-6;
  ifb.windowWorst = true;
  ifb.accuracy = 0.06;
  add("feedback, Ifb, window worst", ifb, {4, SortKey::kWorst});
  add("feedback, Ifb", ifb, {0, SortKey::kError});
  // The preferred size and the resolution: the walks end by the bucket and
  // the size's bound; every pair of the bar's bucket nearer in size is seen.
  auto sized = [](size_t top, SortKey by, double resolution, double preferred) {
    Listing l{top, by};
    l.resolution = resolution;
    l.preferredOhms = preferred;
    return l;
  };
  add("rtotal 1k", Divider(12, 3.3, 0.05), sized(4, SortKey::kError, 0.001, 1e3));
  add("rtotal 30k, loaded", loaded, sized(4, SortKey::kError, 0.001, 30e3));
  add("resolution 0", Divider(12, 3.3, 0.05), sized(4, SortKey::kError, 0, 100e3));
  add("resolution 2%", Divider(12, 3.3, 0.05), sized(3, SortKey::kError, 0.02, 5e3));
  add("by size", Divider(12, 3.3, 0.05), sized(3, SortKey::kSize, 0.001, 2e3));
  add("by size, feedback loaded", feedbackLoaded, sized(3, SortKey::kSize, 0.001, 50e3));
  add("by parts, rtotal", three, sized(2, SortKey::kParts, 0.005, 700));
  add("by current, rtotal", current, sized(3, SortKey::kCurrent, 0.001, 3e3));
  add("by worst, rtotal", worst, sized(3, SortKey::kWorst, 0.001, 800));
  add("exact ties, rtotal", Divider(10, 5, 0.001), sized(6, SortKey::kError, 0.0005, 1.5e3));
  // Loaded, the size is the legs' own: far above and below what the load
  // allows (Rl || 10k under 10k keeps Ru under 70k), with errors all equal
  // or all distinct; then Ifb pulling the output down as Ru grows.
  add("loaded, rtotal 1M", loaded, sized(4, SortKey::kError, 0.001, 1e6));
  add("loaded, rtotal 300", loaded, sized(4, SortKey::kError, 0.001, 300));
  add("loaded, resolution 0, rtotal 2k", loaded, sized(4, SortKey::kError, 0, 2e3));
  add("loaded, resolution 5%", loaded, sized(4, SortKey::kError, 0.05, 100e3));
  add("loaded, resolution 5%, rtotal 1M", loaded, sized(3, SortKey::kParts, 0.05, 1e6));
  add("feedback loaded, resolution 5%, rtotal 200", feedbackLoaded, sized(3, SortKey::kError, 0.05, 200));
  Design ifbDown = feedbackLoaded;
  ifbDown.ifbMin = ifbDown.ifbMax = ifbDown.ifb = -20e-6;
  add("feedback, Ifb down, resolution 5%", ifbDown, sized(3, SortKey::kError, 0.05, 20e3));
  Design none = Divider(10, 3.3, 0.05);
  none.ri = {1e9, std::nullopt};
  add("nothing", none);
  return sets;
}

std::string Show(const Ranked& r) {
  return r.upper + " / " + r.lower + " line " + std::to_string(r.keys.line);
}

// Bit for bit, field by field: the bytes that pad Figures after parts are no
// figure, and a copy need not keep them.
bool SameFigures(const Figures& a, const Figures& b) {
  static_assert(sizeof(Figures) == 14 * sizeof(double), "a new figure joins the list below");
  auto doubles = [](const Figures& x) {
    return std::array{x.upperOhms, x.lowerOhms, x.vo, x.voLoad, x.errorPct, x.worstLow, x.worstHigh,
                      x.currentMa, x.riOhms, x.partPowerMax, x.partVoltageMax, x.worstLowPct, x.worstHighPct};
  };
  const auto da = doubles(a), db = doubles(b);
  return a.parts == b.parts && std::memcmp(da.data(), db.data(), sizeof da) == 0;
}

TEST(FindDividers, SameRowsAsThePairByPairReference) {
  // Fixed legs: one side a single leg the user gave, the other the set.
  const LegClasses fixedSeries = LegClasses::OneLeg({{47, 2}, {1, 3}}, LegKind::kSeries);
  const LegClasses fixedParallel = LegClasses::OneLeg({{33, 2}, {33, 2}}, LegKind::kParallel);
  for (const CandidateSet& set : CandidateSets()) {
    LegsBuilt built = BuildStockLegClasses(set.parts, 2);
    ASSERT_EQ(built.error, "");
    const LegClasses& c = built.classes;
    struct Sides {
      const char* name;
      const LegClasses* uppers;
      const LegClasses* lowers;
    };
    const Sides sides[] = {{"", &c, &c}, {", upper 4k7+1k", &fixedSeries, &c}, {", lower 330R||330R", &c, &fixedParallel}};
    for (const Sides& side : sides) {
    for (const OptionSet& o : OptionSets()) {
      SCOPED_TRACE(std::string(set.name) + side.name + ", " + o.name);
      Found reference = FindDividersPairByPair(o.design, *side.uppers, *side.lowers, o.listing);
      if (side.uppers == side.lowers) {
        EXPECT_EQ(reference.rows.empty(), std::strcmp(o.name, "nothing") == 0);
      }
      for (int threads : {1, 3}) {
        Found fast = FindDividers(o.design, *side.uppers, *side.lowers, o.listing, threads);
        ASSERT_EQ(fast.rows.size(), reference.rows.size()) << threads;
        for (size_t i = 0; i < fast.rows.size(); ++i) {
          const Ranked& f = fast.rows[i];
          const Ranked& r = reference.rows[i];
          ASSERT_EQ(Show(f), Show(r)) << "row " << i;
          EXPECT_TRUE(SameFigures(f.figures, r.figures)) << "row " << i;
        }
        EXPECT_LE(fast.evaluated, reference.evaluated);
      }
    }
    }
  }
}

// The bounds by size, on sets dense enough that many upper legs have pairs
// in the bar's bucket at every size: loaded, so that the size is the legs'
// own, with the preferred size inside, above and below what the legs reach,
// the errors all equal (a resolution the width of the window), in steps, or
// all distinct; and Ifb pulling the output down as Ru grows.
TEST(FindDividers, SizeBoundsAsThePairByPairReference) {
  struct Set {
    LegsBuilt built;
    int maxParts;
  };
  const Set sets[] = {{BuildLegClasses(SeriesValues(Series::kE192, 1e3, 1e5), 1), 2},
                      {BuildLegClasses(SeriesValues(Series::kE24, 100, 1e5), 2), 4}};
  Design loaded = Divider(24, 3, 0.01);
  loaded.loadOhms = 10e3;
  Design wide = loaded;
  wide.accuracy = 0.05;
  Design feedback = Divider(0.8, 3.3, 0.02);
  feedback.mode = Mode::kFeedback;
  feedback.loadOhms = 47e3;
  Design ifbDown = feedback;
  ifbDown.ifbMin = ifbDown.ifbMax = ifbDown.ifb = -5e-6;
  struct Case {
    const char* name;
    Design design;
    double resolution;
    double preferred;
  };
  const Case cases[] = {
      {"loaded", loaded, 0.001, 100e3},     {"loaded, resolution 5%", loaded, 0.05, 100e3},
      {"loaded, rtotal 20k", loaded, 0.05, 20e3}, {"loaded, rtotal 1M", wide, 0.05, 1e6},
      {"loaded, rtotal 300", wide, 0.05, 300},    {"loaded, resolution 0", wide, 0, 30e3},
      {"feedback", feedback, 0.02, 10e3},        {"feedback, Ifb down", ifbDown, 0.02, 30e3},
  };
  for (const Set& set : sets) {
    const LegClasses& classes = set.built.classes;
    for (Case c : cases) {
      c.design.maxParts = set.maxParts;
      for (size_t top : {size_t{1}, size_t{4}}) {
        SCOPED_TRACE(std::to_string(classes.size()) + " classes, " + c.name + ", top " + std::to_string(top));
        Listing listing{top, SortKey::kError};
        listing.resolution = c.resolution;
        listing.preferredOhms = c.preferred;
        Found reference = FindDividersPairByPair(c.design, classes, listing);
        ASSERT_FALSE(reference.rows.empty());
        for (int threads : {1, 3}) {
          Found fast = FindDividers(c.design, classes, listing, threads);
          ASSERT_EQ(fast.rows.size(), reference.rows.size()) << threads;
          for (size_t i = 0; i < fast.rows.size(); ++i)
            EXPECT_EQ(Show(fast.rows[i]), Show(reference.rows[i])) << threads << " threads, row " << i;
        }
      }
    }
  }
}

// The drawer against an enumeration of its own: every leg of one part or
// two (two of one value only where there are two), every pair of legs whose
// parts the drawer holds, within 5 % of 3.3 V from 12 V into 1 Mohm (a load
// keeps dividers of one ratio apart).  The search must accept exactly these
// dividers, each with its fewest parts.
TEST(FindDividers, LimitedStockAsAnEnumerationOfParts) {
  std::vector<StockPart> drawer = Drawer();
  std::vector<double> ohms;
  std::vector<uint32_t> counts;
  for (const StockPart& p : drawer) {
    ohms.push_back(p.value.ToDouble());
    counts.push_back(p.count);
  }
  struct RawLeg {
    double ohms;
    std::vector<size_t> parts;
  };
  std::vector<RawLeg> legs;
  for (size_t a = 0; a < ohms.size(); ++a) {
    legs.push_back({ohms[a], {a}});
    for (size_t b = a; b < ohms.size(); ++b) {
      legs.push_back({ohms[a] + ohms[b], {a, b}});
      legs.push_back({ohms[a] * ohms[b] / (ohms[a] + ohms[b]), {a, b}});
    }
  }
  // (upper, lower) rounded to 10^-6 ohm -> the fewest parts.
  std::map<std::pair<long long, long long>, size_t> expected;
  auto key = [](double u, double l) { return std::pair{std::llround(u * 1e6), std::llround(l * 1e6)}; };
  for (const RawLeg& u : legs) {
    for (const RawLeg& l : legs) {
      std::vector<uint32_t> used(ohms.size(), 0);
      for (size_t p : u.parts) ++used[p];
      for (size_t p : l.parts) ++used[p];
      bool held = true;
      for (size_t p = 0; p < used.size(); ++p) held = held && used[p] <= counts[p];
      double loaded = l.ohms * 1e6 / (l.ohms + 1e6);
      double out = 12 * loaded / (u.ohms + loaded);
      if (!held || std::fabs(out - 3.3) > 3.3 * 0.05) continue;
      size_t parts = u.parts.size() + l.parts.size();
      auto [at, fresh] = expected.emplace(key(u.ohms, l.ohms), parts);
      if (!fresh) at->second = std::min(at->second, parts);
    }
  }
  LegsBuilt built = BuildStockLegClasses(drawer, 2);
  Design design = Divider(12, 3.3, 0.05);
  design.loadOhms = 1e6;
  Listing every;
  every.top = 0;
  Found found = FindDividers(design, built.classes, every, 2);
  std::map<std::pair<long long, long long>, size_t> listed;
  for (const Ranked& r : found.rows)
    listed[key(r.figures.upperOhms, r.figures.lowerOhms)] = static_cast<size_t>(r.figures.parts);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(listed, expected);
}

// The plot's sample: the same points as the reference's for any number of
// threads, every accepted divider when they fit, a thinned even share when not.
TEST(FindDividers, PlotSampleAsThePairByPairReference) {
  for (const CandidateSet& set : CandidateSets()) {
    LegsBuilt built = BuildStockLegClasses(set.parts, 2);
    for (const OptionSet& o : OptionSets()) {
      size_t accepted = 0;
      for (size_t u = 0; u < built.classes.size(); ++u)
        for (size_t l = 0; l < built.classes.size(); ++l) accepted += Evaluate(o.design, built.classes, u, l) ? 1 : 0;
      for (size_t capacity : {size_t{5}, size_t{64}, kMaxPlotPoints}) {
        SCOPED_TRACE(std::string(set.name) + ", " + o.name + ", capacity " + std::to_string(capacity));
        Listing listing = o.listing;
        listing.plotPoints = capacity;
        Found reference = FindDividersPairByPair(o.design, built.classes, listing);
        EXPECT_LE(reference.sample.size(), capacity);
        if (accepted <= capacity) {
          EXPECT_EQ(reference.sample.size(), accepted);
        } else {
          EXPECT_GT(reference.sampleStride, 1u);
        }
        for (int threads : {1, 3}) {
          Found fast = FindDividers(o.design, built.classes, listing, threads);
          EXPECT_EQ(fast.sampleStride, reference.sampleStride) << threads;
          ASSERT_EQ(fast.sample.size(), reference.sample.size()) << threads;
          for (size_t i = 0; i < fast.sample.size(); ++i) {
            EXPECT_EQ(fast.sample[i].riOhms, reference.sample[i].riOhms) << threads << " point " << i;
            EXPECT_EQ(fast.sample[i].errorPct, reference.sample[i].errorPct) << threads << " point " << i;
            EXPECT_LE(std::fabs(fast.sample[i].errorPct), 100 * o.design.accuracy + 1e-9);
          }
        }
      }
    }
  }
}

// Each part count has its list, fewest parts first, and an identical
// divider is listed once, with its fewest parts; without a load, one ratio
// once per part count, at the size nearest the preferred one.  E12 over
// 100..10k has no two values within 2 % of each other, so the only 2-part
// ratio within 1 % of 1:1 is 1:1 itself, nearest 100k as 10k/10k.
TEST(FindDividers, ListsPerPartCountAndEachRatioOnce) {
  LegsBuilt built = BuildLegClasses(SeriesValues(Series::kE12, 100, 10000), 2);
  Found found = FindDividers(Divider(10, 5, 0.01), built.classes, {3, SortKey::kError}, 2);
  ASSERT_EQ(found.rows.size(), 7u);
  EXPECT_EQ(Show(found.rows[0]).substr(0, 9), "10k / 10k");
  for (size_t i = 1; i < found.rows.size(); ++i) EXPECT_LE(found.rows[i - 1].figures.parts, found.rows[i].figures.parts);
  for (size_t i = 0; i < found.rows.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      const Figures& a = found.rows[i].figures;
      const Figures& b = found.rows[j].figures;
      double cross = a.upperOhms * b.lowerOhms - b.upperOhms * a.lowerOhms;
      bool sameRatio = std::fabs(cross) < 1e-9 * a.upperOhms * b.lowerOhms;
      EXPECT_FALSE(sameRatio && a.parts == b.parts) << Show(found.rows[i]) << " and " << Show(found.rows[j]);
    }
  }
}

// The hottest part decides: 48 V across 10k + 10k puts 57.6 mW into each
// part, a single 20k takes 115 mW.
TEST(FindDividers, PmaxChoosesMorePartsWhenOneRunsHot) {
  LegsBuilt built = BuildLegClasses({{1, 4}, {2, 4}}, 2);
  Design d = Divider(96, 48, 0.001);
  d.pmax = 0.1;
  // Preferred 40k: of the 1:1 dividers of four parts, 10k+10k / 10k+10k.
  Listing listing{5, SortKey::kError};
  listing.preferredOhms = 40e3;
  Found cool = FindDividers(d, built.classes, listing, 1);
  ASSERT_FALSE(cool.rows.empty());
  EXPECT_EQ(cool.rows.front().figures.parts, 4);
  bool split = false;
  for (const Ranked& r : cool.rows) split = split || (r.upper == "10k+10k" && r.lower == "10k+10k");
  EXPECT_TRUE(split);
  d.pmax = 0.2;
  Found warm = FindDividers(d, built.classes, {1, SortKey::kError}, 1);
  ASSERT_FALSE(warm.rows.empty());
  EXPECT_EQ(Show(warm.rows.front()).substr(0, 9), "20k / 20k");
}

// 500 V to 250 V, 250 V across each leg: a single part or a parallel pair
// carries all 250 V, over a 200 V rating; a series pair splits it by value:
// 10k+10k and 20k+20k 125 V each, 20k+10k 250 * 20/30 = 166.7 V in the 20k.
// Under load each size is a divider of its own.
TEST(FindDividers, VmaxSplitsALegInSeries) {
  LegsBuilt built = BuildLegClasses({{1, 4}, {2, 4}}, 2);
  Design d = Divider(500, 250, 0.001);
  d.pmax.reset();
  d.loadOhms = 1e15;
  Found found = FindDividers(d, built.classes, {5, SortKey::kError}, 1);
  ASSERT_EQ(found.rows.size(), 3u);
  for (const Ranked& r : found.rows) {
    SCOPED_TRACE(Show(r));
    ASSERT_EQ(r.upper, r.lower);
    double volts = r.upper == "20k+10k" ? 250.0 * 2 / 3 : 125;
    EXPECT_NEAR(r.figures.partVoltageMax, volts, 1e-6);
    // The larger part at that voltage: V^2 / 20k or V^2 / 10k.
    double ohms = r.upper == "10k+10k" ? 10e3 : 20e3;
    EXPECT_NEAR(r.figures.partPowerMax, volts * volts / ohms, 1e-6);
  }
  d.vmax = 260;
  found = FindDividers(d, built.classes, {1, SortKey::kError}, 1);
  ASSERT_FALSE(found.rows.empty());
  EXPECT_EQ(found.rows[0].figures.parts, 2);
}

// Dividers of one exact ratio compare equal on every voltage key whatever
// the rounding of their ohms.  From 10 V to 2.5 V, 453R/150R and 4k53/1k5
// give 10 * 150 / 603 = 2.48756... V; computed from their ohms the low
// corners differ in the last bit (2.450373743874066 against ...0654), from
// the ratio 151/50 they do not.  With a load the legs' sizes matter, and the
// figures come from the ohms.
TEST(FindDividers, OneRatioOneSetOfVoltages) {
  LegsBuilt built = BuildLegClasses(SeriesValues(Series::kE96, 100, 10000), 1);
  auto at = [&](double ohms) {
    size_t i = 0;
    while (i < built.classes.size() && built.classes.ohms[i] != ohms) ++i;
    return i;
  };
  const size_t u1 = at(453), l1 = at(150), u2 = at(4530), l2 = at(1500);
  ASSERT_LT(std::max({u1, l1, u2, l2}), built.classes.size());
  Design d = Divider(10, 2.5, 0.01);
  FindOrder order;
  Figures a = ListedFigures(d, built.classes, u1, l1, 2);
  Figures b = ListedFigures(d, built.classes, u2, l2, 2);
  for (auto field : {&Figures::vo, &Figures::voLoad, &Figures::errorPct, &Figures::worstLow, &Figures::worstHigh,
                     &Figures::worstLowPct, &Figures::worstHighPct})
    EXPECT_EQ(a.*field, b.*field);
  FindKeys ka = MakeFindKeys(a, d.vout, order, 0);
  FindKeys kb = MakeFindKeys(b, d.vout, order, 1);
  EXPECT_EQ(std::tie(ka.bucket, ka.error, ka.worst, ka.range), std::tie(kb.bucket, kb.error, kb.worst, kb.range));
  EXPECT_LT(kb.size, ka.size);  // 6030 ohms lies nearer 100k than 603
  EXPECT_EQ(ExactRatio(built.classes.Exact(u1), built.classes.Exact(l1)),
            ExactRatio(built.classes.Exact(u2), built.classes.Exact(l2)));
  EXPECT_NEAR(a.voLoad, 1500.0 / 603, 1e-15);
  d.loadOhms = 1e6;
  EXPECT_NE(ListedFigures(d, built.classes, u1, l1, 2).voLoad, ListedFigures(d, built.classes, u2, l2, 2).voLoad);
}

// --top 0 keeps every accepted divider: past the row limit the search stops
// and says so, on any number of threads; within it nothing is lost.
TEST(FindDividers, EveryDividerWithinTheRowLimit) {
  LegsBuilt built = BuildLegClasses(SeriesValues(Series::kE12, 100, 10000), 2);
  Design d = Divider(12, 3.3, 0.2);
  // Loaded, so that no two rows share one ratio: every row found is kept.
  d.loadOhms = 1e6;
  Listing all{0, SortKey::kError};
  size_t accepted = FindDividersPairByPair(d, built.classes, all).rows.size();
  ASSERT_GT(accepted, 100u);
  for (int threads : {1, 3}) {
    for (uint64_t limit : {uint64_t{10}, uint64_t{accepted - 1}, uint64_t{accepted}, uint64_t{0}}) {
      Listing bounded = all;
      bounded.keptRowsLimit = limit;
      Found found = FindDividers(d, built.classes, bounded, threads);
      bool over = limit != 0 && limit < accepted;
      EXPECT_EQ(found.overBudget, over) << threads << " threads, limit " << limit;
      EXPECT_EQ(found.rows.size(), over ? 0 : accepted) << threads << " threads, limit " << limit;
    }
  }
  // Unloaded, a row that takes the place of one of its ratio (a nearer size)
  // is no row more: one thread's count is the rows listed.
  d.loadOhms.reset();
  size_t ratios = FindDividersPairByPair(d, built.classes, all).rows.size();
  Listing bounded = all;
  bounded.keptRowsLimit = ratios;
  Found found = FindDividers(d, built.classes, bounded, 1);
  EXPECT_FALSE(found.overBudget);
  EXPECT_EQ(found.rows.size(), ratios);
}

}  // namespace
