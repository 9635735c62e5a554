#include "design.h"

#include <algorithm>
#include <cmath>

namespace {

bool Inside(double value, const Range& r) {
  return (!r.min || value >= *r.min * (1 - kSlack)) && (!r.max || value <= *r.max * (1 + kSlack));
}

bool InWindow(const Design& d, double out) { return std::fabs(out - d.vout) <= d.vout * (d.accuracy + kSlack); }

// The fewest parts of a class's legs whose hottest part keeps pmax at the
// voltage v across the leg; nothing when none does.
std::optional<LegAlt> CoolEnough(const Design& d, const LegClasses& c, size_t k, double v) {
  for (const LegAlt* alt : {&c.single[k], &c.pair[k]}) {
    if (alt->kind == LegKind::kNone) continue;
    if (!d.pmax || v * v * c.Heat(*alt) <= *d.pmax * (1 + kSlack)) return *alt;
  }
  return std::nullopt;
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

std::optional<Accepted> Evaluate(const Design& d, const LegClasses& c, size_t u, size_t l) {
  double ru = c.ohms[u];
  double rl = c.ohms[l];
  double voLoad = MonotoneValue(d, Monotone::kLoaded, ru, rl);
  if (!InWindow(d, voLoad)) return std::nullopt;
  double vo = d.loadOhms ? MonotoneValue(d, Monotone::kUnloaded, ru, rl) : voLoad;
  if (d.windowBoth && !InWindow(d, vo)) return std::nullopt;
  if (!Inside(MonotoneValue(d, Monotone::kRi, ru, rl), d.ri)) return std::nullopt;
  if (!Inside(MonotoneValue(d, Monotone::kCurrent, ru, rl), d.current)) return std::nullopt;
  double upperVolts = d.mode == Mode::kDivider ? d.source - voLoad : voLoad - d.source;
  double lowerVolts = d.mode == Mode::kDivider ? vo : d.source;
  std::optional<LegAlt> upper = CoolEnough(d, c, u, upperVolts);
  if (!upper) return std::nullopt;
  std::optional<LegAlt> lower = CoolEnough(d, c, l, lowerVolts);
  if (!lower) return std::nullopt;
  int parts = upper->parts() + lower->parts();
  if (parts > d.maxParts) return std::nullopt;
  return Accepted{parts, *upper, *lower, voLoad};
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
