// The legs a divider can be built from, one class per distinct resistance.
//
// A leg is one part, or two parts in series or in parallel.  Legs of equal
// value (2000||200 and 750||240 are both 181.81... ohms; 1k+1k and 2k) are
// electrically the same, so they form one class, and a class keeps only what
// can matter: its single part, and of its two-part legs the coolest one (the
// smallest power in its hottest part at a given voltage).  Equality is
// decided exactly, in integers, never by comparing rounded doubles.
//
// Parts may come in limited numbers (a stock list: "10k 1" is one 10k).  A
// leg never uses more of a value than there are (10k+10k needs two), and a
// divider checks both legs together (10k / 10k needs two as well).  Where the
// coolest leg of a class uses a value there are fewer than four of (a divider
// has at most four parts, so only those can run out), the class also keeps
// the next legs in the same order, down to the first that uses none such:
// any later leg is hotter than that one and can never be needed.
//
// Memory: 16 bytes a class (its value and its coolest two-part leg, with a
// flag for its single part), so E192 over 1 ohm..10 Mohm, 1.45 million
// classes, takes 23 MB, and the build 29 MB more while it sorts.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quantity.h"

enum class LegKind : uint8_t { kNone, kSingle, kSeries, kParallel };

// One way of building a class's value from parts a <= b (indices into the
// sorted part values; b is unused for a single part).
struct LegAlt {
  uint32_t a = 0;
  uint32_t b = 0;
  LegKind kind = LegKind::kNone;
  int parts() const { return kind == LegKind::kNone ? 0 : kind == LegKind::kSingle ? 1 : 2; }
};

double LegHeat(const LegAlt& alt, const std::vector<double>& partOhms);

__extension__ typedef unsigned __int128 LegWide;

// A leg's value exactly, num / den in units of 10^unitExponent ohm (the
// finest decimal step of the parts): num < 2^81, den < 2^42.
struct ExactOhms {
  LegWide num = 0;
  LegWide den = 1;
};

// How many of a part are at hand; kAnyNumber when the list gives no number.
inline constexpr uint32_t kAnyNumber = UINT32_MAX;

// One part value and how many of it there are.
struct StockPart {
  Decimal value;
  uint32_t count = kAnyNumber;
};

// The classes in ascending order of their exact value.
class LegClasses {
 public:
  std::vector<Decimal> parts;    // ascending, distinct
  std::vector<double> partOhms;  // the same, in ohms
  std::vector<uint32_t> counts;  // the same, how many of each (kAnyNumber: no limit)
  std::vector<uint64_t> partUnits;  // the same, in steps of 10^unitExponent ohm, each below 2^40
  int unitExponent = 0;
  std::vector<double> ohms;      // per class, the value rounded to nearest within a few ulps

  size_t size() const { return ohms.size(); }
  // Kind kNone when the class has no single part, or no two-part leg.
  LegAlt Single(size_t k) const;
  LegAlt Pair(size_t k) const;
  int MinParts(size_t k) const { return (packed_[k].bits & kHasSingle) != 0 ? 1 : 2; }
  // The two-part legs after Pair(k) that a limited stock may need, in order;
  // empty when every part is at hand in any number.
  std::span<const LegAlt> MorePairs(size_t k) const;
  // Whether some part is at hand in fewer than a divider could use.
  bool Limited() const { return limited_; }
  // Whether the parts of both legs together are at hand.
  bool InStock(const LegAlt& upper, const LegAlt& lower) const;
  // Power in the hottest part = V^2 * Heat for the voltage V across the leg:
  // one part 1/R; series I^2 * Rmax with I = V/(Ra+Rb), so Rmax/(Ra+Rb)^2;
  // parallel V^2/Rmin, so 1/Rmin.  Computed when asked, not kept per class.
  double Heat(const LegAlt& alt) const { return LegHeat(alt, partOhms); }
  // "4k7", "30k+1k2", "2k||200R".
  std::string Name(const LegAlt& alt) const;
  // The exact value of class k (each of its legs has it).
  ExactOhms Exact(size_t k) const;
  // Counts partUnits in steps of 10^exponent ohm, exponent <= unitExponent,
  // so that two sets' exact values compare (a fixed leg beside the
  // candidates); false, changing nothing, when a part would reach 2^40.
  bool UseUnitExponent(int exponent);

