// The option table, --help and the manual page name the same options.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "find_options.h"
#include "option_names.h"
#include "checkers.h"

namespace {

TEST(FindOptionTable, EveryOptionInHelpAndManPageAndNoOther) {
  FindOptions unused;
  FindSeen seen;
  std::set<std::string> table;
  for (const Option& o : FindOptionTable(unused, seen)) table.insert("--" + std::string(o.name));
  EXPECT_EQ(harness::OptionsNamed(FindHelpText()), table);
  for (const std::string& line : harness::Lines(FindHelpText())) EXPECT_LE(line.size(), 80u) << line;
  EXPECT_EQ(harness::OptionsNamed(harness::ManPageText(RESDIV_MAN_DIR "/resdiv-find.1")), table);
}

}  // namespace
