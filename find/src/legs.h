// The legs a divider can be built from, one class per distinct resistance.
//
// A leg is one part, or two parts in series or in parallel.  Legs of equal
// value (2000||200 and 750||240 are both 181.81... ohms; 1k+1k and 2k) are
// electrically the same, so they form one class, and a class keeps only what
// can matter: its single part, and of its two-part legs the coolest one (the
// smallest power in its hottest part at a given voltage).  Equality is
// decided exactly, in integers, never by comparing rounded doubles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quantity.h"

enum class LegKind : uint8_t { kNone, kSingle, kSeries, kParallel };

// One way of building a class's value from parts a <= b (indices into the
// sorted part values; b is unused for a single part).
// Twelve bytes: E192 over 1 ohm..10 Mohm has 1.7 million classes of two.
struct LegAlt {
  uint32_t a = 0;
  uint32_t b = 0;
  LegKind kind = LegKind::kNone;
  int parts() const { return kind == LegKind::kSingle ? 1 : 2; }
};

double LegHeat(const LegAlt& alt, const std::vector<double>& partOhms);

__extension__ typedef unsigned __int128 LegWide;

// A leg's value exactly, num / den in units of the finest decimal step of
// the parts: num < 2^81, den < 2^42.
struct ExactOhms {
  LegWide num = 0;
  LegWide den = 1;
};

// The classes in ascending order of their exact value.
struct LegClasses {
  std::vector<Decimal> parts;  // ascending, distinct
  std::vector<double> partOhms;  // the same, in ohms
  std::vector<uint64_t> partUnits;  // the same, in the finest decimal step, each below 2^40
  std::vector<double> ohms;    // per class, the value rounded to nearest within a few ulps
  std::vector<LegAlt> single;  // kind kNone when the class has no single part
  std::vector<LegAlt> pair;    // kind kNone when it has no two-part leg
  size_t size() const { return ohms.size(); }
  int MinParts(size_t c) const { return single[c].kind != LegKind::kNone ? 1 : 2; }
  // Power in the hottest part = V^2 * Heat for the voltage V across the leg:
  // one part 1/R; series I^2 * Rmax with I = V/(Ra+Rb), so Rmax/(Ra+Rb)^2;
  // parallel V^2/Rmin, so 1/Rmin.  Computed when asked, not kept per class.
  double Heat(const LegAlt& alt) const { return LegHeat(alt, partOhms); }
  // "4k7", "30k+1k2", "2k||200R".
  std::string Name(const LegAlt& alt) const;
  // The exact value of class k (each of its legs has it).
  ExactOhms Exact(size_t k) const;
};

struct LegsBuilt {
  LegClasses classes;
  std::string error;  // empty on success
};

// The classes of every leg of at most maxLegParts (1 or 2) parts from the
// given values (any order, duplicates allowed).  Fails, with a reason, when
// the values written as integers of their finest decimal step exceed 2^40
// (more than about twelve digits between the smallest and the largest).
LegsBuilt BuildLegClasses(std::vector<Decimal> values, int maxLegParts);
