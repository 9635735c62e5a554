// The standard resistor series E3 to E192 as published (IEC 60063), and the
// values of one series over a range of resistances.
//
// The tables are typed from the standard, not computed: the published values
// depart from round(10^(i/n)) in places (E24 holds 2.7, 3.0 and 3.3 where the
// formula gives 2.6, 2.9 and 3.2; E192 holds 9.20 where it gives 9.19).
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "quantity.h"

enum class Series { kE3, kE6, kE12, kE24, kE48, kE96, kE192 };

// "E24" -> kE24; nothing for any other text.
std::optional<Series> SeriesNamed(std::string_view name);

// The series' values of one decade as integers: two digits (10..91) for E3
// to E24, three digits (100..976) for E48 to E192.
std::span<const int> SeriesTable(Series series);

// Every value of the series from minOhms to maxOhms, both included, in
// ascending order, each exact as a decimal: E24 over 1..10 -> 1.0, 1.1, ... 9.1, 10.
// Requires 0 < minOhms <= maxOhms and both finite.
std::vector<Decimal> SeriesValues(Series series, double minOhms, double maxOhms);