  // A class of exactly one leg, for a leg the user fixed: its parts are
  // 1 or 2 values, kind kSingle, kSeries or kParallel.  "10k+1k" keeps its
  // two parts even where one 11k would do.
  static LegClasses OneLeg(std::vector<Decimal> values, LegKind kind);

 private:
  friend struct LegBuilder;
  static constexpr uint32_t kHasSingle = 1u << 31;
  static constexpr uint32_t kKindShift = 29;
  static constexpr uint32_t kIndexMask = (1u << kKindShift) - 1;
  // The coolest pair: a, b | kind << 29 | kHasSingle.
  struct Packed {
    uint32_t a = 0;
    uint32_t bits = 0;
  };
  std::vector<Packed> packed_;
  std::vector<uint32_t> singleClass_;  // per part, its class
  // Classes with more legs kept, ascending, and where their legs begin.
  std::vector<uint32_t> moreClass_;
  std::vector<uint32_t> moreBegin_;    // one more entry than moreClass_
  std::vector<LegAlt> more_;
  bool limited_ = false;
};

struct LegsBuilt {
  LegClasses classes;
  std::string error;  // empty on success
};

// The classes of every leg of at most maxLegParts (1 or 2) parts from the
// given values (any order, duplicates allowed: their numbers add up).  Fails,
// with a reason, when the values written as integers of their finest decimal
// step exceed 2^40 (more than about twelve digits between the smallest and
// the largest).
LegsBuilt BuildStockLegClasses(std::vector<StockPart> stock, int maxLegParts);
// Every value in any number.
LegsBuilt BuildLegClasses(const std::vector<Decimal>& values, int maxLegParts);

// The two legs of one divider.
struct LegPair {
  LegAlt upper;
  LegAlt lower;
  int parts() const { return upper.parts() + lower.parts(); }
};

// The legs of class k in the preferred order: its single part, its coolest
// pair, then the further pairs a limited stock may need.  visit returns
// false to stop.
template <typename Visit>
void ForEachLeg(const LegClasses& c, size_t k, Visit visit) {
  for (const LegAlt& alt : {c.Single(k), c.Pair(k)})
    if (alt.kind != LegKind::kNone && !visit(alt)) return;
  for (const LegAlt& alt : c.MorePairs(k))
    if (!visit(alt)) return;
}

// The legs for upper class u of uppers and lower class l of lowers with the
// fewest parts together that fitsUpper and fitsLower accept (each a leg's
// own limits, such as the power of its hottest part), and, when both come
// from one limited set of parts, that the stock holds; of equal counts the
// first in the preferred order, upper leg first.  Nothing when none do.
template <typename FitsUpper, typename FitsLower>
std::optional<LegPair> ChooseLegs(const LegClasses& uppers, size_t u, const LegClasses& lowers, size_t l,
                                  FitsUpper fitsUpper, FitsLower fitsLower) {
  bool shared = &uppers == &lowers && uppers.Limited();
  std::optional<LegPair> best;
  ForEachLeg(uppers, u, [&](const LegAlt& up) {
    if (best && up.parts() + lowers.MinParts(l) >= best->parts()) return false;
    if (!fitsUpper(up)) return true;
    ForEachLeg(lowers, l, [&](const LegAlt& low) {
      if (best && up.parts() + low.parts() >= best->parts()) return false;
      if (!fitsLower(low) || (shared && !uppers.InStock(up, low))) return true;
      best = LegPair{up, low};
      return false;
    });
    return true;
  });
  return best;
}
