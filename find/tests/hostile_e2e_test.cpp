// resdiv-find end to end in a hostile environment: no threads, too little
// memory, a full disk for the plot, and outputs that name the input (the
// table is resdiv-rank's too, testing/hostile_table.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostile_table.h"

namespace {

constexpr char kStock[] = "# the drawer\n1k\n1k2\n1k5\n2k2\n3k3\n4k7\n6k8\n10k\n22k\n47k\n100k\n";

// The plain run: over its own E96 candidates of up to 3 parts.
const harness::HostileProgram kFind = {
    .name = "resdiv-find",
    .binary = FIND_BINARY,
    .input = "parts.txt",
    .inputWhat = "the stock file",
    .plainArgs = {"--vin", "24", "--vout", "3", "--series", "E96", "--max-parts", "3", "--top", "3"},
    .otherPlainArgs = {},
    .reading =
        [](const std::vector<std::string>& more, const std::string& file) {
          std::vector<std::string> args = more;
          args.insert(args.end(), {"--vin", "24", "--vout", "3", "--stock", file});
          return args;
        },
    .plainNotes = "",
    .populate = [](const harness::TempDir& dir) { harness::WriteFile(dir.File("parts.txt"), kStock); },
};

class HostileEnvironment : public ::testing::TestWithParam<harness::HostileRow> {};

TEST_P(HostileEnvironment, OneClearEndNothingCorrupted) { harness::CheckHostileRow(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Table, HostileEnvironment, ::testing::ValuesIn(harness::HostileRows(kFind)),
                         harness::HostileCaseName);

}  // namespace
