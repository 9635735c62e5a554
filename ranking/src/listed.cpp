#include "listed.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <cstdlib>
#include <new>
#include <utility>

uint32_t NameTable::Intern(std::string_view name, const Leg& leg) {
  if ((entries_.size() + 1) * 2 > slots_.size()) Grow();
  size_t mask = slots_.size() - 1;
  for (size_t i = std::hash<std::string_view>{}(name) & mask;; i = (i + 1) & mask) {
    uint32_t slot = slots_[i];
    if (slot == 0) {
      uint32_t id = static_cast<uint32_t>(entries_.size());
      std::string shown = LegNotation(name);
      char ohms[kShortestTextBytes + kFixedTextBytes];
      const size_t ohmsLength = static_cast<size_t>(NumberText(leg.ohms, ohms) - ohms);
      const size_t tableLength = static_cast<size_t>(FixedText(leg.ohms, kOhmsDecimals, ohms + ohmsLength) - ohms) -
                                 ohmsLength;
      // The texts are read in copies of 16 bytes: padding after the last.
      constexpr size_t kPadding = 16;
      const size_t ohmsAt = ohmsText_.empty() ? 0 : ohmsText_.size() - kPadding;
      // The entry's offsets and lengths hold any table that fits in memory
      // short of 4 GB of names, and names of the lengths ParseName takes.
      constexpr size_t kMaxArena = UINT32_MAX;
      if (arena_.size() + name.size() > kMaxArena || shown_.size() + shown.size() > kMaxArena ||
          ohmsAt + ohmsLength + tableLength + kPadding > kMaxArena || name.size() > UINT16_MAX ||
          shown.size() > UINT16_MAX || tableLength > UINT8_MAX || leg.parts < 0 || leg.parts > UINT8_MAX)
        throw std::bad_alloc();
      entries_.push_back({leg.ohms, static_cast<uint32_t>(arena_.size()), static_cast<uint32_t>(shown_.size()),
                          static_cast<uint32_t>(ohmsAt), static_cast<uint16_t>(name.size()),
                          static_cast<uint16_t>(shown.size()), static_cast<uint8_t>(leg.parts),
                          static_cast<uint8_t>(ohmsLength), static_cast<uint8_t>(tableLength)});
      arena_.append(name);
      shown_.append(shown);
      ohmsText_.resize(ohmsAt);
      ohmsText_.append(ohms, ohmsLength + tableLength);
      ohmsText_.append(kPadding, ' ');
      slots_[i] = id + 1;
      return id;
    }
    if (Name(slot - 1) == name) return slot - 1;
  }
}

void NameTable::Grow() {
  std::vector<uint32_t> slots(slots_.empty() ? 1024 : slots_.size() * 2, 0);
  size_t mask = slots.size() - 1;
  for (uint32_t id = 0; id < entries_.size(); ++id) {
    size_t i = std::hash<std::string_view>{}(Name(id)) & mask;
    while (slots[i] != 0) i = (i + 1) & mask;
    slots[i] = id + 1;
  }
  slots_ = std::move(slots);
}

namespace {

// An integer-valued grid count as an unsigned integer of `bits` bits, the
// counts beyond them all at its largest value: exact, and never decreasing.
uint64_t Count(double steps, int bits) {
  double limit = std::ldexp(1.0, bits);
  if (!(steps < limit)) return (bits == 64 ? 0 : uint64_t{1} << bits) - 1;
  return static_cast<uint64_t>(steps);
}

}  // namespace

uint64_t OrderPrefix(const RankKeys& keys, SortKey by) {
  // Part counts stay below 2^6 (two legs of kMaxLegParts).
  static_assert(2 * kMaxLegParts < 64);
  uint64_t parts = static_cast<uint64_t>(keys.parts);
  switch (by) {
    case SortKey::kError:
    case SortKey::kSize: {
      // A saturated error says nothing of the order beyond it: nor may the parts.
      uint64_t error = Count(keys.error, 58);
      return error == (uint64_t{1} << 58) - 1 ? ~uint64_t{0} : error << 6 | parts;
    }
    case SortKey::kParts:
      return parts << 58 | Count(keys.error, 58);
    case SortKey::kWorst:
      return Count(keys.worst, 64);
    case SortKey::kCurrent: {
      // A non-negative double's bits order as its value.
      uint64_t bits;
      std::memcpy(&bits, &keys.current, sizeof bits);
      return bits;
    }
  }
  return 0;
}

