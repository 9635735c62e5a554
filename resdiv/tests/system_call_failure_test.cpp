// A whole run with one system call failing: each failure's end, its exit
// code, the console's last text and what the report holds.  The run is the
// real sequence with a search that accepts three pairs, so the report's text
// leaves in two whole blocks during the result lines and the rest at closing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <regex>
#include <string>

#include "calc/run.h"
#include "temp_dir.h"
#include "textio/channel.h"
#include "textio/run_state.h"
#include "textio/system_calls.h"

namespace {

constexpr char kAnswers[] = "10\n5\n0.02\n35\n0.125\n1000\n100\n";
constexpr char kPrompts[] =
    "enter input voltage[V]\r\n"
    "enter output voltage[V]\r\n"
    "enter accuracy[-] 1=100%\r\n"
    "enter Rload, default=35kOhms [kOhms]\r\n"
    "enter max. power disipation default=0.125W [W]\r\n"
    "enter internal MAXimum resistance [Ohms]\r\n"
    "enter internal MINimum resistance [Ohms]\r\n";
constexpr char kFirstPrompt[] = "enter input voltage[V]\r\n";
constexpr char kDeriving[] = "DERIVING...\r\n";
constexpr char kOldReport[] = "the previous run's report\r\n";
// 73 header bytes and three lines of 72: blocks of 128 and 256 leave during
// the first and the third line, the last 33 bytes at closing.
const std::string kLine = "UpperR1000 LowerR1000 Vo=5.000V  Voload=4.930V  Id=5.000000 Ri:500.000\r\n";
const std::string kFullReport =
    "input voltage:10.00 output voltage:5.00\r\nbaseline set: R(-E12 <100,8k2>\r\n" + kLine + kLine + kLine;

constexpr int32_t kCell1000 = 2;  // "10", "100", "1000", ...

void ThreeLines(const Parameters&, const Txset&, SearchOutput out) {
  for (int i = 0; i < 3; ++i)
    WriteResultLine(out.report, kCell1000, kCell1000, 5.0f, 4.9295774f, 0.0049999999f, 500.0f);
}

// Whose descriptor a call works on: the console's input (0), its output (1)
// or the report's (any other; open has none and is always the report's).
enum class Where { kConsoleInput, kConsoleOutput, kReport };

Where WhereOf(int fd) {
  if (fd == STDIN_FILENO) return Where::kConsoleInput;
  if (fd == STDOUT_FILENO) return Where::kConsoleOutput;
  return Where::kReport;
}

// Which call fails: from its nth use on that descriptor on, every use fails
// with err, as a full disk or a lost device keeps failing.
struct Fault {
  const char* call;  // a system call's name in the table; "" for none
  Where where;
  int nth;
  int err;
  int seen = 0;
};
Fault fault;

bool Strikes(const char* call, int fd) {
  if (std::strcmp(fault.call, call) != 0 || WhereOf(fd) != fault.where) return false;
  return ++fault.seen >= fault.nth;
}

template <typename R>
R Failed() {
  errno = fault.err;
  return -1;
}

void InstallFaultyCalls() {
  SystemCalls& t = systemCalls;
  t.open.current = [](const char* path, int flags, mode_t mode) {
    return Strikes(systemCalls.open.name, -1) ? Failed<int>() : systemCalls.open.platform(path, flags, mode);
  };
  t.fstat.current = [](int fd, struct stat* st) {
    return Strikes(systemCalls.fstat.name, fd) ? Failed<int>() : systemCalls.fstat.platform(fd, st);
  };
  t.flock.current = [](int fd, int operation) {
    return Strikes(systemCalls.flock.name, fd) ? Failed<int>() : systemCalls.flock.platform(fd, operation);
  };
  t.ftruncate.current = [](int fd, off_t length) {
    return Strikes(systemCalls.ftruncate.name, fd) ? Failed<int>() : systemCalls.ftruncate.platform(fd, length);
  };
  t.read.current = [](int fd, void* bytes, size_t count) {
    return Strikes(systemCalls.read.name, fd) ? Failed<ssize_t>() : systemCalls.read.platform(fd, bytes, count);
  };
  t.write.current = [](int fd, const void* bytes, size_t count) {
    return Strikes(systemCalls.write.name, fd) ? Failed<ssize_t>() : systemCalls.write.platform(fd, bytes, count);
  };
  t.close.current = [](int fd) {
    return Strikes(systemCalls.close.name, fd) ? Failed<int>() : systemCalls.close.platform(fd);
  };
  t.fcntl.current = [](int fd, int command) {
    return Strikes(systemCalls.fcntl.name, fd) ? Failed<int>() : systemCalls.fcntl.platform(fd, command);
  };
}

enum class End { kNormal, kStop, kRunError };

struct Case {
  const char* what;
  Fault fault;
  int exitCode;
  std::string console;  // what the console shows before the end's own line
  End end;
  std::string report;   // "rcon.txt" afterwards, which held kOldReport before
};

TEST(SystemCallFailureDeathTest, EachFailureEndsTheRunAsItShould) {
  const std::string created = kPrompts + std::string("can't create ouput file\r\n");
  const std::string searched = kPrompts + std::string(kDeriving);
  const Case cases[] = {
      {"no failure", {"", Where::kReport, 1, 0}, 0, searched + "FINISHED: 3 dividers in rcon.txt\r\n", End::kNormal,
       kFullReport},
      // The report cannot be created: an existing one stays as it was.
      {"open refused", {"open", Where::kReport, 1, EACCES}, 1, created, End::kStop, kOldReport},
      {"lock held", {"flock", Where::kReport, 1, EWOULDBLOCK}, 1, created, End::kStop, kOldReport},
      {"report's type unknown", {"fstat", Where::kReport, 1, EIO}, 1, created, End::kStop, kOldReport},
      {"report not emptied", {"ftruncate", Where::kReport, 1, EPERM}, 1, created, End::kStop, kOldReport},
      // A report block lost: the check after that result line; the text after
      // the gap never reaches the file.
      {"first report block", {"write", Where::kReport, 1, ENOSPC}, ENOSPC, searched, End::kRunError, ""},
      {"second report block", {"write", Where::kReport, 2, ENOSPC}, ENOSPC, searched, End::kRunError,
       kFullReport.substr(0, 128)},
      // The closing: its check ends the run before the closing console line.
      {"closing's last block", {"write", Where::kReport, 3, ENOSPC}, ENOSPC, searched, End::kRunError,
       kFullReport.substr(0, 256)},
      {"closing the report", {"close", Where::kReport, 1, EIO}, EIO, searched, End::kRunError, kFullReport},
      // The console: the check after the prompt or the reading concerned.
      {"reading the first answer", {"read", Where::kConsoleInput, 1, EIO}, EIO, kFirstPrompt, End::kRunError,
       kOldReport},
      {"standard input not open", {"fcntl", Where::kConsoleInput, 1, EBADF}, 104, kFirstPrompt, End::kRunError,
       kOldReport},
      {"standard output not open", {"fcntl", Where::kConsoleOutput, 1, EBADF}, 105, "", End::kRunError, kOldReport},
      {"standard output's type unknown", {"fstat", Where::kConsoleOutput, 1, EIO}, 105, "", End::kRunError,
       kOldReport},
      // The first console block leaves at the fifth prompt, and is lost.
      {"console block", {"write", Where::kConsoleOutput, 1, ENOSPC}, ENOSPC, "", End::kRunError, kOldReport},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    harness::TempDir dir;
    harness::WriteFile(dir / "answers.txt", kAnswers);
    harness::WriteFile(dir / "rcon.txt", kOldReport);
    EXPECT_EXIT(
        {
          if (chdir(dir.path().c_str()) != 0) _exit(99);
          const int answers = open("answers.txt", O_RDONLY | O_CLOEXEC);
          const int console = open("console.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
          if (answers < 0 || console < 0 || dup2(answers, STDIN_FILENO) < 0 || dup2(console, STDOUT_FILENO) < 0)
            _exit(99);
          consoleInput = ConsoleChannel(STDIN_FILENO);
          consoleOutput = ConsoleChannel(STDOUT_FILENO);
          fault = c.fault;
          InstallFaultyCalls();
          RunResdiv(ThreeLines);
        },
        ::testing::ExitedWithCode(c.exitCode), "");
    const std::string console = harness::ReadFile(dir / "console.txt");
    ASSERT_GE(console.size(), c.console.size()) << console;
    EXPECT_EQ(console.substr(0, c.console.size()), c.console);
    const std::string last = console.substr(c.console.size());
    if (c.end == End::kRunError) {
      char number[4];
      std::snprintf(number, sizeof number, "%3d", c.exitCode);
      EXPECT_TRUE(std::regex_match(last, std::regex("Runtime error " + std::string(number) + " at [0-9A-F]{8}\r\n")))
          << last;
    } else {
      EXPECT_EQ(last, "");
    }
    EXPECT_EQ(harness::ReadFile(dir / "rcon.txt"), c.report);
  }
}

}  // namespace
