// End-to-end runs of the real resdiv binary in a hostile environment: odd
// arithmetic, too little memory, no threads, failing writes, planted links.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "checkers.h"
#include "report_fixtures.h"
#include "run_program.h"

namespace {

using harness::CrLfLines;
using harness::Outcome;
using harness::TempDir;

constexpr char kHeader[] = "input voltage:10.00 output voltage:5.00\r\nbaseline set: R(-E12 <100,8k2>\r\n";
constexpr char kLinkTarget[] = "target.txt";
constexpr size_t kBlock = 128;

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
  const Outcome got = harness::RunIn(dir.path(), {.command = {RESDIV_BINARY}, .input = "0e9999\n1\n0e9999\n1\n"});
  EXPECT_EQ(got.exitCode, 207);
  const std::vector<std::string> console = CrLfLines(got.out);
  EXPECT_EQ(CountLines(console, "DONE"), 7381);
  ASSERT_FALSE(console.empty());
  EXPECT_TRUE(std::regex_match(console.back(), std::regex("Runtime error 207 at [0-9A-F]{8}"))) << console.back();
}

// How a run in a hostile environment may end.
enum class Expect {
  kCompleteOrNoMemory,  // exit 0 and the complete report, or 203 with the report's header at most
  kComplete,            // exit 0 and the complete report
  kLostBlock,           // exit 5 (EIO); the report is the complete one cut at a whole block
  kRefusedLink,         // exit 1, "can't create ouput file"; the link's target as it was
};

struct Environment {
  std::string what;
  Expect expect;
  // Sets up the directory and the run; returns why the case cannot run here, or "".
  std::function<std::string(const TempDir&, harness::Run&)> prepare;
};

bool UnderSanitizerOrEmulator() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#else
  return std::string_view(RESDIV_LAUNCHER) != "";
#endif
}

bool Runs(const std::string& command) { return std::system((command + " > /dev/null 2>&1").c_str()) == 0; }

std::vector<Environment> Environments() {
  std::vector<Environment> table;
  constexpr long kMegabyte = 1 << 20;
  for (long mb = 4; mb <= 64; mb += 2) {
    table.push_back({"address space " + std::to_string(mb) + " MB", Expect::kCompleteOrNoMemory,
                     [mb](const TempDir&, harness::Run& run) -> std::string {
                       if (UnderSanitizerOrEmulator()) return "the sanitizer or emulator maps memory of its own";
                       run.addressSpaceLimit = mb * kMegabyte;
                       return "";
                     }});
  }
  // No thread can be started: the search runs on the calling thread alone.
  // Root is not bound by the process limit, so it runs as nobody then.
  table.push_back({"process limit", Expect::kComplete, [](const TempDir& dir, harness::Run& run) -> std::string {
                     if (std::string_view(RESDIV_LAUNCHER) != "") return "the emulator needs threads of its own";
                     if (geteuid() == 0) {
                       if (!Runs("setpriv --reuid=nobody --regid=nogroup --clear-groups true"))
                         return "setpriv cannot switch to nobody here";
                       harness::fs::permissions(dir.path(), harness::fs::perms::all);
                       run.command = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                      RESDIV_BINARY};
                     }
                     run.processLimit = 1;
                     return "";
                   }});
  // The 40th write call is a report block (the console's blocks come between).
  table.push_back({"one transient EIO on a report block", Expect::kLostBlock,
                   [](const TempDir&, harness::Run& run) -> std::string {
                     if (std::string_view(RESDIV_LAUNCHER) != "") return "strace would trace the emulator";
                     if (!Runs("strace -f -o /dev/null true")) return "strace is missing or cannot trace here";
                     run.command = {"/usr/bin/strace", "-f", "-o", "/dev/null", "-e", "trace=write",
                                    "-e", "inject=write:error=EIO:when=40", RESDIV_BINARY};
                     return "";
                   }});
  table.push_back({"a dangling link", Expect::kRefusedLink, [](const TempDir& dir, harness::Run&) -> std::string {
                     harness::fs::create_symlink(kLinkTarget, dir / "rcon.txt");
                     return "";
                   }});
  table.push_back({"a link to a file", Expect::kRefusedLink, [](const TempDir& dir, harness::Run&) -> std::string {
                     harness::WriteFile(dir / kLinkTarget, "not the runner's to overwrite\n");
                     harness::fs::create_symlink(kLinkTarget, dir / "rcon.txt");
                     return "";
                   }});
  return table;
}

