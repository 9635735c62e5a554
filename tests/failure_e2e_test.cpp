// End-to-end runs of the real resdiv binary in a hostile environment: odd
// arithmetic, too little memory, no threads, failing writes, planted links.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "run_binary.h"

namespace {

using e2e::Lines;
using e2e::Outcome;
using e2e::TempDir;

int CountLines(const std::vector<std::string>& lines, const std::string& suffix) {
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.size() >= suffix.size() && line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0;
  }));
}

// Vin and accuracy infinite: every pair passes tests A and B, and Vin - Vo is
// infinity minus infinity.  Only a parallel upper cell's power forms it, so
// the run ends at the first of them, upper index 7380, after 7,381 progress
// lines, whichever arithmetic backend the build uses.
TEST(FailureEndToEnd, InfiniteInputVoltageTrapsAtTheFirstParallelUpperCell) {
  TempDir dir;
  const Outcome got = e2e::RunIn(dir.path(), {.input = "0e9999\n1\n0e9999\n1\n"});
  EXPECT_EQ(got.exitCode, 207);
  const std::vector<std::string> console = Lines(got.console);
  EXPECT_EQ(CountLines(console, "DONE"), 7381);
  ASSERT_FALSE(console.empty());
  EXPECT_TRUE(std::regex_match(console.back(), std::regex("Runtime error 207 at [0-9A-F]{8}"))) << console.back();
}

}  // namespace
