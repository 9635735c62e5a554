// The listed rows, in rank order, whichever way they were kept.
//
// A bounded list (--top N) keeps whole rows.  The full list (--top 0) may hold
// millions of rows (a big report's), so each one is kept in 16 bytes: the
// leading keys of the order packed into one integer, its line (RankKeys::line,
// from the list's first) and two ids into a table of the distinct names (the
// rows repeat a few thousand leg names over and over).  Its figures and its other keys are
// computed again from the names when they are needed, by the same functions,
// so they are the same bits.  11 million rows take 176 MB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "figures.h"
#include "fixed.h"
#include "names.h"
#include "ranking.h"
#include "shortest.h"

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
  // The leg's ohms as the lists write them (NumberText), made once per name.
  std::string_view OhmsText(uint32_t id) const {
    const Entry& e = entries_[id];
    return std::string_view(ohmsText_.data() + e.ohmsOffset, e.ohmsLength);
  }
  // The leg's ohms as the table writes them (FixedText, 3 decimals); 16
  // bytes can be read from its start (the arena ends in padding).
  std::string_view OhmsTableText(uint32_t id) const {
    const Entry& e = entries_[id];
    return std::string_view(ohmsText_.data() + e.ohmsOffset + e.ohmsLength, e.tableLength);
  }
  // A leg with the resistance and part count of the name (no part list).
  Leg LegOf(uint32_t id) const {
    Leg leg;
    leg.ohms = entries_[id].ohms;
    leg.parts = entries_[id].parts;
    return leg;
  }
  size_t size() const { return entries_.size(); }
  // A hint that the name's entry is read soon.
  void Prefetch(uint32_t id) const { __builtin_prefetch(&entries_[id]); }

 private:
  // A name in 32 bytes, its texts in arenas: the rows of a big list visit
  // thousands of names in rank order, which then stay in a core's cache.
  struct alignas(32) Entry {
    double ohms;
    uint32_t offset;       // in arena_
    uint32_t shownOffset;  // in shown_
    uint32_t ohmsOffset;   // in ohmsText_: the list's text, then the table's
    uint16_t length;       // a name ParseName takes is far shorter
    uint16_t shownLength;
    uint8_t parts;         // at most kMaxLegParts
    uint8_t ohmsLength;
    uint8_t tableLength;
  };
  static_assert(sizeof(Entry) <= 32);
  void Grow();
  std::string arena_;
  std::string shown_;
  std::string ohmsText_;
  std::vector<Entry> entries_;
  std::vector<uint32_t> slots_;  // open addressing: id + 1, 0 for empty
};

// What a row of the full list keeps.  prefix never decreases along the order
// (OrderPrefix), so rows of unequal prefixes are in order by it alone and only
// equal ones compare their other keys.
struct CompactRow {
  uint64_t prefix;
  uint32_t index;  // line - the list's first line
  uint16_t upper;  // name ids
  uint16_t lower;
};
static_assert(sizeof(CompactRow) == 16);
static_assert(std::is_trivially_copyable_v<CompactRow>);

// The keys that lead the order by, as one integer that never decreases along
// it: --by error (error, parts); --by parts (parts, error); --by worst the
// worst case; --by current the current.  Grid counts beyond its bits share
// the largest value and are told apart by the full keys.
uint64_t OrderPrefix(const RankKeys& keys, SortKey by);

// Sorts rows by prefix, then index (rows of equal prefixes in line order),
// in place: a radix sort on the prefix's bytes.
void SortByPrefixAndIndex(CompactRow* begin, CompactRow* end);

// Rows in one block of memory that grows by realloc (a row is trivially
// copyable), so that a big list is moved, never held twice while it grows.
class RowStore {
 public:
  RowStore() = default;
  ~RowStore();
  RowStore(RowStore&& other) noexcept;
  RowStore& operator=(RowStore&& other) noexcept;
  RowStore(const RowStore&) = delete;
  RowStore& operator=(const RowStore&) = delete;
  void push_back(const CompactRow& row) {
    if (size_ == capacity_) Grow();
    data_[size_++] = row;
  }
  CompactRow* begin() { return data_; }
  CompactRow* end() { return data_ + size_; }
  const CompactRow* begin() const { return data_; }
  const CompactRow* end() const { return data_ + size_; }
  const CompactRow& operator[](size_t i) const { return data_[i]; }
  size_t size() const { return size_; }

 private:
  void Grow();  // throws std::bad_alloc
  CompactRow* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// The names of every list of one source, each once, shared by the threads
// that fill the lists: an id names the same leg in every list, and the count
// of names is the source's, whichever thread took which row.
class SharedNames {
 public:
  uint32_t Intern(std::string_view name, const Leg& leg) {
    std::lock_guard<std::mutex> lock(mutex_);
    return table_.Intern(name, leg);
  }
  // Only once no thread interns any more.
  const NameTable& table() const { return table_; }

