// When no divider meets the limits: the dividers nearest to one limit that
// excluded them all, among those that meet every other limit.
//
// "Nearest" is measured on the limit itself, not by the ranking:
//   window         the farthest from Vout of the outputs the window applies
//                  to (loaded; unloaded with both; their corners with worst)
//   unloaded       how far the unloaded output (and its corners) lie outside
//   worst window   how far the farthest worst-case corner lies outside it
//   Ri, current    the ratio to the nearer end of the range
//   pmax, vmax     the hottest part's power, the largest part voltage
// Example: --current 1.. (at least 1 A) over E24 from 24 V to 3 V offers
// the divider drawing the most current, not the least.
//
// Window, Ri and current distances are monotone in the lower leg on either
// side of the limit (or of the point where the corners' distances cross), so
// each upper leg is walked outwards from there and a walk ends once it is
// farther than the best found of every part count it may still improve.  The
// ratings are not monotone in the lower leg: every lower leg of the span is
// looked at from the largest down, skipped unless a lower bound of its
// figure (each leg's least-stressed way of building it at the leg's voltage)
// could beat the best, and an upper leg's walk ends once its own bound
// reaches the best: the upper leg's voltage only grows along it.  Ties go to
// the larger pair index, so the answer is one fixed divider.
#pragma once

#include <optional>
#include <vector>

#include "design.h"
#include "legs.h"

enum class Nearness { kLoaded, kUnloaded, kWorst, kRi, kCurrent, kPower, kVoltage };

struct NearestDivider {
  size_t upper = 0;  // classes
  size_t lower = 0;
  Accepted accepted;
  double distance = 0;  // in the limit's own measure, on a fine grid
};

// The nearest accepted divider of `relaxed` of each part count (2 to
// relaxed.maxParts, fewest first; counts with none are left out), measured
// against the limit of `limits` that `which` names.
std::vector<NearestDivider> FindNearest(const Design& relaxed, const Design& limits, const LegClasses& classes,
                                        Nearness which);

// The extremes of the loaded (or unloaded) output over every pair of classes,
// whatever the other limits, and the output nearest Vout of the pairs within
// the part limit, each with the classes giving it.
struct Reach {
  double low;
  size_t lowUpper, lowLower;
  double high;
  size_t highUpper, highLower;
  double nearest;
  size_t nearUpper, nearLower;
  double nearDistance;  // |nearest - Vout|
};
Reach OutputReach(const Design& d, const LegClasses& classes, bool loaded);
