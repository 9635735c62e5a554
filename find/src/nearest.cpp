#include "nearest.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "ranking.h"
#include "divider_search.h"

namespace {

constexpr double kNone = std::numeric_limits<double>::infinity();

// The best so far of each part count.
class Best {
 public:
  Best(int fewest, int most, size_t classes) : fewest_(fewest), most_(most), classes_(classes), rows_(5) {}
  double Bar(int parts) const { return rows_[static_cast<size_t>(parts)] ? rows_[static_cast<size_t>(parts)]->distance : kNone; }
  // The largest bar of the counts fewest..most: a figure above it helps none.
  double WorstBar(int fewest) const {
    double bar = 0;
    for (int p = std::max(fewest, fewest_); p <= most_; ++p) bar = std::max(bar, Bar(p));
    return bar;
  }
  void Offer(const NearestDivider& n) {
    std::optional<NearestDivider>& slot = rows_[static_cast<size_t>(n.accepted.parts)];
    auto index = [this](const NearestDivider& x) { return x.upper * classes_ + x.lower; };
    if (!slot || n.distance < slot->distance || (n.distance == slot->distance && index(n) > index(*slot))) slot = n;
  }
  std::vector<NearestDivider> Rows() const {
    std::vector<NearestDivider> rows;
    for (int p = fewest_; p <= most_; ++p)
      if (rows_[static_cast<size_t>(p)]) rows.push_back(*rows_[static_cast<size_t>(p)]);
    return rows;
  }

 private:
  int fewest_;
  int most_;
  size_t classes_;
  std::vector<std::optional<NearestDivider>> rows_;  // by part count
};

// The first index of [begin, end) where a predicate, false then true along
// the index, turns true.
template <typename Pred>
size_t FirstTrue(size_t begin, size_t end, Pred pred) {
  while (begin < end) {
    size_t mid = begin + (end - begin) / 2;
    if (pred(mid)) end = mid;
    else begin = mid + 1;
  }
  return begin;
}

// The distance of a value outside [min, max] as the log of the ratio to the
// nearer end: 0 inside.
double RatioOutside(double value, const QuantityRange& r) {
  if (r.min && value < *r.min) return std::log(*r.min / value);
  if (r.max && value > *r.max) return std::log(value / *r.max);
  return 0;
}

struct Searcher {
  const Design& relaxed;
  const Design& limits;
  const LegClasses& c;
  Nearness which;

  // The outputs a window kind measures and the interval it measures them
  // against: the window's own relaxation every output the window applies to,
  // against Vout itself (the accuracy each would need); the unloaded or the
  // corners' relaxation only those outputs, against the window.
  bool Measures(bool corners, bool unloaded) const {
    bool applies = (!corners || limits.windowWorst) && (!unloaded || (limits.windowBoth && limits.loadOhms));
    switch (which) {
      case Nearness::kLoaded: return applies;
      case Nearness::kUnloaded: return applies && unloaded;
      case Nearness::kWorst: return applies && corners;
      default: return false;
    }
  }
  double Edge(bool high) const {
    double accuracy = which == Nearness::kLoaded ? 0 : limits.accuracy;
    return limits.vout * (high ? 1 + accuracy : 1 - accuracy);
  }

  // How far the measured outputs lie outside the interval: the part that
  // grows with the output (outputs above it) and the part that falls with it
  // (outputs below it).  Each output moves with the nominal one, so the first
  // only grows and the second only falls along the lower legs in the
  // output's direction, and their larger one is least where they cross.
  std::pair<double, double> Outside(double ru, double rl) const {
    double up = -kNone;
    double down = -kNone;
    auto add = [&](double x) {
      up = std::max(up, x - Edge(true));
      down = std::max(down, Edge(false) - x);
    };
    if (Measures(false, false)) add(MonotoneValue(relaxed, Monotone::kLoaded, ru, rl));
    if (Measures(false, true)) add(MonotoneValue(relaxed, Monotone::kUnloaded, ru, rl));
    for (bool unloaded : {false, true}) {
      if (!Measures(true, unloaded)) continue;
      Corners corners = WorstCorners(relaxed, ru, rl, !unloaded);
      add(corners.low);
      add(corners.high);
    }
    return {up, down};
  }