 private:
  std::mutex mutex_;
  NameTable table_;
};

// Every row offered, compactly: what one reader thread keeps for --top 0.
class CompactList {
 public:
  // Limits of the compact form: the source's distinct names, a list's lines.
  static constexpr size_t kMaxNames = 65536;
  static constexpr int64_t kMaxLines = int64_t{1} << 32;
  CompactList(const Circuit& circuit, SortKey by, int64_t firstLine, std::shared_ptr<SharedNames> names)
      : circuit_(circuit), by_(by), firstLine_(firstLine), names_(std::move(names)) {}
  // False, and nothing kept, when the row is past the limits above.
  bool Add(const RankKeys& keys, std::string_view upperName, const Leg& upper, std::string_view lowerName,
           const Leg& lower);
  // Once every list of the names is complete.
  void Sort();
  const RowStore& rows() const { return rows_; }
  const NameTable& names() const { return names_->table(); }
  // The full keys and figures of a row, computed again from its names.
  RankKeys KeysOf(const CompactRow& row) const;
  Figures FiguresOf(const CompactRow& row) const;
  int64_t LineOf(const CompactRow& row) const { return firstLine_ + row.index; }
  const Circuit& circuit() const { return circuit_; }
  // Whether a ranks before b, a and b of this list or of another list of the
  // same circuit, order, first line and names.
  bool Before(const CompactRow& a, const CompactList& bList, const CompactRow& b) const;

 private:
  uint32_t Id(std::string_view name, const Leg& leg);
  Circuit circuit_;
  SortKey by_;
  int64_t firstLine_;
  std::shared_ptr<SharedNames> names_;
  NameTable seen_;                 // the names this list has met, by a local id
  std::vector<uint32_t> shared_;   // local id -> shared id
  static constexpr uint32_t kNoName = ~uint32_t{0};
  std::string lastUpper_;          // the upper leg of the row before, and its id
  uint32_t lastUpperId_ = kNoName;
  RowStore rows_;
};

class ListedRows {
 public:
  ListedRows() = default;
  // Whole rows, already in rank order.
  explicit ListedRows(std::vector<Ranked> rows) : ranked_(std::move(rows)), size_(ranked_.size()) {}
  // Sorted compact lists, merged in rank order as they are walked.
  explicit ListedRows(std::vector<CompactList> lists);
  ListedRows(ListedRows&&) = default;
  ListedRows& operator=(ListedRows&&) = default;

  size_t size() const { return size_; }
  // Calls visit(row) for the rows in rank order while it returns true.
  template <typename Visit>
  void ForEach(Visit&& visit) const;
  // The same rows as parts in no particular order, for work that does not
  // depend on the order and can go one thread to a part; a compact row's
  // keys other than its line are not made again for it (0), as in RowAt.
  size_t parts() const { return compact_ ? lists_.size() : 1; }
  template <typename Visit>
  void ForEachIn(size_t part, Visit&& visit) const;

  // Where a row is kept: a list (0 for whole rows) and the row's index in it.
  struct Place {
    uint32_t list;
    size_t row;
  };
  // The rows in rank order a batch of places at a time, so that the rows
  // themselves can be made and written one thread to a batch.
  class Walk {
   public:
    explicit Walk(const ListedRows& rows) : rows_(rows), next_(rows.compact_ ? rows.lists_.size() : 1, 0) {}
    // The places of up to n more rows, in rank order; fewer only at the end.
    void Next(size_t n, std::vector<Place>& places);

   private:
    const ListedRows& rows_;
    std::vector<size_t> next_;
    size_t done_ = 0;
  };
  // The row at a place as the lists write it: its figures, names and line;
  // a compact row's other keys are not made again for it (0).
  void RowAt(const Place& place, Ranked& out) const;
  // Hints for a batch of places in rank order, whose rows come from all over
  // memory: the row at a place is read soon, and so are the names of another
  // (whose row has been fetched).
  void Prefetch(const Place& row, const Place& names) const;

 private:
  void Expand(const CompactList& list, const CompactRow& row, Ranked& out, bool keys = true) const;
  std::vector<Ranked> ranked_;
  std::vector<CompactList> lists_;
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
          lists_[i].Before(lists_[i].rows()[next[i]], lists_[best], lists_[best].rows()[next[best]]))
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
  const CompactList& list = lists_[part];
  const RowStore& rows = list.rows();
  constexpr size_t kNamesAhead = 8;
  Ranked row;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i + kNamesAhead < rows.size()) {
      list.names().Prefetch(rows[i + kNamesAhead].upper);
      list.names().Prefetch(rows[i + kNamesAhead].lower);
    }
    Expand(list, rows[i], row, false);
    if (!visit(static_cast<const Ranked&>(row))) return;
  }
}
