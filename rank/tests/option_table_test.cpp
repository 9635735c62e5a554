// The option table, --help and the manual page name the same options.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "option_names.h"
#include "checkers.h"
#include "options.h"
#include "rank_app.h"

namespace {

TEST(RankOptionTable, EveryOptionInHelpAndManPageAndNoOther) {
  RankOptions unused;
  std::set<std::string> table;
  for (const Option& o : RankOptionTable(unused)) table.insert("--" + std::string(o.name));
  std::string help;
  std::string err;
  ASSERT_EQ(RunRank({"--help"}, help, err), 0);
  EXPECT_EQ(harness::OptionsNamed(help), table);
  for (const std::string& line : harness::Lines(help)) EXPECT_LE(line.size(), 80u) << line;
  std::set<std::string> man = harness::OptionsNamed(harness::ManPageText(RESDIV_MAN_DIR "/resdiv-rank.1"));
  // The page shows an abbreviation, "--lo 35k", as GNU options allow, and
  // the message for an option that does not exist, "--frob".
  EXPECT_EQ(man.erase("--lo"), 1u);
  EXPECT_EQ(man.erase("--frob"), 1u);
  EXPECT_EQ(man, table);
}

}  // namespace