  // The distance of the walking kinds, from the legs alone.
  double Distance(double ru, double rl) const {
    switch (which) {
      case Nearness::kLoaded:
      case Nearness::kUnloaded:
      case Nearness::kWorst: {
        auto [up, down] = Outside(ru, rl);
        return OnGrid(std::max({0.0, up, down}), limits.vout);
      }
      case Nearness::kRi: return OnGrid(RatioOutside(MonotoneValue(relaxed, Monotone::kRi, ru, rl), limits.ri), 1);
      case Nearness::kCurrent:
        return OnGrid(RatioOutside(MonotoneValue(relaxed, Monotone::kCurrent, ru, rl), limits.current), 1);
      case Nearness::kPower:
      case Nearness::kVoltage: break;
    }
    return 0;
  }

  double RatingDistance(const Accepted& a) const {
    if (which == Nearness::kPower) return OnGrid(a.partPowerMax, *limits.pmax);
    return OnGrid(a.partVoltageMax, *limits.vmax);
  }

  // Where the walks of upper class u start: downwards from below `down`,
  // upwards from `up`; the distance grows along each walk.
  std::pair<size_t, size_t> Starts(double ru, LowerSpan s) const {
    bool rises = Rises(relaxed, Monotone::kLoaded);
    auto past = [&](Monotone q, double bound) {
      return FirstTrue(s.begin, s.end, [&](size_t l) {
        double v = MonotoneValue(relaxed, q, ru, c.ohms[l]);
        return Rises(relaxed, q) ? v >= bound : v <= bound;
      });
    };
    switch (which) {
      case Nearness::kLoaded:
      case Nearness::kUnloaded:
      case Nearness::kWorst: {
        size_t t = FirstTrue(s.begin, s.end, [&](size_t l) {
          auto [up, down] = Outside(ru, c.ohms[l]);
          return rises ? up >= down : down >= up;
        });
        return {t, t};
      }
      case Nearness::kRi:
      case Nearness::kCurrent: {
        Monotone q = which == Nearness::kRi ? Monotone::kRi : Monotone::kCurrent;
        const QuantityRange& r = which == Nearness::kRi ? limits.ri : limits.current;
        bool up = Rises(relaxed, q);
        std::optional<double> first = up ? r.min : r.max;
        std::optional<double> second = up ? r.max : r.min;
        size_t down = first ? past(q, *first) : s.begin;
        size_t beyond = second ? FirstTrue(s.begin, s.end, [&](size_t l) {
          double v = MonotoneValue(relaxed, q, ru, c.ohms[l]);
          return up ? v > *second : v < *second;
        })
                               : s.end;
        return {down, std::max(down, beyond)};
      }
      case Nearness::kPower:
      case Nearness::kVoltage: break;
    }
    return {s.begin, s.begin};
  }

  void Walk(size_t u, Best& best) const {
    int fewest = c.MinParts(u) + 1;
    if (fewest > relaxed.maxParts) return;
    LowerSpan s = CandidateLowers(relaxed, c, u);
    if (s.begin >= s.end || !UpperMayKeepRatings(relaxed, c, u, c.ohms[s.begin], c.ohms[s.end - 1])) return;
    double ru = c.ohms[u];
    auto [down, up] = Starts(ru, s);
    auto walk = [&](size_t l, bool found[5]) {
      double distance = Distance(ru, c.ohms[l]);
      bool hopeless = true;
      for (int p = fewest; p <= relaxed.maxParts; ++p) hopeless = hopeless && (found[p] || distance > best.Bar(p));
      if (hopeless) return false;
      std::optional<Accepted> a = Evaluate(relaxed, c, u, l);
      if (a) {
        best.Offer({u, l, *a, distance});
        found[a->parts] = true;
      }
      return true;
    };
    bool foundUp[5] = {};
    for (size_t l = up; l < s.end && walk(l, foundUp); ++l) {
    }
    bool foundDown[5] = {};
    for (size_t l = down; l > s.begin && walk(l - 1, foundDown); --l) {
    }
  }

