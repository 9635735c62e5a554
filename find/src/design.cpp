#include "design.h"

#include <algorithm>
#include <cmath>

namespace {

bool Inside(double value, const Range& r) {
  return (!r.min || value >= *r.min * (1 - kSlack)) && (!r.max || value <= *r.max * (1 + kSlack));
}

bool InWindow(const Design& d, double out) { return std::fabs(out - d.vout) <= d.vout * (d.accuracy + kSlack); }

// Whether the hottest part of a leg keeps pmax at the voltage v across it.
bool CoolEnough(const Design& d, const LegClasses& c, const LegAlt& alt, double v) {
  return !d.pmax || v * v * c.Heat(alt) <= *d.pmax * (1 + kSlack);
}

}  // namespace

double MonotoneValue(const Design& d, Monotone q, double upper, double lower) {
  switch (q) {
    case Monotone::kLoaded: return Output(d, upper, WithLoad(d, lower));
    case Monotone::kUnloaded: return Output(d, upper, lower);
    case Monotone::kRi: return upper * lower / (upper + lower);
    case Monotone::kCurrent: return d.mode == Mode::kDivider ? d.source / (upper + lower) : d.source / lower;
  }
  return 0;
}

bool Rises(const Design& d, Monotone q) {
  switch (q) {
    case Monotone::kLoaded:
    case Monotone::kUnloaded: return d.mode == Mode::kDivider;
    case Monotone::kRi: return true;
    case Monotone::kCurrent: return false;
  }
  return false;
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
  double upperVolts = d.mode == Mode::kDivider ? d.source - voLoad : voLoad - d.source;
  double lowerVolts = d.mode == Mode::kDivider ? vo : d.source;
  std::optional<LegPair> legs = ChooseLegs(
      uppers, u, lowers, l, [&](const LegAlt& alt) { return CoolEnough(d, uppers, alt, upperVolts); },
      [&](const LegAlt& alt) { return CoolEnough(d, lowers, alt, lowerVolts); });
  if (!legs || legs->parts() > d.maxParts) return std::nullopt;
  return Accepted{legs->parts(), legs->upper, legs->lower, voLoad};
}

Corners WorstCorners(const Design& d, double upper, double lower) {
  // Worst case.  The output is monotone in every uncertain quantity taken
  // alone: it falls with the upper leg and rises with the lower leg and the
  // load in a divider (the reverse in feedback mode, where it also rises with
  // Vref), and each leg, series or parallel, rises with each of its parts.
  // So over the box of all parts, the load and Vref, the extremes lie at the
  // two corners that push every quantity the same way: all upper parts high
  // and all lower parts low, and the reverse.  A leg whose parts all move by
  // the same factor moves by that factor, so two evaluations cover 2^(parts+2)
  // corners.  Temperature is shared, but each part's tempco may have either
  // sign, so the drift reaches +-tempco * the largest distance from 25 C.
  double drift = d.tempco * std::max(std::fabs(d.tempMin - 25), std::fabs(d.tempMax - 25));
  double low = (1 - d.tolerance) * (1 - drift);
  double high = (1 + d.tolerance) * (1 + drift);
  auto corner = [&](double upperFactor, double lowerFactor, double loadFactor, double sourceFactor) {
    Design c = d;
    c.source = d.source * sourceFactor;
    if (d.loadOhms) c.loadOhms = *d.loadOhms * loadFactor;
    return Output(c, upper * upperFactor, WithLoad(c, lower * lowerFactor));
  };
  double loadLow = 1 - d.loadTolerance;
  double loadHigh = 1 + d.loadTolerance;
  double sourceLow = d.mode == Mode::kFeedback ? 1 - d.vrefTolerance : 1;
  double sourceHigh = d.mode == Mode::kFeedback ? 1 + d.vrefTolerance : 1;
  double a, b;
  if (d.mode == Mode::kDivider) {
    a = corner(high, low, loadLow, 1);
    b = corner(low, high, loadHigh, 1);
  } else {
    a = corner(low, high, loadHigh, sourceLow);
    b = corner(high, low, loadLow, sourceHigh);
  }
  return {std::min(a, b), std::max(a, b)};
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

  Corners corners = WorstCorners(d, upper, lower);
  f.worstLow = corners.low;
  f.worstHigh = corners.high;
  return f;
}
