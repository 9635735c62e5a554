// The seven numbers of a run, as the dialogue reads them (rounded to single).
#pragma once

#include <cmath>

struct Parameters {
  float Vin;       // input voltage [V]
  float Vout;      // output voltage [V]
  float accuracy;  // [-], 1 = 100 %
  float RloadK;    // load [kOhm]
  float Pmax;      // power either member of a cell may dissipate [W]
  float RiMax;     // internal resistance bounds [Ohm]
  float RiMin;
};

// Whether any of the seven is NaN: every comparison with it signals invalid.
inline bool AnyParameterNaN(const Parameters& p) {
  const float values[] = {p.Vin, p.Vout, p.accuracy, p.RloadK, p.Pmax, p.RiMax, p.RiMin};
  for (const float value : values)
    if (std::isnan(value)) return true;
  return false;
}
