// printf's "%.*f" of a double, for decimals 0 to 9: the exact binary value
// rounded to nearest, ties to even, the table's numbers.
//
//   FixedText(0.125, 2) -> "0.12"      FixedText(2.5, 0) -> "2"
//   FixedText(9.99996, 4) -> "10.0000" FixedText(-0.00001, 4) -> "-0.0000"
//   FixedText(1820000, 3) -> "1820000.000"
#pragma once

#include <cstddef>

// out holds kFixedTextBytes, also for a shorter text (it is stored in
// fixed-size pieces); returns the end of the text.
inline constexpr size_t kFixedTextBytes = 400;  // "%.9f" of the largest double, and more
char* FixedText(double value, int decimals, char* out);

// The decimals of the table's resistances: "1820000.000".
inline constexpr int kOhmsDecimals = 3;
