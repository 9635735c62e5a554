// The electrical figures of one divider, in double precision, whether its
// legs come from a search or from a resdiv report (whose single-precision
// numbers are not reproduced: a divider is ranked by its own figures).
//
// Upper leg Ru from the input to the output, lower leg Rl from the output to
// ground, an optional load from the output to ground:
//   vo       = vin * Rl / (Ru + Rl)              (unloaded)
//   voLoad   = vin * Rp / (Ru + Rp), Rp = Rl || load  (vo when there is no load)
//   current  = vin / (Ru + Rl), in mA            (unloaded; a resdiv report's Id)
//   ri       = Ru || Rl, in ohms                 (a resdiv report's Ri)
// Example: vin 10, vout 5, Ru = Rl = 1000, load 35 kOhm:
//   vo 5, voLoad 4.929577..., current 5 mA, ri 500.
#pragma once

#include <cmath>

#include "names.h"

struct Circuit {
  double vin = 0;
  double vout = 0;        // the target; never 0 (the caller refuses it)
  bool loaded = false;
  double loadOhms = 0;    // > 0 when loaded
  double tolerance = 0;   // fraction, 0 <= tolerance < 1: 1 % is 0.01
};

struct Figures {
  double upperOhms = 0;
  double lowerOhms = 0;
  int parts = 0;          // both legs together
  double vo = 0;
  double voLoad = 0;
  double errorPct = 0;    // (voLoad - vout) / |vout| * 100, signed
  double worstLow = 0;    // loaded output over every tolerance corner
  double worstHigh = 0;
  double currentMa = 0;
  double riOhms = 0;
  double partPowerMax = 0;    // W, the hottest part of the divider
  double partVoltageMax = 0;  // V, the largest voltage across one part
  // The worst-case corners as a signed percentage of the target.
  double worstLowPct = 0;
  double worstHighPct = 0;
};

// The loaded output (unloaded when the circuit has no load) for given legs;
// ComputeFigures gives exactly this value as voLoad.
// Inline: it is the one figure computed for every divider offered, millions
// of them in a search or a big report.
// A product that overflows (a huge Vin or load) takes a form that stays
// finite, a fraction of at most 1 times vin; every other input keeps its bits.
inline double UnloadedOutput(double vin, double upperOhms, double lowerOhms) {
  double product = vin * lowerOhms;
  if (std::isfinite(product)) return product / (upperOhms + lowerOhms);
  return vin * (lowerOhms / (upperOhms + lowerOhms));
}
inline double LoadedOutput(const Circuit& circuit, double upperOhms, double lowerOhms) {
  if (!circuit.loaded) return UnloadedOutput(circuit.vin, upperOhms, lowerOhms);
  // vin * (Rl || L) / (Ru + (Rl || L)) with one division instead of three.
  double rlL = lowerOhms * circuit.loadOhms;
  double product = circuit.vin * rlL;
  double below = upperOhms * (lowerOhms + circuit.loadOhms) + rlL;
  if (std::isfinite(product) && std::isfinite(below)) return product / below;
  // The same divided through by the load: Rl / L is small.
  return circuit.vin * (lowerOhms / (upperOhms * (lowerOhms / circuit.loadOhms + 1) + lowerOhms));
}

// Every part sits at nominal * (1 - t) or nominal * (1 + t).  The loaded output
// falls with every upper part and rises with every lower part, and a leg scales
// with its parts, so the extremes are the corners "upper all high, lower all
// low" and the reverse: two evaluations instead of 2^parts.
Figures ComputeFigures(const Circuit& circuit, const Leg& upper, const Leg& lower);
