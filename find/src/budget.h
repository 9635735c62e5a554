// What a search costs, known before it runs, and the memory budget it keeps.
//
// From n part values (the series or the stock file within --range):
//   legs     n with one part a leg (--max-parts 2), n + n(n+1) with up to two
//            (every part, and every pair a <= b in series and in parallel)
//   memory   building the classes holds every leg and its class at once:
//            kBytesPerLeg a leg at the peak; then the search keeps the classes
//   kept     each thread keeps up to N rows of each part count for --top N,
//            and the merge as many again; --top 0 keeps every accepted
//            divider, counted as the search goes
// Example: E96 over 1..10M is 673 values, 454,275 legs, 20 MB; E192 over
// 0.1..1G is 1,921 values, 3,694,083 legs, 163 MB; 10,000 stock values make
// 100,020,000 legs, 4.4 GB: refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr uint64_t kMemoryBudgetBytes = uint64_t{512} << 20;
// The leg being sorted (16 bytes), its class (16 bytes), and, where a
// short stock needs them, the class's further legs (12 bytes).
inline constexpr uint64_t kBytesPerLeg = 44;
// A kept row, its names in their own storage, and the list's slack.
inline constexpr uint64_t kBytesPerKeptRow = 320;

uint64_t LegCount(uint64_t values, int maxParts);

// The most rows that the search may keep, all threads together, beside legs.
uint64_t KeptRowsBudget(uint64_t legs);

// The threads (at most `wanted`, at least 1) whose kept lists of `top` rows
// for `partCounts` part counts fit the budget beside legs; 0 when not even one
// thread's do.
int ThreadsWithinBudget(int wanted, uint64_t legs, uint64_t top, int partCounts);

// "1.5 GB", "207 MB": bytes in decimal units, three digits.
std::string Bytes(uint64_t bytes);
