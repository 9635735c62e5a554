// The seven numbers of a run, as the dialogue reads them (rounded to single).
#pragma once

struct Parameters {
  float Vin;       // input voltage [V]
  float Vout;      // output voltage [V]
  float accuracy;  // [-], 1 = 100 %
  float RloadK;    // load [kOhm]
  float Pmax;      // power either member of a cell may dissipate [W]
  float RiMax;     // internal resistance bounds [Ohm]
  float RiMin;
};
