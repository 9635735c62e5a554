// resdiv-rank end to end in a hostile environment: no threads, too little
// memory, a full disk for the plot, and outputs that name the input (the
// table is resdiv-find's too, testing/hostile_table.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostile_table.h"
#include "report_fixtures.h"

namespace {

// The typical report, written by resdiv once per process.
const std::string& TypicalReport() {
  static const std::string report = [] {
    harness::TempDir dir;
    const harness::Outcome run =
        harness::RunIn(dir.path(), {.command = {RESDIV_BINARY}, .input = harness::kTypicalAnswers});
    return run.exitCode == 0 ? run.report : std::string();
  }();
  return report;
}

// The plain run: the typical report's best five; also its whole list as a
// table, whose columns are measured on threads of their own.
const harness::HostileProgram kRank = {
    .name = "resdiv-rank",
    .binary = RANK_BINARY,
    .input = "rcon.txt",
    .inputWhat = "the report",
    .plainArgs = {"--load", "35k", "--top", "5", "rcon.txt"},
    .otherPlainArgs = {{", the whole list as a table", {"--load", "35k", "--top", "0", "rcon.txt"}}},
    .reading =
        [](const std::vector<std::string>& more, const std::string& file) {
          std::vector<std::string> args = more;
          args.insert(args.end(), {"--load", "35k", "--top", "5", file});
          return args;
        },
    .plainNotes = "resdiv-rank: Vin 10.00 V and target 5.00 V as the report's header rounds them; give --vin and "
                  "--vout for the exact values\n",
    .populate =
        [](const harness::TempDir& dir) {
          ASSERT_FALSE(TypicalReport().empty());
          harness::WriteFile(dir.File("rcon.txt"), TypicalReport());
        },
};

class HostileEnvironment : public ::testing::TestWithParam<harness::HostileRow> {};

TEST_P(HostileEnvironment, OneClearEndNothingCorrupted) { harness::CheckHostileRow(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Table, HostileEnvironment, ::testing::ValuesIn(harness::HostileRows(kRank)),
                         harness::HostileCaseName);

}  // namespace
