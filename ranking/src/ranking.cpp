/*
 * Computes sort keys from a divider's figures and keeps the best rows, overall or per part count.
 * TopList holds up to its limit in a heap whose front is the worst row kept, so one comparison
 * decides on a newcomer. TopPerParts runs one such list per part count, and Take returns the rows
 * sorted.
 */
#include "ranking.h"

#include <algorithm>
#include <cmath>
#include <iterator>

RankKeys MakeKeys(const Figures& figures, double vout, int64_t line) {
  RankKeys k;
  k.error = ErrorKey(figures.voLoad, vout);
  // The larger distance from the target: for 3.0 with a range of 2.94 to 3.05 it is 0.06, before
  // OnGrid.
  k.worst = OnGrid(std::max(std::fabs(figures.worstLow - vout), std::fabs(figures.worstHigh - vout)), vout);
  k.range = OnGrid(figures.worstHigh - figures.worstLow, vout);
  // A negative input voltage gives a negative current; smaller means less of it.
  k.current = std::fabs(figures.currentMa);
  k.parts = figures.parts;
  k.line = line;
  return k;
}

bool TopList::Wants(const RankKeys& keys) const {
  if (limit_ == 0 || heap_.size() < limit_) return true;
  return RanksBefore(keys, heap_.front().keys, by_);
}

// True only when error and parts alone rule a row out; a tie on both gives false, leaving the
// decision to the full keys.
bool TopList::Excludes(double errorKey, int parts) const {
  if (limit_ == 0 || heap_.size() < limit_) return false;
  const RankKeys& last = heap_.front().keys;
  switch (by_) {
    case SortKey::kError:
    case SortKey::kSize: return errorKey > last.error || (errorKey == last.error && parts > last.parts);
    case SortKey::kParts: return parts > last.parts || (parts == last.parts && errorKey > last.error);
    case SortKey::kWorst:
    case SortKey::kCurrent: return false;
  }
  return false;
}

void TopList::Offer(Ranked row) {
  auto before = [this](const Ranked& a, const Ranked& b) { return RanksBefore(a.keys, b.keys, by_); };
  if (limit_ == 0) {
    heap_.push_back(std::move(row));
    return;
  }
  if (heap_.size() < limit_) {
    heap_.push_back(std::move(row));
    std::push_heap(heap_.begin(), heap_.end(), before);
    return;
  }
  // A row must rank before the worst one kept; a tie changes nothing.
  if (!RanksBefore(row.keys, heap_.front().keys, by_)) return;
  // Moves the worst row to the back, where the new one overwrites it.
  std::pop_heap(heap_.begin(), heap_.end(), before);
  heap_.back() = std::move(row);
  std::push_heap(heap_.begin(), heap_.end(), before);
}

std::vector<Ranked> TopList::Take() {
  std::vector<Ranked> rows = std::move(heap_);
  // A moved-from vector has unspecified contents; clearing it makes the list usable again.
  heap_.clear();
  std::sort(rows.begin(), rows.end(),
            [this](const Ranked& a, const Ranked& b) { return RanksBefore(a.keys, b.keys, by_); });
  return rows;
}

bool TopPerParts::Wants(const RankKeys& keys) const {
  size_t parts = static_cast<size_t>(keys.parts);
  // No list for this count yet means that nothing competes.
  return parts >= lists_.size() || lists_[parts].Wants(keys);
}

void TopPerParts::Offer(Ranked row) {
  // The count is the index, so a first row of 4 parts creates lists 0 to 4.
  size_t parts = static_cast<size_t>(row.keys.parts);
  while (lists_.size() <= parts) lists_.emplace_back(limit_, by_);
  lists_[parts].Offer(std::move(row));
}

std::vector<Ranked> TopPerParts::Take() {
  std::vector<Ranked> rows;
  for (TopList& list : lists_) {
    std::vector<Ranked> kept = list.Take();
    std::move(kept.begin(), kept.end(), std::back_inserter(rows));
  }
  // Each list is sorted only within itself.
  std::sort(rows.begin(), rows.end(),
            [this](const Ranked& a, const Ranked& b) { return RanksBefore(a.keys, b.keys, by_); });
  return rows;
}
