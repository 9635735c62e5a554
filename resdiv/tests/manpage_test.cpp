// The manual pages must format without a single warning: groff with every
// warning turned on (-ww) and output discarded (-z) prints nothing for a clean
// page.  The ASCII device is checked too, as man renders with it in a C locale
// and it lacks characters (a Greek omega, for one) that the default device has.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct Formatted {
  int exitCode = -1;
  std::string diagnostics;  // standard output and standard error together
};

Formatted RunShell(const std::string& command) {
  Formatted result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char chunk[512];
  size_t got = 0;
  while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) result.diagnostics.append(chunk, got);
  const int status = pclose(pipe);
  if (status != -1 && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

TEST(ManPage, GroffFormatsEveryPageWithoutWarnings) {
#ifndef RESDIV_MAN_DIR
  GTEST_SKIP() << "the build gives no manual-page directory";
#else
  if (RunShell("command -v groff").exitCode != 0) GTEST_SKIP() << "groff is not installed";
  for (const char* page : {"resdiv.1", "resdiv-rank.1", "resdiv-find.1"}) {
    const std::filesystem::path path = std::filesystem::path(RESDIV_MAN_DIR) / page;
    SCOPED_TRACE(path.string());
    ASSERT_TRUE(std::filesystem::is_regular_file(path));
    for (const char* device : {"", " -Tascii"}) {
      const Formatted run = RunShell(std::string("groff -man -ww -z") + device + " '" + path.string() + "'");
      EXPECT_EQ(run.exitCode, 0) << device;
      EXPECT_EQ(run.diagnostics, "") << device;
    }
  }
#endif
}

}  // namespace
