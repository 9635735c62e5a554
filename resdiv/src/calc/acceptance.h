// The acceptance rules: whether a pair of cells (upper, lower) makes a
// divider the report lists, tests A to F, every search's one definition.
//
// A pair is evaluated in extended precision with stores to single where
// marked; each test ends the evaluation when it rejects:
//   Vo     = Vin*Rl/(Rl+Ru)                 store
//   A      reject if (Vo-Vout)/Vout > accuracy
//   Rlow   = 1/(1/Rl + 1/(RloadK*1000))     store
//   Voload = Vin*Rlow/(Rlow+Ru)             store
//   B      reject if -1*accuracy > (Voload-Vout)/Vout
//   Ri     = 1/(1/Rl + 1/Ru)                store
//   Id     = Vin/(Rl+Ru)                    store
//   Plower = Vo*Vo/Sl (parallel) or Id*Id*Sl (series)          store
//   Pupper = t*t/Su, t = Vin-Vo (parallel) or Id*Id*Su (series) store
//   C, D   reject if Plower >= Pmax, Pupper >= Pmax
//   E, F   reject if Ri <= RiMin, Ri >= RiMax
// Example: Vin 10, Vout 5, accuracy 0.02, RloadK 35, Pmax 0.125, Ri in
// (100, 1000), cells "1000"/"1000": accepted, Vo 5, Rlow 972.22223,
// Voload 4.9295774, Ri 500, Id 0.0049999999, Plower = Pupper = 0.0249999985.
#pragma once

#include <cstdint>

#include "calc/candidates.h"
#include "calc/parameters.h"

struct PairQuantities {
  float Vo, Rlow, Voload, Ri, Id, Plower, Pupper;
};

// The steps of a pair's evaluation, one definition each, shared by every
// search path.  Each returns the stored (single) quantity or the test's verdict.
// Ru and Rl are the upper and lower cells' values.
float UnloadedOutput(const Parameters& p, float Ru, float Rl);  // Vo
bool PassesTestA(const Parameters& p, float Vo);
float LoadedLower(const Parameters& p, float Rl);                // Rlow
float LoadedOutput(const Parameters& p, float Ru, float Rlow);   // Voload
bool PassesTestB(const Parameters& p, float Voload);
float InternalResistance(float Ru, float Rl);                    // Ri
float DividerCurrent(const Parameters& p, float Ru, float Rl);   // Id
float UpperPower(const Parameters& p, const Tcell& upper, float Vo, float Id);  // Pupper

// Evaluates one pair; q receives every quantity stored before the evaluation
// ended.  Returns whether all six tests passed.
bool EvaluatePair(const Parameters& p, const Tcell& upper, const Tcell& lower, PairQuantities& q);
// The first lower index l >= from whose pair with upper is accepted, or
// set.count; q receives that pair's quantities.  A row loop here, beside
// EvaluatePair, runs as fast as the reference's own; calling EvaluatePair
// pair by pair from another file took about 13 % more time (resdiv_bench's
// MergedSet/PairByPairRows/0 times this loop).
int32_t NextAcceptedLower(const Parameters& p, const Tcell& upper, const Txset& set, int32_t from,
                          PairQuantities& q);
