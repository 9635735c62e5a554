#include "figures.h"

#include <algorithm>
#include <cmath>

Figures ComputeFigures(const Circuit& circuit, const Leg& upper, const Leg& lower) {
  Figures f;
  double ru = upper.ohms;
  double rl = lower.ohms;
  f.upperOhms = ru;
  f.lowerOhms = rl;
  f.parts = upper.parts + lower.parts;
  // One reciprocal serves the current and Ri.
  double inverse = 1 / (ru + rl);
  f.vo = UnloadedOutput(circuit.vin, ru, rl);
  // LoadedOutput itself, so that a caller's early look at it agrees to the bit.
  f.voLoad = circuit.loaded ? LoadedOutput(circuit, ru, rl) : f.vo;
  f.errorPct = (f.voLoad - circuit.vout) * (100 / std::fabs(circuit.vout));
  double low = 1 - circuit.tolerance;
  double high = 1 + circuit.tolerance;
  double a = LoadedOutput(circuit, ru * high, rl * low);
  double b = LoadedOutput(circuit, ru * low, rl * high);
  // With a negative input voltage the two corners swap roles.
  f.worstLow = std::min(a, b);
  f.worstHigh = std::max(a, b);
  f.currentMa = circuit.vin * inverse * 1000;
  f.riOhms = ru * rl * inverse;
  return f;
}
