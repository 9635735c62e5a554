// The manual pages must format without a single warning: groff with every
// warning turned on (-ww) and output discarded (-z) prints nothing for a clean
// page.  The ASCII device is checked too, as man renders with it in a C locale
// and it lacks characters (a Greek omega, for one) that the default device has.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_program.h"
#include "temp_dir.h"

namespace {

TEST(ManPage, GroffFormatsEveryPageWithoutWarnings) {
#if !defined(RESDIV_MAN_DIR) || !defined(RESDIV_GROFF)
  GTEST_SKIP() << "the build gives no manual-page directory";
#else
  const std::string groff = RESDIV_GROFF;
  if (groff.empty()) GTEST_SKIP() << "groff is not installed";
  harness::TempDir dir;
  for (const char* page : {"resdiv.1", "resdiv-rank.1", "resdiv-find.1"}) {
    const std::filesystem::path path = std::filesystem::path(RESDIV_MAN_DIR) / page;
    SCOPED_TRACE(path.string());
    ASSERT_TRUE(std::filesystem::is_regular_file(path));
    for (const std::string device : {"", "-Tascii"}) {
      std::vector<std::string> command = {groff, "-man", "-ww", "-z"};
      if (!device.empty()) command.push_back(device);
      command.push_back(path.string());
      const harness::Outcome run = harness::RunIn(dir.path(), {.command = command, .buildMachine = true});
      EXPECT_EQ(run.exitCode, 0) << device;
      EXPECT_EQ(run.out, "") << device;
      EXPECT_EQ(run.err, "") << device;
    }
  }
#endif
}

}  // namespace
