// The listed rows, in rank order, whichever way they were kept.
//
// A bounded list (--top N) keeps whole rows.  The full list (--top 0) of a big
// report holds millions of rows, so each one is kept as its keys and two ids
// into a table of the distinct names (a report repeats a few thousand leg
// names over and over); its figures are computed again from the names when
// the row is written, by the same function, so they are the same bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "figures.h"
#include "names.h"
#include "ranking.h"

// Distinct names, each once, with what the figures need of its leg.
class NameTable {
 public:
  // The id of name, adding it when new; leg is the parse of name.
  uint32_t Intern(std::string_view name, const Leg& leg);
  std::string_view Name(uint32_t id) const {
    const Entry& e = entries_[id];
    return std::string_view(arena_.data() + e.offset, e.length);
  }
  // The name as the lists write it (LegNotation), made once per name.
  std::string_view Shown(uint32_t id) const {
    const Entry& e = entries_[id];
    return std::string_view(shown_.data() + e.shownOffset, e.shownLength);
  }
  // A leg with the resistance and part count of the name (no part list).
  Leg LegOf(uint32_t id) const;
  size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    size_t offset;
    uint32_t length;
    size_t shownOffset;
    uint32_t shownLength;
    int parts;
    double ohms;
  };
  void Grow();
  std::string arena_;
  std::string shown_;
  std::vector<Entry> entries_;
  std::vector<uint32_t> slots_;  // open addressing: id + 1, 0 for empty
};

struct CompactRow {
  RankKeys keys;
  uint32_t upper;
  uint32_t lower;
};

// Every row offered, compactly: what one reader thread keeps for --top 0.
class CompactList {
 public:
  void Add(const RankKeys& keys, std::string_view upperName, const Leg& upper, std::string_view lowerName,
           const Leg& lower);
  void Sort(SortKey by);
  const std::vector<CompactRow>& rows() const { return rows_; }
  const NameTable& names() const { return names_; }

 private:
  NameTable names_;
  std::vector<CompactRow> rows_;
};

class ListedRows {
 public:
  ListedRows() = default;
  // Whole rows, already in rank order.
  explicit ListedRows(std::vector<Ranked> rows) : ranked_(std::move(rows)), size_(ranked_.size()) {}
  // Sorted compact lists, merged in rank order as they are walked.
  ListedRows(std::vector<CompactList> lists, const Circuit& circuit, SortKey by);

  size_t size() const { return size_; }
  // Calls visit(row) for the rows in rank order while it returns true.
  template <typename Visit>
  void ForEach(Visit&& visit) const;
  // The same rows as parts in no particular order, for work that does not
  // depend on the order and can go one thread to a part.
  size_t parts() const { return compact_ ? lists_.size() : 1; }
  template <typename Visit>
  void ForEachIn(size_t part, Visit&& visit) const;

 private:
  void Expand(const CompactList& list, const CompactRow& row, Ranked& out) const;
  std::vector<Ranked> ranked_;
  std::vector<CompactList> lists_;
  Circuit circuit_;
  SortKey by_ = SortKey::kError;
  size_t size_ = 0;
  bool compact_ = false;
};

template <typename Visit>
void ListedRows::ForEach(Visit&& visit) const {
  if (!compact_) {
    for (const Ranked& r : ranked_)
      if (!visit(r)) return;
    return;
  }
  // A merge of a few sorted lists: the best head among them, each time.
  std::vector<size_t> next(lists_.size(), 0);
  Ranked row;
  for (size_t done = 0; done < size_; ++done) {
    size_t best = lists_.size();
    for (size_t i = 0; i < lists_.size(); ++i) {
      if (next[i] == lists_[i].rows().size()) continue;
      if (best == lists_.size() ||
          RanksBefore(lists_[i].rows()[next[i]].keys, lists_[best].rows()[next[best]].keys, by_))
        best = i;
    }
    Expand(lists_[best], lists_[best].rows()[next[best]++], row);
    if (!visit(static_cast<const Ranked&>(row))) return;
  }
}

template <typename Visit>
void ListedRows::ForEachIn(size_t part, Visit&& visit) const {
  if (!compact_) {
    for (const Ranked& r : ranked_)
      if (!visit(r)) return;
    return;
  }
  Ranked row;
  for (const CompactRow& c : lists_[part].rows()) {
    Expand(lists_[part], c, row);
    if (!visit(static_cast<const Ranked&>(row))) return;
  }
}
