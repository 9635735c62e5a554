#include "design.h"

#include <algorithm>
#include <cmath>

namespace {

bool Inside(double value, const QuantityRange& r) {
  return (!r.min || value >= *r.min * (1 - kSlack)) && (!r.max || value <= *r.max * (1 + kSlack));
}

bool InWindow(const Design& d, double out) { return std::fabs(out - d.vout) <= d.vout * (d.accuracy + kSlack); }

// A leg that keeps both ratings, with its figures.
struct Rated {
  LegAlt alt;
  double power;  // W in its hottest part
  double volts;  // V across its part that carries the most
};

// The fewest parts of a class's legs whose part that carries the most keeps
// both ratings at the voltage v across the leg; nothing when none does.
std::optional<Rated> RatedLeg(const Design& d, const LegClasses& c, const LegAlt& alt, double v) {
  double power = v * v * c.Heat(alt);
  if (d.pmax && !(power <= *d.pmax * (1 + kSlack))) return std::nullopt;
  double volts = alt.kind == LegKind::kSeries ? std::fabs(v) * LargestShare(c, alt) : std::fabs(v);
  if (d.vmax && !(volts <= *d.vmax * (1 + kSlack))) return std::nullopt;
  return Rated{alt, power, volts};
}

std::optional<Rated> WithinRatings(const Design& d, const LegClasses& c, size_t k, double v) {
  std::optional<Rated> rated;
  ForEachLeg(c, k, [&](const LegAlt& alt) {
    rated = RatedLeg(d, c, alt, v);
    return !rated;
  });
  return rated;
}

// The legs' voltages from the loaded and the unloaded output.
LegVolts VoltsAt(const Design& d, double voLoad, double vo) {
  if (d.mode == Mode::kDivider) return {d.source - voLoad, vo};
  return {voLoad - d.source, d.source};
}

}  // namespace

double MonotoneValue(const Design& d, Monotone q, double upper, double lower) {
  switch (q) {
    case Monotone::kLoaded: return Output(d, upper, WithLoad(d, lower));
    case Monotone::kUnloaded: return Output(d, upper, lower);
    case Monotone::kRi: return upper * lower / (upper + lower);
    case Monotone::kCurrent: return d.mode == Mode::kDivider ? d.source / (upper + lower) : d.source / lower;
    case Monotone::kWorstLow: return WorstCorners(d, upper, lower, true).low;
    case Monotone::kWorstHigh: return WorstCorners(d, upper, lower, true).high;
    case Monotone::kWorstLowUnloaded: return WorstCorners(d, upper, lower, false).low;
    case Monotone::kWorstHighUnloaded: return WorstCorners(d, upper, lower, false).high;
  }
  return 0;
}

bool Rises(const Design& d, Monotone q) {
  switch (q) {
    case Monotone::kLoaded:
    case Monotone::kUnloaded:
    case Monotone::kWorstLow:
    case Monotone::kWorstHigh:
    case Monotone::kWorstLowUnloaded:
    case Monotone::kWorstHighUnloaded: return d.mode == Mode::kDivider;
    case Monotone::kRi: return true;
    case Monotone::kCurrent: return false;
  }
  return false;
}

LegVolts RatedVolts(const Design& d, double upper, double lower) {
  double voLoad = MonotoneValue(d, Monotone::kLoaded, upper, lower);
  return VoltsAt(d, voLoad, d.loadOhms ? MonotoneValue(d, Monotone::kUnloaded, upper, lower) : voLoad);
}

double LargestShare(const LegClasses& c, const LegAlt& alt) {
  if (alt.kind != LegKind::kSeries) return 1;
  double ra = c.partOhms[alt.a];
  double rb = c.partOhms[alt.b];
  return std::max(ra, rb) / (ra + rb);
}

bool UpperMayKeepRatings(const Design& d, const LegClasses& c, size_t u, double lowerFirst, double lowerLast) {
  double first = RatedVolts(d, c.ohms[u], lowerFirst).upper;
  double last = RatedVolts(d, c.ohms[u], lowerLast).upper;
  // A sign change (an Ifb pulling the output below Vref) passes zero.
  double least = (first < 0) != (last < 0) ? 0 : std::min(std::fabs(first), std::fabs(last));
  // Within rounding of the computed voltages: a bound must never refuse
  // a pair that the pair's own test accepts.
  least *= 1 - 1e-9;
  return WithinRatings(d, c, u, least).has_value();
}

std::optional<Accepted> Evaluate(const Design& d, const LegClasses& uppers, size_t u, const LegClasses& lowers,
                                 size_t l) {
  double ru = uppers.ohms[u];
  double rl = lowers.ohms[l];
  double voLoad = MonotoneValue(d, Monotone::kLoaded, ru, rl);
  if (!InWindow(d, voLoad)) return std::nullopt;
  double vo = d.loadOhms ? MonotoneValue(d, Monotone::kUnloaded, ru, rl) : voLoad;
  if (d.windowBoth && !InWindow(d, vo)) return std::nullopt;
  if (!Inside(MonotoneValue(d, Monotone::kRi, ru, rl), d.ri)) return std::nullopt;
  if (!Inside(MonotoneValue(d, Monotone::kCurrent, ru, rl), d.current)) return std::nullopt;
  if (d.windowWorst) {
    Corners loaded = WorstCorners(d, ru, rl, true);
    if (!InWindow(d, loaded.low) || !InWindow(d, loaded.high)) return std::nullopt;
    if (d.windowBoth && d.loadOhms) {
      Corners unloaded = WorstCorners(d, ru, rl, false);
      if (!InWindow(d, unloaded.low) || !InWindow(d, unloaded.high)) return std::nullopt;
    }
  }
  // The ratings are not monotone in the lower leg (its power rises with the
  // output and falls with its value): they are tested here, pair by pair.
  LegVolts v = VoltsAt(d, voLoad, vo);
  // The fewest parts of both legs that keep the ratings and, from one
  // limited stock, that the stock holds.
  std::optional<LegPair> legs = ChooseLegs(
      uppers, u, lowers, l, [&](const LegAlt& alt) { return RatedLeg(d, uppers, alt, v.upper).has_value(); },
      [&](const LegAlt& alt) { return RatedLeg(d, lowers, alt, v.lower).has_value(); });
  if (!legs || legs->parts() > d.maxParts) return std::nullopt;
  Rated upper = *RatedLeg(d, uppers, legs->upper, v.upper);
  Rated lower = *RatedLeg(d, lowers, legs->lower, v.lower);
  return Accepted{legs->parts(), upper.alt, lower.alt, voLoad, std::max(upper.power, lower.power),
                  std::max(upper.volts, lower.volts)};
}

