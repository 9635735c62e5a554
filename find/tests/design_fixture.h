// The designs the tests start from: a target and little else, each test
// setting the limits it is about.
#pragma once

#include "design.h"

// A design of the mode from source (Vin, or Vref in feedback mode) to vout,
// every limit at its default: Target(Mode::kFeedback, 0.8, 3.3).
inline Design Target(Mode mode, double source, double vout) {
  Design d;
  d.mode = mode;
  d.source = source;
  d.vout = vout;
  return d;
}

// A divider from vin to vout within accuracy (a fraction):
// Divider(12, 3.3, 0.05) is 12 V to 3.3 V within 5 %.
inline Design Divider(double vin, double vout, double accuracy) {
  Design d = Target(Mode::kDivider, vin, vout);
  d.accuracy = accuracy;
  return d;
}