  // A lower bound of a leg's rated figure at a voltage of at least v across it.
  double LegBound(size_t k, double v) const {
    double bound = kNone;
    ForEachLeg(c, k, [&](const LegAlt& alt) {
      bound = std::min(bound, which == Nearness::kPower ? v * v * c.Heat(alt) : v * LargestShare(c, alt));
      return true;
    });
    return bound;
  }

  // Pairs come in descending index order and ties go to the larger index,
  // so a pair whose bound only equals the bar cannot take its place.
  void Scan(size_t u, Best& best) const {
    int fewest = c.MinParts(u) + 1;
    if (fewest > relaxed.maxParts) return;
    LowerSpan s = CandidateLowers(relaxed, c, u);
    if (s.begin >= s.end || !UpperMayKeepRatings(relaxed, c, u, c.ohms[s.begin], c.ohms[s.end - 1])) return;
    double ru = c.ohms[u];
    double rating = which == Nearness::kPower ? *limits.pmax : *limits.vmax;
    auto legBound = [&](size_t k, double volts) { return OnGrid(LegBound(k, std::fabs(volts)), rating); };
    // The upper leg's voltage, Vin minus the output or the output minus
    // Vref, falls as the lower leg grows in both modes: so does its bound,
    // and the lower legs worth a look end where it reaches the bar.
    for (size_t l = s.end; l > s.begin; --l) {
      LegVolts v = RatedVolts(relaxed, ru, c.ohms[l - 1]);
      double upperBound = legBound(u, v.upper);
      if (upperBound >= best.WorstBar(fewest)) return;
      if (std::max(upperBound, legBound(l - 1, v.lower)) >= best.WorstBar(fewest)) continue;
      std::optional<Accepted> a = Evaluate(relaxed, c, u, l - 1);
      if (a) best.Offer({u, l - 1, *a, RatingDistance(*a)});
    }
  }
};

}  // namespace

std::vector<NearestDivider> FindNearest(const Design& relaxed, const Design& limits, const LegClasses& classes,
                                        Nearness which) {
  Best best(2, relaxed.maxParts, classes.size());
  Searcher searcher{relaxed, limits, classes, which};
  bool rating = which == Nearness::kPower || which == Nearness::kVoltage;
  // Largest upper legs first: the coolest dividers, so that the bars of the
  // ratings are low from the start.
  for (size_t i = classes.size(); i-- > 0;) {
    if (rating) searcher.Scan(i, best);
    else searcher.Walk(i, best);
  }
  return best.Rows();
}

Reach OutputReach(const Design& d, const LegClasses& classes, bool loaded) {
  Design plain = d;
  if (!loaded) plain.loadOhms.reset();
  Reach reach{kNone, 0, 0, -kNone, 0, 0, kNone, 0, 0, kNone};
  size_t n = classes.size();
  if (n == 0) return reach;
  auto out = [&](size_t u, size_t l) { return MonotoneValue(plain, Monotone::kLoaded, classes.ohms[u], classes.ohms[l]); };
  // For one upper leg the output is monotone in the lower one, and for one
  // lower leg monotone (divider) or affine (feedback) in the upper one: the
  // extremes lie at the corners.
  for (size_t u : {size_t{0}, n - 1}) {
    for (size_t l : {size_t{0}, n - 1}) {
      double v = out(u, l);
      if (v < reach.low) {
        reach.low = v;
        reach.lowUpper = u;
        reach.lowLower = l;
      }
      if (v > reach.high) {
        reach.high = v;
        reach.highUpper = u;
        reach.highLower = l;
      }
    }
  }
  // The output nearest Vout of every pair within the part limit: for each
  // upper leg, the two lower legs either side of Vout.
  bool rises = Rises(plain, Monotone::kLoaded);
  for (size_t u = 0; u < n; ++u) {
    size_t t = FirstTrue(0, n, [&](size_t l) { return rises ? out(u, l) >= d.vout : out(u, l) <= d.vout; });
    for (size_t l : {t, t - 1}) {
      if (l >= n || classes.MinParts(u) + classes.MinParts(l) > std::max(d.maxParts, 2)) continue;
      double distance = std::fabs(out(u, l) - d.vout);
      if (distance < reach.nearDistance) {
        reach.nearest = out(u, l);
        reach.nearUpper = u;
        reach.nearLower = l;
        reach.nearDistance = distance;
      }
    }
  }
  return reach;
}