Corners WorstCorners(const Design& d, double upper, double lower, bool loaded) {
  // Every uncertain quantity moves inside a box, independently of the
  // others: each part within its tolerance times its drift, the load, the
  // source (Vin or Vref) and Ifb.  Temperature is shared, but each part's
  // tempco may have either sign, so at any temperature T a part may drift by
  // anything within +-tempco * |T - 25|, and the box's side is the largest
  // distance of either end of the range from 25 C (so -40..85 gives 65 K,
  // 30..70 gives 45 K, 0..20 gives 25 K).  A leg, series or parallel, is
  // homogeneous and rising in each of its parts, so it spans [R * low,
  // R * high] exactly, reached with all its parts at one end.
  //
  // Divider mode, out = Vin * Rle / (Ru + Rle), Rle = Rl || L: out rises with
  // Vin, Rl and L and falls with Ru wherever the others are, so the extremes
  // are the two corners that push every quantity one way: Vin, Rl and L low
  // with Ru high, and the reverse.  --load-tolerance and --vin-tolerance are
  // two more monotone quantities: still two evaluations.
  //
  // Feedback mode, out = Vref * (1 + Ru/Rle) + Ifb * Ru: out rises with Vref
  // (its factor 1 + Ru/Rle > 0) and with Ifb (its factor Ru > 0) and falls
  // with Rle, so with Rl and L, wherever the others are.  In Ru it is affine
  // with the slope Vref/Rle + Ifb, which a negative Ifb can make negative:
  // the direction in Ru is then not fixed.  An affine function's extremes lie
  // at the ends, so each extreme is the better of the two Ru ends with the
  // other quantities at their own corner: four evaluations, exact for any
  // sign of Ifb.  With Ifb >= 0 the slope is positive and Ru high gives the
  // high corner, as in the two-corner argument.
  //
  // Each corner is the output of the legs scaled by fixed factors, so, as a
  // function of the lower leg, it moves in the nominal output's direction,
  // and so do the least and the greatest of them.
  double drift = d.tempco * std::max(std::fabs(d.tempMin - 25), std::fabs(d.tempMax - 25));
  double low = (1 - d.tolerance) * (1 - drift);
  double high = (1 + d.tolerance) * (1 + drift);
  double sourceTolerance = d.mode == Mode::kFeedback ? d.vrefTolerance : d.vinTolerance;
  std::optional<double> load = loaded ? d.loadOhms : std::nullopt;
  auto output = [&](double upperFactor, double lowerFactor, double loadFactor, double sourceFactor, double ifb) {
    double ru = upper * upperFactor;
    double rl = lower * lowerFactor;
    double rle = load ? rl * (*load * loadFactor) / (rl + *load * loadFactor) : rl;
    double source = d.source * sourceFactor;
    if (d.mode == Mode::kDivider) return source * rle / (ru + rle);
    return source * (ru + rle) / rle + ifb * ru;
  };
  double loadLow = 1 - d.loadTolerance;
  double loadHigh = 1 + d.loadTolerance;
  if (d.mode == Mode::kDivider) {
    double a = output(high, low, loadLow, 1 - sourceTolerance, 0);
    double b = output(low, high, loadHigh, 1 + sourceTolerance, 0);
    return {std::min(a, b), std::max(a, b)};
  }
  double minimum = std::min(output(low, high, loadHigh, 1 - sourceTolerance, d.ifbMin),
                            output(high, high, loadHigh, 1 - sourceTolerance, d.ifbMin));
  double maximum = std::max(output(high, low, loadLow, 1 + sourceTolerance, d.ifbMax),
                            output(low, low, loadLow, 1 + sourceTolerance, d.ifbMax));
  return {minimum, maximum};
}

Figures DividerFigures(const Design& d, double upper, double lower, int parts) {
  Figures f;
  f.upperOhms = upper;
  f.lowerOhms = lower;
  f.parts = parts;
  f.vo = MonotoneValue(d, Monotone::kUnloaded, upper, lower);
  f.voLoad = MonotoneValue(d, Monotone::kLoaded, upper, lower);
  f.errorPct = (f.voLoad - d.vout) * (100 / d.vout);
  f.currentMa = MonotoneValue(d, Monotone::kCurrent, upper, lower) * 1000;
  f.riOhms = MonotoneValue(d, Monotone::kRi, upper, lower);

  Corners corners = WorstCorners(d, upper, lower, true);
  f.worstLow = corners.low;
  f.worstHigh = corners.high;
  return f;
}
