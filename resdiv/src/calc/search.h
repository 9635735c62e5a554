// The divider search: every ordered (upper, lower) pair of the 14,640
// candidates, one progress line per upper candidate ("0.0DONE" .. "100.0DONE"),
// one report line per accepted divider.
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
#include <string_view>

#include "calc/candidates.h"
#include "calc/parameters.h"
#include "calc/report.h"
#include "textio/channel.h"
#include "textio/real_format.h"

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

// Where a search writes: its progress lines to console, its result lines to
// report, which names the cells of the set searched.  The run passes the
// process's consoleOutput, which an early end of the run writes out.
struct SearchOutput {
  TextChannel& console;
  Report& report;
};

// The straightforward search over all pairs of set; the reference for every
// faster path.
void SearchDividersReference(const Parameters& p, const Txset& set, SearchOutput out);
// The same search from pair (u, l) on, row u's progress line written already.
void SearchFrom(const Parameters& p, const Txset& set, SearchOutput out, int32_t u, int32_t l);
// The progress line for upper index u of n: "0.0DONE" .. "100.0DONE".
void WriteProgressLine(TextChannel& console, int32_t u, int32_t n);
// Its number, u * 100 / n rendered with width 3 and 1 decimal, and the line
// from a number rendered ahead, with the same writes.
RealText ProgressNumber(int32_t u, int32_t n);
void WriteFormattedProgressLine(TextChannel& console, std::string_view number);
