// The numbers of resdiv-find's tables and messages as text: one form for
// every figure, so a value reads the same in a check, a note and an error.
#pragma once

#include <string>

#include "quantity.h"

// Six significant digits, the shortest form: 4.8 -> "4.8", 1e-7 -> "1e-07".
std::string Number(double value);

// A percentage with its sign: 1.25 -> "+1.25%", -0.5 -> "-0.5%", 0 -> "+0%".
std::string Signed(double pct);

// A fraction as a percentage: 0.01 -> "1%".
std::string Percent(double fraction);

// Four significant digits and an SI prefix from G to n:
// 2.30769e-6, "A" -> "2.308 uA"; 6000, "ohm" -> "6 kohm"; 0.5, "W" -> "500 mW".
std::string Si(double value, const char* unit);

// A range with either end open, each end by Si:
// 1e3..1e4 -> "1 kohm to 10 kohm"; ..5e-4 -> "at most 500 uA"; 10.. -> "at least 10 ohm".
std::string RangeText(const QuantityRange& r, const char* unit);
