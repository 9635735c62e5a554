// What the divider must do, and the evaluation of one divider against it.
//
// Upper leg Ru from the source to the output, lower leg Rl from the output
// to ground, an optional load L across the lower leg, Rle = Rl || L:
//   divider    out = Vin * Rle / (Ru + Rle)        (--vin)
//   feedback   out = Vref * (Ru + Rle) / Rle       (--vref: the regulator
//              holds the middle at Vref, so out = Vref * (1 + Ru/Rle))
// Example: divider, Vin 24, Ru 7500, Rl 1200, L 10k: Rle = 1071.43, out 3.000.
//
// Limits, each inclusive with a relative slack of 10^-12 so that a divider
// exactly on a limit is accepted whatever the last bit of its rounding:
//   window    |out - Vout| <= accuracy * |Vout|, loaded; unloaded too with
//             --window both
//   Ri        Ru || Rl inside the range
//   current   the unloaded divider's: Vin/(Ru+Rl), or Vref/Rl in feedback mode
//   pmax      the hottest part of each leg, each leg at the higher of its
//             voltages with and without the load: the lower leg at the
//             unloaded output (Vref in feedback mode), the upper one at the
//             source minus the loaded output (loaded output minus Vref)
//   parts     the fewest parts of both legs that keep pmax, together at most
//             --max-parts, and no more of a value than the stock holds
#pragma once

#include <cstdint>
#include <optional>

#include "figures.h"
#include "legs.h"
#include "quantity.h"

enum class Mode { kDivider, kFeedback };

struct Design {
  Mode mode = Mode::kDivider;
  double source = 0;    // Vin, or Vref in feedback mode; > 0
  double vout = 0;      // > 0; below Vin, or above Vref
  double accuracy = 0.01;
  std::optional<double> loadOhms;
  bool windowBoth = false;
  Range ri;             // ohms
  Range current;        // amperes
  std::optional<double> pmax;  // watts per part
  int maxParts = 4;     // 2 to 4
  // Worst case: every part within tolerance and drifting by up to tempco
  // per kelvin away from 25 degrees C over the temperature range.
  double tolerance = 0.01;
  double tempco = 0;
  double tempMin = 25;
  double tempMax = 25;
  double loadTolerance = 0;
  double vrefTolerance = 0;
};

inline constexpr double kSlack = 1e-12;

// The output for given legs (Rle is the lower leg with the load across it).
inline double Output(const Design& d, double upper, double lowerLoaded) {
  if (d.mode == Mode::kDivider) return d.source * lowerLoaded / (upper + lowerLoaded);
  return d.source * (upper + lowerLoaded) / lowerLoaded;
}

inline double WithLoad(const Design& d, double lower) {
  if (!d.loadOhms) return lower;
  return lower * *d.loadOhms / (lower + *d.loadOhms);
}

// The quantities that are monotone in the lower leg for a fixed upper one;
// the search bisects on them.
enum class Monotone { kLoaded, kUnloaded, kRi, kCurrent };

double MonotoneValue(const Design& d, Monotone q, double upper, double lower);
// Whether the quantity grows with the lower leg.
bool Rises(const Design& d, Monotone q);

// A divider that meets every limit: its part count and the legs chosen.
struct Accepted {
  int parts = 0;
  LegAlt upper;
  LegAlt lower;
  double voLoad = 0;
};

// Tests class u of uppers and class l of lowers against every limit; where
// both are one limited set of parts, the stock must hold both legs.
std::optional<Accepted> Evaluate(const Design& d, const LegClasses& uppers, size_t u, const LegClasses& lowers,
                                 size_t l);
inline std::optional<Accepted> Evaluate(const Design& d, const LegClasses& c, size_t u, size_t l) {
  return Evaluate(d, c, u, c, l);
}

// The loaded output's extremes over every tolerance, drift, load and Vref
// corner; each is monotone in the lower leg, in the same direction as the
// nominal output.
struct Corners {
  double low;
  double high;
};
Corners WorstCorners(const Design& d, double upper, double lower);

// The figures of an accepted divider, worst case included.
Figures DividerFigures(const Design& d, double upper, double lower, int parts);
