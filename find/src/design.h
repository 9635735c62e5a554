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
//             --window both; with --window worst every worst-case corner of
//             the loaded output (and with both,worst of the unloaded one)
//   Ri        Ru || Rl inside the range
//   current   the unloaded divider's: Vin/(Ru+Rl), or Vref/Rl in feedback mode
//   ratings   the part that carries the most, each leg at the higher of its
//             voltages with and without the load: the lower leg at the
//             unloaded output (Vref in feedback mode), the upper one at the
//             source minus the loaded output (loaded output minus Vref), all
//             at nominal values.  Power: V^2/R of one part, the larger part
//             of a series pair (one current), the smaller of a parallel pair
//             (one voltage).  Voltage: a series pair splits the leg's voltage
//             by the parts' values, each part of a parallel pair carries all.
//             Example: 400 V to 2.5 V, upper leg 4M22: 397.5 V across one
//             part, over the 200 V default; as 2M1+2M1 each carries 198.7 V.
//   parts     the fewest parts of both legs that keep both ratings, together
//             at most --max-parts, and no more of a value than the stock holds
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
  bool windowBoth = false;   // the unloaded output in the window too
  bool windowWorst = false;  // every worst-case corner, not only the nominal output
  QuantityRange ri;             // ohms
  QuantityRange current;        // amperes
  // The ratings of a common 1206 thick-film part; nothing lifts a rating.
  std::optional<double> pmax = 0.25;  // watts per part
  std::optional<double> vmax = 200;   // volts across one part
  int maxParts = 4;     // 2 to 4
  // Feedback mode: the current into the feedback pin, out = Vref * (1 +
  // Ru/Rle) + ifb * Ru.  The output uses ifb, the worst case both ends.
  double ifb = 0;       // amperes, signed; the middle of ifbMin..ifbMax
  double ifbMin = 0;
  double ifbMax = 0;
  // Worst case: every part within tolerance and drifting by up to tempco
  // per kelvin away from 25 degrees C over the temperature range.
  double tolerance = 0.01;
  double tempco = 0;
  double tempMin = 25;
  double tempMax = 25;
  double loadTolerance = 0;
  double vrefTolerance = 0;
  double vinTolerance = 0;  // divider mode: the supply's own tolerance
};

inline constexpr double kSlack = 1e-12;

// The output for given legs (Rle is the lower leg with the load across it).
inline double Output(const Design& d, double upper, double lowerLoaded) {
  if (d.mode == Mode::kDivider) return d.source * lowerLoaded / (upper + lowerLoaded);
  return d.source * (upper + lowerLoaded) / lowerLoaded + d.ifb * upper;
}

inline double WithLoad(const Design& d, double lower) {
  if (!d.loadOhms) return lower;
  return lower * *d.loadOhms / (lower + *d.loadOhms);
}

// The quantities that are monotone in the lower leg for a fixed upper one;
// the search bisects on them.
// The worst-case corners are monotone in the same direction as the output
// (see WorstCorners).
enum class Monotone { kLoaded, kUnloaded, kRi, kCurrent, kWorstLow, kWorstHigh, kWorstLowUnloaded, kWorstHighUnloaded };

double MonotoneValue(const Design& d, Monotone q, double upper, double lower);
// Whether the quantity grows with the lower leg.
bool Rises(const Design& d, Monotone q);

// A divider that meets every limit: its part count and the legs chosen.
struct Accepted {
  int parts = 0;
  LegAlt upper;
  LegAlt lower;
  double voLoad = 0;
  double partPowerMax = 0;    // W, the hottest part
  double partVoltageMax = 0;  // V, the largest voltage across one part
};

// The voltages across the legs that the ratings are checked at (see above).
struct LegVolts {
  double upper;
  double lower;
};
LegVolts RatedVolts(const Design& d, double upper, double lower);

// Of the voltage v across a leg, the share of its part that carries the most:
// 1 for one part or a parallel pair, Rlarger/(Ra+Rb) for a series pair.
double LargestShare(const LegClasses& c, const LegAlt& alt);

// Whether upper class u may keep both ratings with some lower leg from
// lowerFirst to lowerLast (ohms): the upper leg's voltage is monotone in the
// lower leg, so it is least at one end.  False means no pair of that span
// can pass, so that a search need not test them one by one (400 V to 2.5 V:
// no single part or pair of 200 V in the upper leg carries 397.5 V).
bool UpperMayKeepRatings(const Design& d, const LegClasses& c, size_t u, double lowerFirst, double lowerLast);

// Tests class u of uppers and class l of lowers against every limit; where
// both are one limited set of parts, the stock must hold both legs.
std::optional<Accepted> Evaluate(const Design& d, const LegClasses& uppers, size_t u, const LegClasses& lowers,
                                 size_t l);
inline std::optional<Accepted> Evaluate(const Design& d, const LegClasses& c, size_t u, size_t l) {
  return Evaluate(d, c, u, c, l);
}

// The output's extremes over every tolerance, drift, load, Vin, Vref and Ifb
// corner, loaded (unloaded when loaded is false); each is monotone in the
// lower leg, in the same direction as the nominal output.  Example: divider
// 24 V, 30k / 7k5, load 10k, 1 % parts, 100 ppm/K over 0..70 C: drift
// 100e-6 * 45 = 0.45 %, parts at 0.985545 and 1.014545; the high corner
// 24 * (7k5 * 1.014545 || 10k) / (30k * 0.985545 + ...) = 3.0603 V.
struct Corners {
  double low;
  double high;
};
Corners WorstCorners(const Design& d, double upper, double lower, bool loaded = true);

// The figures of an accepted divider, worst case included.
Figures DividerFigures(const Design& d, double upper, double lower, int parts);
