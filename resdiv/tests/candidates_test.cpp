/*
 * Tests the candidate set at two scales. One merged set, built once for its suite and only read,
 * is checked at its block boundaries and then pair by pair against double arithmetic; small
 * hand-filled sets exercise combining, appending and the capacity stops. The merged layout is
 * baseline cells first, then series pairs, then parallel pairs, both in PairPosition order. The
 * capacity stops end the process, so they run as death tests.
 */
#include "calc/candidates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numeric>

#include <unistd.h>

#include "candidate_fixture.h"
#include "process/run_errors.h"
#include "textio/channel.h"

namespace {

// Inside a death test: console text goes to stderr, where the test reads it.
void ConsoleToStderr() {
  // A death test matches its pattern against the child's stderr; the redirection happens in that
  // child, so the parent's standard output stays as it was.
  dup2(STDERR_FILENO, STDOUT_FILENO);
  consoleOutput = ConsoleChannel(STDOUT_FILENO);
}

class CandidateSet : public testing_support::MergedSetTest {};

TEST_F(CandidateSet, CellsAtTheBlockBoundaries) {
  struct Case {
    int32_t index;
    float value;
    float stressR;
    uint8_t isSeries;
    const char* name;
  };
  // The 120 baseline cells form 120 * 121 / 2 = 7260 pairs, so series starts at 120 and parallel
  // at 120 + 7260 = 7380; (100||100) has pair position 120 and lands at 7500.
  const Case cases[] = {
      {0, 10, 10, 1, "10"},
      {4, 100000, 100000, 1, "100000"},
      {5, 11, 11, 1, "11"},
      {119, 910000, 910000, 1, "910000"},
      {120, 20, 10, 1, "(10-10)"},          // first series pair: a cell with itself
      {121, 110, 100, 1, "(100-10)"},       // the inner cell's name first
      {239, 910010, 910000, 1, "(910000-10)"},
      {240, 200, 100, 1, "(100-100)"},
      {7379, 1820000, 910000, 1, "(910000-910000)"},
      {7380, 5, 10, 0, "(10||10)"},
      {7381, 100.0f / 11.0f, 10, 0, "(100||10)"},
      {7500, 50, 100, 0, "(100||100)"},
      {14639, 455000, 910000, 0, "(910000||910000)"},
  };
  ASSERT_EQ(merged->count, kCandidateCount);
  for (const Case& c : cases) {
    const Tcell& cell = merged->cells[c.index];
    EXPECT_EQ(cell.value, c.value) << c.index;
    EXPECT_EQ(cell.stressR, c.stressR) << c.index;
    EXPECT_EQ(cell.isSeries, c.isSeries) << c.index;
    EXPECT_EQ(cell.name, c.name) << c.index;
  }
}

// Every derived value is the exact resistance rounded once to single: checked
// against double arithmetic, in which sums and the parallel formula
// a*b/(a+b) of integers below 2^21 are exact or rounded once from a
// 53-bit value that is never a single-precision tie.
TEST_F(CandidateSet, PairsAreTheExactResistancesRounded) {
  for (int32_t i = 0; i < kBaselineCount; ++i) {
    for (int32_t j = i; j < kBaselineCount; ++j) {
      const double a = static_cast<double>(merged->cells[j].value);
      const double b = static_cast<double>(merged->cells[i].value);
      const int32_t at = PairPosition(i, j);
      const Tcell& series = merged->cells[kBaselineCount + at];
      const Tcell& parallel = merged->cells[kBaselineCount + kPairCount + at];
      ASSERT_EQ(series.value, static_cast<float>(a + b)) << series.name;
      ASSERT_EQ(parallel.value, static_cast<float>(a * b / (a + b))) << parallel.name;
      ASSERT_EQ(series.name, "(" + merged->cells[j].name + "-" + merged->cells[i].name + ")");
      // The inner cell is not always the larger, hence min and max: the baseline reaches 100000 at
      // index 4 and goes on with 11 at index 5, so i = 4, j = 5 gives a = 11, b = 100000.
      ASSERT_EQ(parallel.stressR, static_cast<float>(std::min(a, b)));
      ASSERT_EQ(series.stressR, static_cast<float>(std::max(a, b)));
    }
  }
}

TEST(PairPosition, CountsPairsBeforeOuterIndex) {
  // Position of (i, j) equals the number of pairs visited before it.
  int32_t visited = 0;
  for (int32_t i = 0; i < kBaselineCount; ++i)
    for (int32_t j = i; j < kBaselineCount; ++j) ASSERT_EQ(PairPosition(i, j), visited++);
  EXPECT_EQ(visited, kPairCount);
}

class ScratchSets : public ::testing::Test {
 protected:
  void FillSource(int32_t k) {
    source->count = 0;
    for (int32_t x = 0; x < k; ++x) {
      source->cells[x] = Tcell{static_cast<float>(10 + x), static_cast<float>(10 + x), 1,
                               std::to_string(10 + x)};
      ++source->count;
    }
  }
  const std::unique_ptr<Txset> source = NewSet();
  const std::unique_ptr<Txset> dest = NewSet();
};

TEST_F(ScratchSets, CombineCountsAndClearing) {
  struct Case {
    int32_t k;
    uint8_t mode;
    int32_t expectedCount;
  };
  // k cells give k * (k + 1) / 2 pairs, so 5 give 15; a mode that is neither series nor parallel
  // gives an empty set.
  const Case cases[] = {{0, kSeriesMode, 0}, {1, kParallelMode, 1}, {5, kSeriesMode, 15},
                        {5, 2, 0}, {5, 255, 0}};
  for (const Case& c : cases) {
    // Leftovers at index 100, beyond the largest result of 15 cells, can vanish only through
    // clearing, not by being overwritten with new pairs.
    dest->count = 3;
    dest->cells[100].name = "stale";
    dest->cells[100].value = 7;
    FillSource(c.k);
    CombinePairs(*source, c.mode, *dest);
    EXPECT_EQ(dest->count, c.expectedCount) << c.k << " mode " << int{c.mode};
    EXPECT_EQ(dest->cells[100].name, "") << "every cell is cleared";
    EXPECT_EQ(dest->cells[100].value, 0.0f);
  }
}

TEST_F(ScratchSets, AppendingAnEmptySetChangesNothing) {
  FillSource(3);
  dest->count = 0;
  AppendSet(*dest, *source);
  // Only the count drops; the three cells keep their contents, so the append must go by the count.
  source->count = 0;
  AppendSet(*dest, *source);
  EXPECT_EQ(dest->count, 3);
  EXPECT_EQ(dest->cells[2].name, "12");
}

TEST_F(ScratchSets, AppendFillsToTheLimitAndStopsOneBeyond) {
  FillSource(1);
  // Setting the count alone brings the set next to its limit without filling the cells.
  dest->count = kMaxSetCount - 1;
  AppendSet(*dest, *source);
  EXPECT_EQ(dest->count, kMaxSetCount) << "a full set goes on";
  EXPECT_EXIT(
      {
        ConsoleToStderr();
        AppendSet(*dest, *source);
      },
      ::testing::ExitedWithCode(kExitStop), "^too much elemnts/cells\r\n$");
}

TEST_F(ScratchSets, CapacityStopsNameTheirOperation) {
  // 175 cells give 15,400 pairs and 176 give 15,576: the latter overfills.
  FillSource(175);
  CombinePairs(*source, kSeriesMode, *dest);
  EXPECT_EQ(dest->count, 15400);
  FillSource(176);
  // The message is spelled differently from AppendSet's, so the exact match tells which operation
  // stopped.
  EXPECT_EXIT(
      {
        ConsoleToStderr();
        CombinePairs(*source, kSeriesMode, *dest);
      },
      ::testing::ExitedWithCode(kExitStop), "^too much elements/cells\r\n$");
}

}  // namespace