class HostileEnvironment : public ::testing::TestWithParam<Environment> {};

// The complete run's report, made once per test process.
const std::string& CompleteReport() {
  static const std::string report = [] {
    TempDir dir;
    return harness::RunIn(dir.path(), {.command = {RESDIV_BINARY}, .input = harness::kTypicalAnswers}).report;
  }();
  return report;
}

int ErrorLines(const std::vector<std::string>& console) {
  static const std::regex errorLine("Runtime error [ 0-9]{3} at [0-9A-F]{8}");
  return static_cast<int>(std::count_if(console.begin(), console.end(), [](const std::string& line) {
    return line.starts_with("Runtime error") && std::regex_match(line, errorLine);
  }));
}

TEST_P(HostileEnvironment, OneClearEndNothingCorrupted) {
  const Environment& env = GetParam();
  TempDir dir;
  harness::Run run{.command = {RESDIV_BINARY}, .input = harness::kTypicalAnswers};
  if (const std::string skip = env.prepare(dir, run); !skip.empty()) GTEST_SKIP() << skip;
  const bool targetExisted = harness::fs::exists(dir / kLinkTarget);
  const std::string target = targetExisted ? harness::ReadFile(dir / kLinkTarget) : "";

  const Outcome got = harness::RunIn(dir.path(), run);
  const std::vector<std::string> console = CrLfLines(got.out);
  ASSERT_FALSE(console.empty());
  const bool complete = got.reportExists && harness::Sha256(dir / "rcon.txt") == harness::kTypicalReportSha256;
  switch (env.expect) {
    case Expect::kCompleteOrNoMemory:
      ASSERT_TRUE(got.exitCode == 0 || got.exitCode == 203) << got.exitCode << " signal " << got.signal;
      EXPECT_EQ(ErrorLines(console), got.exitCode == 0 ? 0 : 1);
      if (got.exitCode == 0) {
        EXPECT_TRUE(complete);
      } else {
        EXPECT_TRUE(std::regex_match(console.back(), std::regex("Runtime error 203 at [0-9A-F]{8}")));
        EXPECT_TRUE(complete || !got.reportExists || got.report == kHeader) << got.report.size() << " bytes";
      }
      break;
    case Expect::kComplete:
      EXPECT_EQ(got.exitCode, 0);
      EXPECT_EQ(ErrorLines(console), 0);
      EXPECT_TRUE(complete);
      break;
    case Expect::kLostBlock:
      EXPECT_EQ(got.exitCode, 5);
      EXPECT_EQ(ErrorLines(console), 1);
      EXPECT_TRUE(std::regex_match(console.back(), std::regex("Runtime error   5 at [0-9A-F]{8}"))) << console.back();
      EXPECT_EQ(got.report.size() % kBlock, 0u) << got.report.size();
      EXPECT_GT(got.report.size(), 0u);
      EXPECT_TRUE(CompleteReport().starts_with(got.report));
      break;
    case Expect::kRefusedLink:
      EXPECT_EQ(got.exitCode, 1);
      EXPECT_EQ(console.back(), "can't create ouput file");
      EXPECT_TRUE(harness::fs::is_symlink(dir / "rcon.txt"));
      EXPECT_EQ(harness::fs::exists(dir / kLinkTarget), targetExisted);
      if (targetExisted) {
        EXPECT_EQ(harness::ReadFile(dir / kLinkTarget), target);
      }
      break;
  }
}

// Named, not dumped as bytes, in test listings and failures.
void PrintTo(const Environment& environment, std::ostream* out) { *out << environment.what; }

std::string CaseName(const ::testing::TestParamInfo<Environment>& info) {
  std::string name;
  for (const char c : info.param.what) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Table, HostileEnvironment, ::testing::ValuesIn(Environments()), CaseName);

}  // namespace
