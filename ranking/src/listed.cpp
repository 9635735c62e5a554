#include "listed.h"

#include <algorithm>
#include <functional>

uint32_t NameTable::Intern(std::string_view name, const Leg& leg) {
  if ((entries_.size() + 1) * 2 > slots_.size()) Grow();
  size_t mask = slots_.size() - 1;
  for (size_t i = std::hash<std::string_view>{}(name) & mask;; i = (i + 1) & mask) {
    uint32_t slot = slots_[i];
    if (slot == 0) {
      uint32_t id = static_cast<uint32_t>(entries_.size());
      std::string shown = LegNotation(name);
      entries_.push_back({arena_.size(), static_cast<uint32_t>(name.size()), shown_.size(),
                          static_cast<uint32_t>(shown.size()), leg.parts, leg.ohms});
      arena_.append(name);
      shown_.append(shown);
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

Leg NameTable::LegOf(uint32_t id) const {
  Leg leg;
  leg.ohms = entries_[id].ohms;
  leg.parts = entries_[id].parts;
  return leg;
}

void CompactList::Add(const RankKeys& keys, std::string_view upperName, const Leg& upper, std::string_view lowerName,
                      const Leg& lower) {
  rows_.push_back({keys, names_.Intern(upperName, upper), names_.Intern(lowerName, lower)});
}

void CompactList::Sort(SortKey by) {
  std::sort(rows_.begin(), rows_.end(),
            [by](const CompactRow& a, const CompactRow& b) { return RanksBefore(a.keys, b.keys, by); });
}

ListedRows::ListedRows(std::vector<CompactList> lists, const Circuit& circuit, SortKey by)
    : lists_(std::move(lists)), circuit_(circuit), by_(by), compact_(true) {
  for (const CompactList& l : lists_) size_ += l.rows().size();
}

void ListedRows::Expand(const CompactList& list, const CompactRow& row, Ranked& r) const {
  r.keys = row.keys;
  r.figures = ComputeFigures(circuit_, list.names().LegOf(row.upper), list.names().LegOf(row.lower));
  r.upper = list.names().Shown(row.upper);
  r.lower = list.names().Shown(row.lower);
}
