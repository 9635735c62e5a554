// The exact search over every pair of leg classes, and its pair-by-pair
// reference.
//
// For a fixed upper leg the loaded output, the unloaded output, Ri and the
// current are each monotone in the lower leg, so the lower legs that meet
// those limits form one contiguous range of the classes in value order.  Its
// ends are found by bisection, in double precision, on bounds widened by
// 10^-9: the computed quantities are within a few ulps (about 10^-15) of the
// exact ones, so every lower leg whose computed value meets a limit lies
// inside the widened range even where rounding makes the computed sequence
// step backwards in its last bit; every pair inside is then tested exactly as
// the reference tests it.  Within the range the lower legs are visited from
// the target outwards, in both directions, and a direction ends once a lower
// bound of the first ranking key that only grows along it (the error; by
// worst, the distance of the corner on the side the walk moves to) exceeds,
// by the same margin, what every list it could still enter already holds: no
// later pair of that direction could enter one.
//
// With --plot, an even sample of every accepted divider is drawn, not only
// the listed ones.  A pair (u, l) is in the sample at stride S, a power of
// two, when (l + Spread(u)) % S == 0: the sampled lower legs of an upper one
// are found without visiting the others, and the positions kept at 2S are a
// subset of those kept at S.  Each thread doubles its stride whenever it holds
// more than the capacity; the merge takes the largest stride and doubles on
// while the union is too big.  A thread's stride never passes the least one at
// which all accepted pairs fit, so the merge ends at exactly that stride, and
// the sample is the same for any number of threads.
//
// Ranking (best.h): the error's bucket, the size, then the exact error by
// default.  Along a walk the error only grows, so the bucket does too, and
// the total Ru + Rl moves one way: a direction ends once the bucket's lower
// bound passes every list's bar, or equals it while the size of every pair
// left in that direction lies farther from the preferred one than the bar's.
// Within the bar's bucket every pair nearer the preferred size is visited;
// the size bound is that of the pairs still in that bucket.  An upper leg
// whose pairs in the bars' bucket all lie farther in size than every bar is
// skipped, and with every bar in the first bucket a side of the upper legs
// ends there for good: for the same output a larger upper leg needs a larger
// lower one, so the sizes beyond only grow apart.  The upper legs are taken
// outwards from the one of a divider of the preferred size at the target,
// the load counted, so that the bars are low from the start.
//
// Where the output depends on the legs' ratio alone (no load), a divider's
// voltages are computed from its exact ratio reduced to lowest terms, so that
// dividers of one ratio (453R/150R, 4k53/1k5) have the same bits in every
// voltage figure and key, whatever the rounding of their ohms; the list keeps
// one row per ratio.  Ties end in the pair's index (upper class * classes +
// lower class), so the output never depends on threads or rounding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "best.h"
#include "design.h"
#include "legs.h"
#include "plot.h"
#include "ranking.h"

inline constexpr int kMinDividerParts = 2;
inline constexpr int kMaxDividerParts = 4;

struct Listing {
  size_t top = 5;  // per part count; 0 for every divider
  SortKey by = SortKey::kError;
  size_t plotPoints = 0;  // at most this many accepted dividers sampled; 0 for none
  double resolution = 0.001;     // errors closer than this fraction of the target tie
  double preferredOhms = 100e3;  // the preferred Ru + Rl
  // With top 0, the search stops once it keeps more rows than this, all
  // threads together; 0 for no bound.
  uint64_t keptRowsLimit = 0;
};

// The legs of a listed row, as built.
struct RowLegs {
  LegAlt upper;
  LegAlt lower;
};

struct Found {
  // The best dividers of each part count, fewest parts first, each count in
  // rank order.
  std::vector<Ranked> rows;
  std::vector<RowLegs> legs;  // of each row
  uint64_t evaluated = 0;  // pairs tested against the limits
  // The accepted dividers at every sampleStride-th position, in pair order.
  std::vector<PlotPoint> sample;
  uint64_t sampleStride = 1;
  // More dividers met the limits than keptRowsLimit: rows and sample are
  // incomplete and empty.
  bool overBudget = false;
};

// The figures of the divider of class u of uppers and class l of lowers as
// a list shows them: without a load, its voltages from its ratio in lowest
// terms, so that 453R/150R and 4k53/1k5 have the same bits in every voltage.
Figures ListedFigures(const Design& design, const LegClasses& uppers, const LegClasses& lowers, size_t u, size_t l,
                      int parts);
inline Figures ListedFigures(const Design& design, const LegClasses& classes, size_t u, size_t l, int parts) {
  return ListedFigures(design, classes, classes, u, l, parts);
}

// Every divider of an upper leg from uppers and a lower one from lowers:
// one set for both, or a set of one leg the user fixed for either (a pair's
// index is then upper * lowers.size() + lower).  threads >= 1; the result
// does not depend on it.
Found FindDividers(const Design& design, const LegClasses& uppers, const LegClasses& lowers, const Listing& listing,
                   int threads);
inline Found FindDividers(const Design& design, const LegClasses& classes, const Listing& listing, int threads) {
  return FindDividers(design, classes, classes, listing, threads);
}

// The lower classes [begin, end) of upper class u that may meet the limits
// monotone in the lower leg (the window, Ri, the current); every lower class
// outside fails one of them.
struct LowerSpan {
  size_t begin;
  size_t end;
};
LowerSpan CandidateLowers(const Design& design, const LegClasses& classes, size_t u);

// Every ordered pair, one by one: the reference for the tests and benchmark.
Found FindDividersPairByPair(const Design& design, const LegClasses& uppers, const LegClasses& lowers,
                             const Listing& listing);
inline Found FindDividersPairByPair(const Design& design, const LegClasses& classes, const Listing& listing) {
  return FindDividersPairByPair(design, classes, classes, listing);
}
