/*
 * Ranks dividers by tuples of keys and keeps the best in a sorted map, whose last entry is the bar
 * a newcomer must beat once the list is full. Excludes compares approximate keys with that bar,
 * leaving a margin for rounding; Wants and Offer decide on the final keys. A second map, from
 * ratio to keys, leads Offer to the kept row of the same ratio, so both maps must change together.
 */
#include "best.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <tuple>
#include <utility>

namespace {

// The margin, in grid steps, between a bound and the key it bounds: far
// above the few ulps of rounding, far below any resolution.
constexpr double kMarginSteps = 1e3;

// Rounds a non-negative count of steps to an integer (see OnGrid).
double Steps(double steps) {
  // From 2^52 on a double has no fraction, and the negated test lets NaN through as well. Below
  // that, the sum has no bits left for a fraction and so rounds to the nearest integer, ties to
  // even: 2.5 gives 2.
  if (!(steps < 0x1p52)) return steps;
  return (steps + 0x1p52) - 0x1p52;
}

int TrailingZeros(LegWide v) {
  // v must not be 0, for which __builtin_ctzll has no defined result.
  uint64_t low = static_cast<uint64_t>(v);
  return low != 0 ? __builtin_ctzll(low) : 64 + __builtin_ctzll(static_cast<uint64_t>(v >> 64));
}

// Binary gcd: shifts and subtractions, no 128-bit division; a, b > 0.
LegWide Gcd(LegWide a, LegWide b) {
  // The shared power of two is set aside here and put back at the end. Both numbers are odd at
  // each subtraction, so the difference is even and shrinks again. Gcd(12, 18): shift 1, then 3
  // and 9, 3 and 3, and 3 << 1 = 6.
  int shift = TrailingZeros(a | b);
  a >>= TrailingZeros(a);
  while (b != 0) {
    b >>= TrailingZeros(b);
    if (a > b) std::swap(a, b);
    b -= a;
  }
  return a << shift;
}

}  // namespace

double Bucket(double errorSteps, const FindOrder& order) {
  if (!(order.resolution > 0)) return errorSteps;
  return std::floor(errorSteps / (order.resolution * 1e12));
}

double SizeKey(double totalOhms, const FindOrder& order) {
  // Half and double the preferred size are equally far, ln 2 either way; rounding to the grid lets
  // them tie despite differing last bits.
  return Steps(std::fabs(std::log(totalOhms / order.preferredOhms)) * 1e12);
}

FindKeys MakeFindKeys(const Figures& f, double vout, const FindOrder& order, uint64_t pair) {
  RankKeys k = MakeKeys(f, vout, 0);
  FindKeys keys;
  keys.error = k.error;
  keys.bucket = Bucket(k.error, order);
  keys.size = SizeKey(f.upperOhms + f.lowerOhms, order);
  keys.worst = k.worst;
  keys.range = k.range;
  keys.current = k.current;
  keys.pair = pair;
  return keys;
}

// The pair index ends each tuple, so different pairs never compare equal and the map cannot take
// one for the other.
bool FindBefore(const FindKeys& a, const FindKeys& b, SortKey by) {
  switch (by) {
    case SortKey::kError:
    case SortKey::kParts:
      return std::tie(a.bucket, a.size, a.error, a.range, a.current, a.pair) <
             std::tie(b.bucket, b.size, b.error, b.range, b.current, b.pair);
    case SortKey::kWorst:
      return std::tie(a.worst, a.size, a.error, a.current, a.pair) <
             std::tie(b.worst, b.size, b.error, b.current, b.pair);
    case SortKey::kCurrent:
      return std::tie(a.current, a.size, a.error, a.range, a.pair) <
             std::tie(b.current, b.size, b.error, b.range, b.pair);
    case SortKey::kSize:
      return std::tie(a.size, a.error, a.range, a.current, a.pair) <
             std::tie(b.size, b.error, b.range, b.current, b.pair);
  }
  return false;
}

