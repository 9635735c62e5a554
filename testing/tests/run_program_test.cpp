// The runner itself, on the system's own programs: each mode of standard
// input and output gives the program what a shell would, and what comes
// back is whole.
#include "run_program.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "temp_dir.h"

namespace {

using harness::Outcome;
using harness::Stdin;
using harness::Stdout;

// A shell command of the build machine, run in dir.
harness::Run Shell(const std::string& script) {
  return {.command = {"/bin/sh", "-c", script}, .buildMachine = true};
}

TEST(RunProgram, StandardInputAndOutputInEachMode) {
  // More than a pipe holds both ways: written and read together, or the
  // program and the test would wait on each other.
  const std::string big(1 << 20, 'x');
  struct Case {
    const char* what;
    harness::Run run;
    int exitCode;
    std::string out;
    std::string err;
  };
  Case cases[] = {
      {"a pipe both ways", Shell("cat"), 0, big, ""},
      {"a file both ways", Shell("cat"), 0, big, ""},
      {"standard error apart", Shell("echo out; echo err >&2; exit 3"), 3, "out\n", "err\n"},
      {"standard input closed", Shell("cat 2>/dev/null"), 1, "", ""},
      {"standard output closed", Shell("echo x 2>/dev/null"), 1, "", ""},
      {"standard output full", Shell("echo x 2>/dev/null"), 1, "", ""},
      {"a pipe without reader", Shell("exec yes"), 128 + SIGPIPE, "", ""},
  };
  cases[0].run.input = big;
  cases[1].run.input = big;
  cases[1].run.stdinMode = Stdin::kFile;
  cases[1].run.stdoutMode = Stdout::kFile;
  cases[3].run.stdinMode = Stdin::kClosed;
  cases[4].run.stdoutMode = Stdout::kClosed;
  cases[5].run.stdoutMode = Stdout::kDevFull;
  cases[6].run.stdoutMode = Stdout::kPipeWithoutReader;
  for (const Case& c : cases) {
    harness::TempDir dir;
    const Outcome got = harness::RunIn(dir.path(), c.run);
    EXPECT_EQ(got.exitCode, c.exitCode) << c.what;
    EXPECT_EQ(got.signal, c.exitCode > 128 ? c.exitCode - 128 : 0) << c.what;
    EXPECT_TRUE(got.out == c.out) << c.what << ": " << got.out.size() << " bytes out";
    EXPECT_EQ(got.err, c.err) << c.what;
  }
}

// A program that stops reading ends the input without ending the test.
TEST(RunProgram, AProgramThatReadsNothing) {
  harness::TempDir dir;
  harness::Run run = Shell("exit 0");
  run.input = std::string(4 << 20, 'x');
  EXPECT_EQ(harness::RunIn(dir.path(), run).exitCode, 0);
}

TEST(RunProgram, AppendedOutputKeepsTheFileAndTheDirectoryIsTheProgramsOwn) {
  harness::TempDir dir;
  harness::WriteFile(dir / "rcon.txt", "old\n");
  harness::Run run = Shell("pwd; echo new");
  run.stdoutMode = Stdout::kAppend;
  run.stdoutName = "rcon.txt";
  const Outcome got = harness::RunIn(dir.path(), run);
  EXPECT_EQ(got.out, "old\n" + dir.path().string() + "\nnew\n");
  EXPECT_TRUE(got.reportExists);
  EXPECT_EQ(got.report, got.out);
}

TEST(RunProgram, LimitsHoldInTheProgramAlone) {
  harness::TempDir dir;
  harness::Run run = Shell("head -c 5000 /dev/zero > big; wc -c < big");
  run.fileSizeLimit = 4096;
  const Outcome got = harness::RunIn(dir.path(), run);
  EXPECT_EQ(got.out, "4096\n") << got.err;
  // The test's own limit is untouched.
  harness::WriteFile(dir / "mine", std::string(8192, 'y'));
  EXPECT_EQ(harness::ReadFile(dir / "mine").size(), 8192u);
}

}  // namespace
