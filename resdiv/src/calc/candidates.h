// The candidate set: 120 E24 resistors in five decades (10 ohm .. 910 kohm)
// and every series and parallel pair of two, 14,640 cells in a fixed order.
//
//   index      0.. 119  baseline: "10","100","1000","10000","100000","11",...,"910000"
//   index    120..7379  series pairs:   120 "(10-10)" 20 ohm, 121 "(100-10)" 110 ohm
//   index   7380..14639 parallel pairs: 7380 "(10||10)" 5 ohm, 7381 "(100||10)" 100/11 ohm
// A pair of outer index i and inner index j (i <= j) stands at
// PairPosition(i, j) from its block's start, and its name puts the inner
// cell first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

inline constexpr int32_t kSetCapacity = 15425;   // cells in a set's block
inline constexpr int32_t kMaxSetCount = 15424;   // cells a set may hold
inline constexpr int32_t kBaselineCount = 120;
inline constexpr int32_t kPairCount = kBaselineCount * (kBaselineCount + 1) / 2;  // 7,260
inline constexpr int32_t kCandidateCount = kBaselineCount + 2 * kPairCount;      // 14,640

inline constexpr uint8_t kParallelMode = 0;
inline constexpr uint8_t kSeriesMode = 1;

struct Tcell {
  float value;       // ohms
  float stressR;     // ohms of the member that dissipates the most power
  uint8_t isSeries;  // 1: single resistor or series pair; 0: parallel pair
  std::string name;  // "4700", "(A-B)", "(A||B)"
};

struct Txset {
  int32_t count;
  Tcell cells[kSetCapacity];
  // A set's 740 KB are taken with every page present at once; an exhausted
  // heap ends the run with 203, as for every allocation.
  static void* operator new(std::size_t size);
  static void operator delete(void* block, std::size_t size) noexcept;
};

// E24 mantissas, ascending.
inline constexpr int32_t baseValues[24] = {10, 11, 12, 13, 15, 16, 18, 20, 22, 24, 27, 30,
                                           33, 36, 39, 43, 47, 51, 56, 62, 68, 75, 82, 91};

// One block from the heap, every name empty; count is not set.
std::unique_ptr<Txset> NewSet();

// set.count := 0, then the 120 baseline cells.
void BuildBaseline(Txset& set);
// Appends the single resistor v to set; no capacity test.
void AddBaseCell(Txset& set, int32_t v);
// Clears all of dest, then stores every pair (i <= j) of source's cells in
// parallel (mode 0) or series (mode 1); any other mode leaves dest empty.
// A cell beyond kMaxSetCount stops the run: "too much elements/cells", exit 1.
void CombinePairs(const Txset& source, uint8_t mode, Txset& dest);
// Appends copies of source's cells; beyond kMaxSetCount: "too much elemnts/cells", exit 1.
void AppendSet(Txset& dest, const Txset& source);

// The two sets the pairs are built in.  The run takes them before it writes
// "DERIVING...", so that an exhausted heap ends it before that line.
struct PairScratch {
  std::unique_ptr<Txset> parallel;
  std::unique_ptr<Txset> series;
};
PairScratch NewPairScratch();
// The pairs of base's cells, built in the scratch sets, appended to base
// (series first), the scratch sets released: 14,640 cells.
void DerivePairs(Txset& base, PairScratch scratch);
// Position of pair (i, j), 0 <= i <= j < n, from its block's start.
int32_t PairPosition(int32_t i, int32_t j, int32_t n = kBaselineCount);