Ratio ExactRatio(const ExactOhms& upper, const ExactOhms& lower) {
  // num < 2^81 and den < 2^42 on each side: the cross products stay below 2^123.
  LegWide num = upper.num * lower.den;
  LegWide den = upper.den * lower.num;
  // Reducing lets equality and the hash work on the members: 6/1 over 3/2 gives 12/3, and dividing
  // by 3 gives 4/1.
  LegWide g = Gcd(num, den);
  return {num / g, den / g};
}

size_t BestList::RatioHash::operator()(const Ratio& r) const {
  uint64_t h = static_cast<uint64_t>(r.num) * 0x9e3779b97f4a7c15 ^ static_cast<uint64_t>(r.num >> 64);
  h = (h ^ (h >> 29)) * 0xbf58476d1ce4e5b9 ^ static_cast<uint64_t>(r.den);
  h = (h ^ (h >> 31)) * 0x94d049bb133111eb ^ static_cast<uint64_t>(r.den >> 64);
  return static_cast<size_t>(h ^ (h >> 32));
}

const FindKeys* BestList::Bar() const {
  if (limit_ == 0 || rows_.size() < limit_) return nullptr;
  return &rows_.rbegin()->first;
}

bool BestList::Excludes(double errorSteps, double sizeSteps) const {
  const FindKeys* bar = Bar();
  if (bar == nullptr) return false;
  switch (order_.by) {
    case SortKey::kError:
    case SortKey::kParts: {
      // At least this bucket: past the bar's, or in it and farther in size.
      double bucket = Bucket(std::max(0.0, errorSteps - kMarginSteps), order_);
      // Equal sizes are not excluded, because the later keys may still put the row ahead.
      return bucket > bar->bucket || (bucket == bar->bucket && sizeSteps - kMarginSteps > bar->size);
    }
    case SortKey::kSize: return sizeSteps - kMarginSteps > bar->size;
    case SortKey::kWorst:
    case SortKey::kCurrent: return false;
  }
  return false;
}

bool BestList::Excludes(const FindKeys& rough) const {
  if (Excludes(rough.error, rough.size)) return true;
  const FindKeys* bar = Bar();
  if (bar == nullptr) return false;
  switch (order_.by) {
    case SortKey::kWorst: return rough.worst - kMarginSteps > bar->worst;
    case SortKey::kCurrent: return rough.current > bar->current;
    case SortKey::kError:
    case SortKey::kParts:
    case SortKey::kSize: return false;
  }
  return false;
}

bool BestList::Wants(const FindKeys& keys) const {
  const FindKeys* bar = Bar();
  return bar == nullptr || FindBefore(keys, *bar, order_.by);
}

bool BestList::Offer(FindRow row) {
  if (!Wants(row.keys)) return false;
  if (row.ratio) {
    auto same = byRatio_.find(*row.ratio);
    if (same != byRatio_.end()) {
      if (!FindBefore(row.keys, same->second, order_.by)) return false;
      // The old keys are the only way to the old row, so it is erased before they are overwritten.
      rows_.erase(same->second);
      same->second = row.keys;
      FindKeys keys = row.keys;
      rows_.emplace(keys, std::move(row));
      return false;
    }
    byRatio_.emplace(*row.ratio, row.keys);
  }
  FindKeys keys = row.keys;
  rows_.emplace(keys, std::move(row));
  if (limit_ != 0 && rows_.size() > limit_) {
    auto last = std::prev(rows_.end());
    // The new row ranks before the old bar, so the old bar is what drops out. Its ratio goes
    // first, while the row can still be read; left behind, it would turn away later rows of that
    // ratio.
    if (last->second.ratio) byRatio_.erase(*last->second.ratio);
    rows_.erase(last);
    return false;
  }
  return true;
}

std::vector<FindRow> BestList::Take() {
  std::vector<FindRow> rows;
  rows.reserve(rows_.size());
  for (auto& [keys, row] : rows_) rows.push_back(std::move(row));
  rows_.clear();
  byRatio_.clear();
  return rows;
}
