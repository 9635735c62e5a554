// The order of resdiv-find's lists and the bounded list of the best dividers
// of one part count, with one row per ratio.
//
// Keys, every voltage on the grid of 10^-12 of the target (RankKeys):
//   bucket  floor(|error| / resolution): errors below the resolution count
//           as equal (0.03 % is no better than 0.07 % with 1 % parts)
//   size    |ln(Rtotal / preferred)|, Rtotal = Ru + Rl, on a grid of 10^-12
//   error   |loaded output - target|
// Orders; the size breaks the ties of every first key, the pair's index
// (upper class * classes + lower class) ends every order:
//   --by error, parts  bucket, size, error, range, current
//   --by worst         worst, size, error, current
//   --by current       current, size, error, range
//   --by size          size, error, range, current
// Example, 5 V -> 1.8 V at resolution 0.1 %, preferred 100k: 64k9/36k5
// (+0.0061 %, 101.4k) ranks before 9M76/5M49 (+0 %, 15.25M): both in bucket 0,
// and 101.4k lies nearer 100k.
//
// One row per ratio: where the output depends on the legs' ratio alone (no
// load), dividers of one exact ratio have the same output, error and worst
// case, and the list keeps only the first of them in its order, which in
// every order but --by current is the one nearest the preferred size.  Kept
// that way, the list holds the best `limit` rows of distinct ratios whatever
// the order the rows come in: a row of a ratio already kept replaces it only
// when it ranks before it, and a row that ranks after the bar could never be
// the first of its ratio among the best.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "legs.h"
#include "ranking.h"

struct FindKeys {
  double bucket = 0;
  double size = 0;
  double error = 0;
  double worst = 0;
  double range = 0;
  double current = 0;  // |mA|
  uint64_t pair = 0;
};

struct FindOrder {
  SortKey by = SortKey::kError;
  double resolution = 0.001;  // fraction of the target; 0: every error counts
  double preferredOhms = 100e3;
};

// floor(error / resolution) for an error key in grid steps.
double Bucket(double errorSteps, const FindOrder& order);
// |ln(totalOhms / preferred)| on its grid.
double SizeKey(double totalOhms, const FindOrder& order);

FindKeys MakeFindKeys(const Figures& f, double vout, const FindOrder& order, uint64_t pair);

// True when a ranks strictly before b.
bool FindBefore(const FindKeys& a, const FindKeys& b, SortKey by);

// The exact ratio Ru / Rl, reduced: equal for dividers of one ratio only.
struct Ratio {
  LegWide num = 0;
  LegWide den = 1;
  bool operator==(const Ratio&) const = default;
};
Ratio ExactRatio(const ExactOhms& upper, const ExactOhms& lower);

struct FindRow {
  FindKeys keys;
  Ranked ranked;
  LegAlt upper;
  LegAlt lower;
  std::optional<Ratio> ratio;  // when one row per ratio is kept
};

class BestList {
 public:
  BestList(size_t limit, const FindOrder& order) : limit_(limit), order_(order) {}
  // The keys of the worst row kept once the list is full; nothing before.
  const FindKeys* Bar() const;
  // True only when no row with these error and size keys, each known to a
  // few ulps, could enter, whatever its other keys.
  bool Excludes(double errorSteps, double sizeSteps) const;
  // The same from every key, each known to a few ulps (the current exactly).
  bool Excludes(const FindKeys& rough) const;
  bool Wants(const FindKeys& keys) const;
  // True when the list holds one row more than before (not when the row
  // was refused, replaced one of its ratio, or pushed the last one out).
  bool Offer(FindRow row);
  // The kept rows, best first; the list is left empty.
  std::vector<FindRow> Take();

 private:
  struct Before {
    SortKey by;
    bool operator()(const FindKeys& a, const FindKeys& b) const { return FindBefore(a, b, by); }
  };
  struct RatioHash {
    size_t operator()(const Ratio& r) const;
  };
  size_t limit_;
  FindOrder order_;
  std::map<FindKeys, FindRow, Before> rows_{Before{order_.by}};
  std::unordered_map<Ratio, FindKeys, RatioHash> byRatio_;
};
