// Ranking of dividers and the bounded list of the best ones.
//
// --by error   : |loaded error|, then fewer parts, then the narrower worst-case
//                range, then the smaller current (its magnitude, whatever the
//                sign of the input voltage)
// --by worst   : the larger distance of a worst-case corner from the target,
//                then |loaded error|, fewer parts, smaller current
// --by parts   : fewer parts, then |loaded error|, narrower range, smaller current
// --by current : smaller current, then |loaded error|, fewer parts, narrower range
// Every order ends with the row's place in its source (RankKeys::line), so
// that equal dividers keep that order and the result does not depend on the
// heap's history.
#pragma once

#include <cstddef>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "figures.h"

// kSize: the distance from a preferred total resistance, which its caller
// ranks by (find's best.h); here, and for a list without a preferred size,
// it ranks as kError.
enum class SortKey { kError, kWorst, kParts, kCurrent, kSize };

// Voltage figures are compared on a grid of 10^-12 of the target: errors that
// are equal in exact arithmetic but differ in their last bits (a parallel leg
// is rounded, its series twin is not) must tie, so that the part count decides.  The grid is a function of the value, so the
// order stays a strict weak order.
struct RankKeys {
  double error = 0;   // |voLoad - vout| on the grid
  double worst = 0;   // max |corner - vout| on the grid
  double range = 0;   // worstHigh - worstLow on the grid
  double current = 0; // |mA|, exact
  int parts = 0;
  int64_t line = 0;  // the row's place in its source: a report's line, a search's pair
};

// Rounds to an integer count of grid steps; adding and taking away 2^52 rounds
// a non-negative double below 2^52 to nearest, without a call into libm.
// Inline, as ErrorKey, since every divider offered passes through them.
inline double OnGrid(double volts, double vout) {
  double steps = volts * (1e12 / std::fabs(vout));
  if (!(steps < 0x1p52)) return steps;
  return (steps + 0x1p52) - 0x1p52;
}

RankKeys MakeKeys(const Figures& figures, double vout, int64_t line);
// The error key of MakeKeys alone, from the loaded output.
inline double ErrorKey(double voLoad, double vout) { return OnGrid(std::fabs(voLoad - vout), vout); }

// True when a ranks strictly before b.  Inline: sorting and merging millions
// of rows calls it tens of millions of times.
inline bool RanksBefore(const RankKeys& a, const RankKeys& b, SortKey by) {
  switch (by) {
    case SortKey::kError:
    case SortKey::kSize:
      return std::tie(a.error, a.parts, a.range, a.current, a.line) <
             std::tie(b.error, b.parts, b.range, b.current, b.line);
    case SortKey::kWorst:
      return std::tie(a.worst, a.error, a.parts, a.current, a.line) <
             std::tie(b.worst, b.error, b.parts, b.current, b.line);
    case SortKey::kParts:
      return std::tie(a.parts, a.error, a.range, a.current, a.line) <
             std::tie(b.parts, b.error, b.range, b.current, b.line);
    case SortKey::kCurrent:
      return std::tie(a.current, a.error, a.parts, a.range, a.line) <
             std::tie(b.current, b.error, b.parts, b.range, b.line);
  }
  return false;
}

struct Ranked {
  RankKeys keys;
  Figures figures;
  std::string upper;
  std::string lower;
  // The ohms as the lists write them where known ahead (a full list keeps
  // them with its names); empty: written from the figures.
  std::string_view upperOhmsText = {};
  std::string_view lowerOhmsText = {};
  // The same as the table writes them (kOhmsDecimals), readable 16 bytes
  // from their start.
  std::string_view upperOhmsTable = {};
  std::string_view lowerOhmsTable = {};
};

// The best `limit` dividers offered (all of them for limit 0), kept in a
// max-heap whose front is the worst one kept: memory holds `limit` rows.
class TopList {
 public:
  TopList(size_t limit, SortKey by) : limit_(limit), by_(by) {}
  // Whether a divider with these keys would enter the list; cheap, so the
  // names are copied only for the rows that do.
  bool Wants(const RankKeys& keys) const;
  // An early answer from the error key and the part count alone: true only
  // when Wants would be false whatever the other figures, so that most of
  // millions of rows cost one evaluation of the output and no more.
  bool Excludes(double errorKey, int parts) const;
  // The keys of the worst row kept once the list is full, the bar a new row
  // must pass; nothing while it still takes every row.
  const RankKeys* Bar() const { return limit_ != 0 && heap_.size() >= limit_ ? &heap_.front().keys : nullptr; }
  void Offer(Ranked row);
  // The kept rows, best first; the list is left empty.
  std::vector<Ranked> Take();

 private:
  size_t limit_;
  SortKey by_;
  std::vector<Ranked> heap_;
};

// The best `limit` dividers of each part count (all of them for limit 0): one
// bounded list per count, so memory holds `limit` rows per count.
class TopPerParts {
 public:
  TopPerParts(size_t limit, SortKey by) : limit_(limit), by_(by) {}
  bool Wants(const RankKeys& keys) const;
  void Offer(Ranked row);
  // Every kept row, best first in the order (counts mixed); the lists are
  // left empty.
  std::vector<Ranked> Take();

 private:
  size_t limit_;
  SortKey by_;
  std::vector<TopList> lists_;  // by part count
};
