/*
 * Turns a series name into its table of one decade's integers, and a table into the exact decimal
 * values lying in a range of ohms. SeriesNamed maps text to a Series, SeriesTable maps that to a
 * constant array, and SeriesValues repeats the array over the decades the range touches. Nothing
 * here changes after compilation, so calls share no mutable state and need no order.
 */
#include "eseries.h"

#include <cassert>
#include <cmath>

namespace {

// IEC 60063, one decade each, typed from the published tables.
constexpr int kE3[] = {10, 22, 47};
constexpr int kE6[] = {10, 15, 22, 33, 47, 68};
constexpr int kE12[] = {10, 12, 15, 18, 22, 27, 33, 39, 47, 56, 68, 82};
// 27, 30, 33, 36, 39, 43, 47 and 82 are the historical values, off the formula.
constexpr int kE24[] = {10, 11, 12, 13, 15, 16, 18, 20, 22, 24, 27, 30,
                        33, 36, 39, 43, 47, 51, 56, 62, 68, 75, 82, 91};
constexpr int kE48[] = {100, 105, 110, 115, 121, 127, 133, 140, 147, 154, 162, 169,
                        178, 187, 196, 205, 215, 226, 237, 249, 261, 274, 287, 301,
                        316, 332, 348, 365, 383, 402, 422, 442, 464, 487, 511, 536,
                        562, 590, 619, 649, 681, 715, 750, 787, 825, 866, 909, 953};
constexpr int kE96[] = {100, 102, 105, 107, 110, 113, 115, 118, 121, 124, 127, 130, 133, 137, 140, 143,
                        147, 150, 154, 158, 162, 165, 169, 174, 178, 182, 187, 191, 196, 200, 205, 210,
                        215, 221, 226, 232, 237, 243, 249, 255, 261, 267, 274, 280, 287, 294, 301, 309,
                        316, 324, 332, 340, 348, 357, 365, 374, 383, 392, 402, 412, 422, 432, 442, 453,
                        464, 475, 487, 499, 511, 523, 536, 549, 562, 576, 590, 604, 619, 634, 649, 665,
                        681, 698, 715, 732, 750, 768, 787, 806, 825, 845, 866, 887, 909, 931, 953, 976};
// 920 is the published value where the formula gives 919.
constexpr int kE192[] = {
    100, 101, 102, 104, 105, 106, 107, 109, 110, 111, 113, 114, 115, 117, 118, 120, 121, 123, 124, 126,
    127, 129, 130, 132, 133, 135, 137, 138, 140, 142, 143, 145, 147, 149, 150, 152, 154, 156, 158, 160,
    162, 164, 165, 167, 169, 172, 174, 176, 178, 180, 182, 184, 187, 189, 191, 193, 196, 198, 200, 203,
    205, 208, 210, 213, 215, 218, 221, 223, 226, 229, 232, 234, 237, 240, 243, 246, 249, 252, 255, 258,
    261, 264, 267, 271, 274, 277, 280, 284, 287, 291, 294, 298, 301, 305, 309, 312, 316, 320, 324, 328,
    332, 336, 340, 344, 348, 352, 357, 361, 365, 370, 374, 379, 383, 388, 392, 397, 402, 407, 412, 417,
    422, 427, 432, 437, 442, 448, 453, 459, 464, 470, 475, 481, 487, 493, 499, 505, 511, 517, 523, 530,
    536, 542, 549, 556, 562, 569, 576, 583, 590, 597, 604, 612, 619, 626, 634, 642, 649, 657, 665, 673,
    681, 690, 698, 706, 715, 723, 732, 741, 750, 759, 768, 777, 787, 796, 806, 816, 825, 835, 845, 856,
    866, 876, 887, 898, 909, 920, 931, 942, 953, 965, 976, 988};

// Catches an entry dropped or added while editing a table; a mistyped value of the right count
// still compiles.
static_assert(std::size(kE3) == 3 && std::size(kE6) == 6 && std::size(kE12) == 12 && std::size(kE24) == 24);
static_assert(std::size(kE48) == 48 && std::size(kE96) == 96 && std::size(kE192) == 192);

struct Named {
  std::string_view name;
  Series series;
};
constexpr Named kNames[] = {{"E3", Series::kE3},   {"E6", Series::kE6},   {"E12", Series::kE12},
                            {"E24", Series::kE24}, {"E48", Series::kE48}, {"E96", Series::kE96},
                            {"E192", Series::kE192}};

}  // namespace

// Matches the whole text, case included: "e24" or "E24 " gives nullopt.
std::optional<Series> SeriesNamed(std::string_view name) {
  for (const Named& n : kNames)
    if (n.name == name) return n.series;
  return std::nullopt;
}

// The span points into an array of static storage, so it stays valid for the life of the program.
std::span<const int> SeriesTable(Series series) {
  // With no default label, compilers that check enum switches can report a series added without
  // its case.
  switch (series) {
    case Series::kE3: return kE3;
    case Series::kE6: return kE6;
    case Series::kE12: return kE12;
    case Series::kE24: return kE24;
    case Series::kE48: return kE48;
    case Series::kE96: return kE96;
    case Series::kE192: return kE192;
  }
  return {};
}

std::vector<Decimal> SeriesValues(Series series, double minOhms, double maxOhms) {
  // log10 of zero or infinity is infinite and has no int value for the decade bounds below.
  assert(minOhms > 0 && minOhms <= maxOhms && std::isfinite(maxOhms));
  std::span<const int> table = SeriesTable(series);
  // A table entry m of decade d is m * 10^(d - digits + 1): 47 in decade 3 is 4.7 kOhm.
  int digitsBelow = table.front() >= 100 ? 2 : 1;
  // One spare decade at each end absorbs rounding in log10 near a power of ten; the range test
  // below drops the excess. For 1 to 10 ohms the loop runs decades -1 to 2: decade 0 gives 1.0 to
  // 9.1 in E24, decade 1 only 10, the others nothing.
  int first = static_cast<int>(std::floor(std::log10(minOhms))) - 1;
  int last = static_cast<int>(std::floor(std::log10(maxOhms))) + 1;
  std::vector<Decimal> values;
  // Ascending decades over an ascending table keep the result sorted without duplicates, since a
  // table's last entry is below ten times its first.
  for (int decade = first; decade <= last; ++decade) {
    for (int m : table) {
      // In decade 3, E24's 47 becomes 47 * 10^2 and E96's 475 becomes 475 * 10^1.
      Decimal d = Normalized(Decimal{m, decade - digitsBelow});
      double ohms = d.ToDouble();
      if (ohms >= minOhms && ohms <= maxOhms) values.push_back(d);
    }
  }
  // Empty when the range falls between neighbours, as E3 from 11 to 20 does; MakeCandidates
  // reports that as an error.
  return values;
}
