/*
 * Computes the electrical figures of one divider from its two leg resistances, taking the output
 * with the load in parallel with the lower leg both for the nominal values and for the two
 * tolerance corners.
 */
#include "figures.h"

#include <algorithm>
#include <cmath>

double LoadedOutput(const Circuit& circuit, double upperOhms, double lowerOhms) {
  double bottom = lowerOhms;
  if (circuit.loaded) bottom = lowerOhms * circuit.loadOhms / (lowerOhms + circuit.loadOhms);
  return circuit.vin * bottom / (upperOhms + bottom);
}

Figures ComputeFigures(const Circuit& circuit, const Leg& upper, const Leg& lower) {
  Figures f;
  double ru = upper.ohms;
  double rl = lower.ohms;
  f.upperOhms = ru;
  f.lowerOhms = rl;
  f.parts = upper.parts + lower.parts;
  f.vo = circuit.vin * rl / (ru + rl);
  f.voLoad = circuit.loaded ? LoadedOutput(circuit, ru, rl) : f.vo;
  // Dividing by the magnitude keeps the sign meaningful for a negative target: positive means the
  // output lies above it.
  f.errorPct = (f.voLoad - circuit.vout) / std::fabs(circuit.vout) * 100;
  double low = 1 - circuit.tolerance;
  double high = 1 + circuit.tolerance;
  // The output is farthest off when the legs deviate in opposite directions.
  double a = LoadedOutput(circuit, ru * high, rl * low);
  double b = LoadedOutput(circuit, ru * low, rl * high);
  // With a negative input voltage the two corners swap roles.
  f.worstLow = std::min(a, b);
  f.worstHigh = std::max(a, b);
  f.currentMa = circuit.vin / (ru + rl) * 1000;
  f.riOhms = ru * rl / (ru + rl);
  return f;
}