RowStore::~RowStore() { std::free(data_); }

RowStore::RowStore(RowStore&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

RowStore& RowStore::operator=(RowStore&& other) noexcept {
  if (this != &other) {
    std::free(data_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

void RowStore::Grow() {
  // Doubling from 4096 rows (64 KiB); a block this large is a mapping of its
  // own, which realloc moves by its page tables, without a copy.
  size_t capacity = capacity_ == 0 ? 4096 : capacity_ * 2;
  void* grown = std::realloc(static_cast<void*>(data_), capacity * sizeof(CompactRow));
  if (grown == nullptr) throw std::bad_alloc();
  data_ = static_cast<CompactRow*>(grown);
  capacity_ = capacity;
}

bool CompactList::Add(const RankKeys& keys, std::string_view upperName, const Leg& upper, std::string_view lowerName,
                      const Leg& lower) {
  int64_t index = keys.line - firstLine_;
  if (index < 0 || index >= kMaxLines) return false;
  // Rows in a row often share their upper leg (a report names it on line
  // after line): its name is looked up once for the run of them.
  if (lastUpperId_ == kNoName || upperName != lastUpper_) {
    lastUpper_.assign(upperName);
    lastUpperId_ = Id(upperName, upper);
  }
  uint32_t u = lastUpperId_;
  uint32_t l = Id(lowerName, lower);
  if (u >= kMaxNames || l >= kMaxNames) return false;
  rows_.push_back({OrderPrefix(keys, by_), static_cast<uint32_t>(index), static_cast<uint16_t>(u),
                   static_cast<uint16_t>(l)});
  return true;
}

uint32_t CompactList::Id(std::string_view name, const Leg& leg) {
  // The shared table's lock only for a name new to this list.
  uint32_t local = seen_.Intern(name, leg);
  if (local == shared_.size()) shared_.push_back(names_->Intern(name, leg));
  return shared_[local];
}

Figures CompactList::FiguresOf(const CompactRow& row) const {
  return ComputeFigures(circuit_, names().LegOf(row.upper), names().LegOf(row.lower));
}

RankKeys CompactList::KeysOf(const CompactRow& row) const {
  return MakeKeys(FiguresOf(row), circuit_.vout, LineOf(row));
}

bool CompactList::Before(const CompactRow& a, const CompactList& bList, const CompactRow& b) const {
  if (a.prefix != b.prefix) return a.prefix < b.prefix;
  return RanksBefore(KeysOf(a), bList.KeysOf(b), by_);
}

namespace {

bool PrefixThenIndex(const CompactRow& a, const CompactRow& b) {
  return a.prefix != b.prefix ? a.prefix < b.prefix : a.index < b.index;
}

// Sorts rows whose prefixes agree above bit shift + 8 by the byte at shift,
// then each bucket by the bytes below, in place (each row moved straight to
// its bucket, the cycles followed); small buckets and equal prefixes go to
// std::sort.
void RadixSort(CompactRow* begin, CompactRow* end, int shift) {
  constexpr ptrdiff_t kSmall = 256;
  if (end - begin <= kSmall || shift < 0) {
    std::sort(begin, end, [](const CompactRow& a, const CompactRow& b) { return PrefixThenIndex(a, b); });
    return;
  }
  auto digit = [shift](const CompactRow& r) { return static_cast<size_t>((r.prefix >> shift) & 0xff); };
  size_t count[256] = {};
  for (const CompactRow* r = begin; r != end; ++r) ++count[digit(*r)];
  CompactRow* head[256];
  CompactRow* tail[256];
  CompactRow* at = begin;
  for (size_t d = 0; d < 256; ++d) {
    head[d] = at;
    at += count[d];
    tail[d] = at;
  }
  for (size_t d = 0; d < 256; ++d) {
    while (head[d] != tail[d]) {
      CompactRow row = *head[d];
      size_t to = digit(row);
      while (to != d) {
        std::swap(row, *head[to]++);
        to = digit(row);
      }
      *head[d]++ = row;
    }
  }
  CompactRow* from = begin;
  for (size_t d = 0; d < 256; ++d) {
    RadixSort(from, from + count[d], shift - 8);
    from += count[d];
  }
}

}  // namespace

void SortByPrefixAndIndex(CompactRow* begin, CompactRow* end) {
  // The bytes above the highest bit where prefixes differ sort nothing.
  uint64_t any = 0;
  uint64_t all = ~uint64_t{0};
  for (const CompactRow* r = begin; r != end; ++r) {
    any |= r->prefix;
    all &= r->prefix;
  }
  uint64_t differ = any ^ all;
  int shift = differ == 0 ? -8 : (63 - __builtin_clzll(differ)) / 8 * 8;
  RadixSort(begin, end, shift);
}

void CompactList::Sort() {
  // By the prefix and the line first, cheap; then each run of equal prefixes
  // by the full keys, computed again (runs are short: equal errors and part
  // counts).
  SortByPrefixAndIndex(rows_.begin(), rows_.end());
  for (CompactRow* run = rows_.begin(); run != rows_.end();) {
    CompactRow* end = run + 1;
    while (end != rows_.end() && end->prefix == run->prefix) ++end;
    if (end - run > 1) {
      std::sort(run, end, [this](const CompactRow& a, const CompactRow& b) {
        return RanksBefore(KeysOf(a), KeysOf(b), by_);
      });
    }
    run = end;
  }
}

ListedRows::ListedRows(std::vector<CompactList> lists) : lists_(std::move(lists)), compact_(true) {
  for (const CompactList& l : lists_) size_ += l.rows().size();
}

void ListedRows::Expand(const CompactList& list, const CompactRow& row, Ranked& r, bool keys) const {
  r.figures = list.FiguresOf(row);
  if (keys) {
    r.keys = MakeKeys(r.figures, list.circuit().vout, list.LineOf(row));
  } else {
    r.keys = RankKeys{};
    r.keys.line = list.LineOf(row);
  }
  r.upper = list.names().Shown(row.upper);
  r.lower = list.names().Shown(row.lower);
  r.upperOhmsText = list.names().OhmsText(row.upper);
  r.lowerOhmsText = list.names().OhmsText(row.lower);
  r.upperOhmsTable = list.names().OhmsTableText(row.upper);
  r.lowerOhmsTable = list.names().OhmsTableText(row.lower);
}

void ListedRows::Walk::Next(size_t n, std::vector<Place>& places) {
  places.clear();
  const ListedRows& r = rows_;
  if (!r.compact_) {
    for (; places.size() < n && next_[0] < r.ranked_.size(); ++next_[0]) places.push_back({0, next_[0]});
    return;
  }
  for (; places.size() < n && done_ < r.size_; ++done_) {
    size_t best = r.lists_.size();
    for (size_t i = 0; i < r.lists_.size(); ++i) {
      if (next_[i] == r.lists_[i].rows().size()) continue;
      if (best == r.lists_.size() ||
          r.lists_[i].Before(r.lists_[i].rows()[next_[i]], r.lists_[best], r.lists_[best].rows()[next_[best]]))
        best = i;
    }
    places.push_back({static_cast<uint32_t>(best), next_[best]++});
  }
}

void ListedRows::RowAt(const Place& place, Ranked& out) const {
  if (!compact_) {
    out = ranked_[place.row];
    return;
  }
  Expand(lists_[place.list], lists_[place.list].rows()[place.row], out, false);
}

void ListedRows::Prefetch(const Place& row, const Place& names) const {
  if (!compact_) return;
  __builtin_prefetch(&lists_[row.list].rows()[row.row]);
  const CompactList& list = lists_[names.list];
  const CompactRow& r = list.rows()[names.row];
  list.names().Prefetch(r.upper);
  list.names().Prefetch(r.lower);
}
