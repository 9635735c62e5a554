// The run: seven prompts, the candidate set, the report, the search, the end.
//
// Console dialogue (each prompt a line of its own, each answer one number):
//   enter input voltage[V]                          -> Vin
//   enter output voltage[V]                         -> Vout
//   enter accuracy[-] 1=100%                        -> accuracy
//   enter Rload, default=35kOhms [kOhms]            -> RloadK
//   enter max. power disipation default=0.125W [W]  -> Pmax
//   enter internal MAXimum resistance [Ohms]        -> RiMax
//   enter internal MINimum resistance [Ohms]        -> RiMin
// Values are taken as typed, rounded to single: no defaults, no range checks.
#pragma once

#include "calc/candidates.h"
#include "calc/parameters.h"
#include "calc/reference_search.h"

// A search over every pair of set, its lines written to out.
using SearchFn = void (*)(const Parameters& p, const Txset& set, SearchOutput out);
// The whole run with the given search; never returns (exit code 0 after
// "FINISHED: <N> dividers in rcon.txt").
[[noreturn]] void RunResdiv(SearchFn search);
