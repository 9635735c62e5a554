// The shortest text that reads back as the same double, byte for byte what
// std::to_chars(first, last, value) writes, only faster where the build finds
// libfmt's headers (its Dragonbox digits; std::to_chars otherwise).
//
//   0.1 -> "0.1"     1820000 -> "1820000"   1e+22 -> "1e+22"   -0 -> "-0"
//   100.46511627906976 -> "100.46511627906976"    5e-324 -> "5e-324"
//   0.001 -> "0.001"   0.0001 -> "1e-04"   10000 -> "10000"   100000 -> "1e+05"
//
// Fixed notation wins where it is no longer than scientific; scientific has
// an exponent of at least two digits with its sign.  Not-finite values are
// written as std::to_chars writes them ("inf", "-nan").
#pragma once

#include <cstddef>

inline constexpr size_t kShortestTextBytes = 32;  // "-2.2250738585072014e-308" and more

// Writes value at out (room for kShortestTextBytes) and returns the end.
char* ShortestText(double value, char* out);

// A figure as the CSV and JSON lists write it: ShortestText, "null" for a
// value that is not finite.
char* NumberText(double value, char* out);
