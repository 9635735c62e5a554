/*
 * Turns part values into legs, legs into bytes, and the rows that fit in the remainder into a
 * thread count, with 0 meaning no room.
 */
#include "budget.h"

#include <algorithm>
#include <cstdio>

// A pair in one leg takes three parts in all, since the other leg has at least one.
uint64_t LegCount(uint64_t values, int maxParts) {
  return maxParts >= 3 ? values + values * (values + 1) : values;
}

uint64_t KeptRowsBudget(uint64_t legs) {
  uint64_t legBytes = legs * kBytesPerLeg;
  // Compared first, as the unsigned difference would wrap.
  return legBytes >= kMemoryBudgetBytes ? 0 : (kMemoryBudgetBytes - legBytes) / kBytesPerKeptRow;
}

int ThreadsWithinBudget(int wanted, uint64_t legs, uint64_t top, int partCounts) {
  // Each thread's lists, and the merge's lists and result beside them.
  uint64_t perList = top * static_cast<uint64_t>(partCounts);
  if (perList == 0) return std::max(1, wanted);
  uint64_t lists = KeptRowsBudget(legs) / perList;
  if (lists < 3) return 0;
  // Two lists go to the merge: room for 10 allows at most 8 threads.
  return static_cast<int>(std::clamp<uint64_t>(lists - 2, 1, static_cast<uint64_t>(std::max(1, wanted))));
}

std::string Bytes(uint64_t bytes) {
  const char* units[] = {"bytes", "kB", "MB", "GB", "TB", "PB", "EB"};
  double value = static_cast<double>(bytes);
  size_t unit = 0;
  while (value >= 1000 && unit + 1 < sizeof units / sizeof *units) {
    value /= 1000;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.3g %s", value, units[unit]);
  return text;
}
