// resdiv-find's JSON: the inputs as understood, every option with its
// default filled in, and the listed dividers, each leg beside its written
// form as a list of its parts.  Every field has one type in every row.
//
//   {"inputs": {"mode": "divider", "vin": 24, "vref": null, "vout": 3, ...},
//    "dividers": [
//      {"rank": 1, "upper": "30k", "lower": "7k5", ..., "part_v_max": 21,
//       "upper_join": "single", "upper_parts": [{"name": "30k", "ohms": 30000}],
//       "lower_join": "single", "lower_parts": [{"name": "7k5", "ohms": 7500}]}
//    ]}
// Percentages are in %, ohms, volts, amperes and watts in their units; an
// option without a value (no load, no --pmax) is null.  A join is "single",
// "series" or "parallel".
#pragma once

#include <string>

#include "find_options.h"
#include "legs.h"
#include "divider_search.h"

// The whole document; threads is the number the search used, uppers and
// lowers the sets it paired (one and the same without a fixed leg).
std::string FindJson(const FindOptions& options, int threads, const Found& found, const LegClasses& uppers,
                     const LegClasses& lowers);
