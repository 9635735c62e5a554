// End-to-end runs of the real resdiv-find and resdiv-rank in a hostile
// environment: no threads, too little memory, a full disk for the plot, and
// outputs that name the input.  Each row says how the run must end: its exit
// code, its message, and the files it leaves.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "report_fixtures.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;
using harness::ReadFile;
using harness::TempDir;
using harness::WriteFile;

constexpr long kMegabyte = 1 << 20;
constexpr char kOldPlot[] = "<svg>the plot of an earlier run</svg>\n";
constexpr char kStock[] = "# the drawer\n1k\n1k2\n1k5\n2k2\n3k3\n4k7\n6k8\n10k\n22k\n47k\n100k\n";

enum class Program { kFind, kRank };

struct Launch {
  std::vector<std::string> args;  // after the program
  std::vector<std::string> prefix;  // words before the program, such as setpriv
  long addressSpace = 0;          // bytes; 0: no limit
  long processes = 0;             // 0: no limit
  std::string stdoutName = ".stdout";  // in the directory
  std::shared_ptr<void> hold;          // what the run needs while it lasts, such as a mount
};

using harness::Outcome;

bool Sanitized() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#else
  return false;
#endif
}

bool Emulated() { return std::string_view(RESDIV_LAUNCHER) != ""; }

bool Runs(const std::string& command) { return std::system((command + " > /dev/null 2>&1").c_str()) == 0; }

std::string Binary(Program p) {
  if (p == Program::kFind) return FIND_BINARY;
#ifdef RANK_BINARY
  return RANK_BINARY;
#else
  return "";
#endif
}

std::string Name(Program p) { return p == Program::kFind ? "resdiv-find" : "resdiv-rank"; }

// The program in dir, standard output appended to the file stdoutName
// there, standard input empty.
Outcome RunIn(const fs::path& dir, Program program, const Launch& launch) {
  std::vector<std::string> command = launch.prefix;
  command.push_back(Binary(program));
  command.insert(command.end(), launch.args.begin(), launch.args.end());
  return harness::RunIn(dir, {.command = command,
                              .stdoutMode = harness::Stdout::kAppend,
                              .stdoutName = launch.stdoutName,
                              .addressSpaceLimit = launch.addressSpace,
                              .processLimit = launch.processes});
}

// A small tmpfs, unmounted with the directory; nothing when none can be mounted.
class SmallDisk {
 public:
  SmallDisk(const fs::path& where, const char* size) : where_(where) {
    fs::create_directory(where);
    std::string options = std::string("size=") + size;
    mounted_ = mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount2(where_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }

 private:
  fs::path where_;
  bool mounted_ = false;
};

// How a run must end.
enum class Expect {
  kSame,            // exit 0, standard output as in a plain run, no message but the notes
  kSameOrNoMemory,  // that, or exit 1 with "PROGRAM: out of memory" alone
  kRefused,         // exit 1 with the message; the files as they were
};

struct Row {
  std::string what;
  Program program;
  Expect expect;
  std::string message;  // kRefused: the whole of standard error, DIR for the directory
  // Sets up the directory and the run; returns why the row cannot run here, or "".
  std::function<std::string(const TempDir&, Launch&)> prepare;
};

// The plain runs: resdiv-find over its own E96 candidates of up to 3 parts,
// resdiv-rank over the typical report (written by resdiv once per process).
std::vector<std::string> PlainArgs(Program p) {
  if (p == Program::kFind) return {"--vin", "24", "--vout", "3", "--series", "E96", "--max-parts", "3", "--top", "3"};
  return {"--load", "35k", "--top", "5", "rcon.txt"};
}

const std::string& TypicalReport() {
  static const std::string report = [] {
    TempDir dir;
    const Outcome run = harness::RunIn(dir.path(), {.command = {RESDIV_BINARY}, .input = harness::kTypicalAnswers});
    return run.exitCode == 0 ? run.report : std::string();
  }();
  return report;
}

void Populate(const TempDir& dir) {
  WriteFile(dir.File("rcon.txt"), TypicalReport());
  WriteFile(dir.File("parts.txt"), kStock);
}

std::string PlainNotes(Program p) {
  if (p == Program::kFind) return "";
  return "resdiv-rank: Vin 10.00 V and target 5.00 V as the report's header rounds them; give --vin and --vout for "
         "the exact values\n";
}

std::vector<Row> Rows() {
  std::vector<Row> rows;
  for (Program p : {Program::kFind, Program::kRank}) {
    const std::string name = Name(p);
    const std::string input = p == Program::kFind ? "parts.txt" : "rcon.txt";
    // Root is not bound by the process limit: then the run is nobody's.
    // The whole list of a report, as a table, measures its columns on threads of its own.
    std::vector<std::pair<std::string, std::vector<std::string>>> argSets = {{"", PlainArgs(p)}};
    if (p == Program::kRank) argSets.push_back({", the whole list as a table", {"--load", "35k", "--top", "0", "rcon.txt"}});
    for (const auto& [what, args] : argSets)
    rows.push_back({name + " with a process limit of 1" + what, p, Expect::kSame, "",
                    [p, args = args](const TempDir& dir, Launch& run) -> std::string {
                      if (Emulated()) return "the emulator needs threads of its own";
                      if (geteuid() == 0) {
                        if (!Runs("setpriv --reuid=nobody --regid=nogroup --clear-groups true"))
                          return "setpriv cannot switch to nobody here";
                        fs::permissions(dir.path(), fs::perms::all);
                        run.prefix = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
                      }
                      // LeakSanitizer's check at exit needs a thread of its own.
                      if (Sanitized()) run.prefix.insert(run.prefix.end(), {"/usr/bin/env", "ASAN_OPTIONS=detect_leaks=0"});
                      run.args = args;
                      run.processes = 1;
                      return "";
                    }});
    for (long mb : {8, 12, 16, 24, 32, 48, 64, 96, 128}) {
      rows.push_back({name + " in " + std::to_string(mb) + " MB of address space", p, Expect::kSameOrNoMemory, "",
                      [p, mb](const TempDir&, Launch& run) -> std::string {
                        if (Sanitized() || Emulated()) return "the sanitizer or emulator maps memory of its own";
                        run.args = PlainArgs(p);
                        run.addressSpace = mb * kMegabyte;
                        return "";
                      }});
    }
    rows.push_back({name + " with a full disk for the plot", p, Expect::kRefused,
                    name + ": disk/plot.svg: No space left on device\n",
                    [p](const TempDir& dir, Launch& run) -> std::string {
                      auto disk = std::make_shared<SmallDisk>(dir.path() / "disk", "16k");
                      run.hold = disk;
                      if (!disk->mounted())
                        return "no tmpfs can be mounted here; OutputFile.FailedWriteKeepsTheOldFile injects ENOSPC";
                      WriteFile(dir.File("disk/plot.svg"), kOldPlot);
                      run.args = PlainArgs(p);
                      run.args.insert(run.args.begin(), {"--plot", "disk/plot.svg"});
                      return "";
                    }});
    const std::string flag = p == Program::kFind ? "the stock file" : "the report";
    // The input under another name, such as one a plot may have.
    auto withInput = [p](Launch& run, std::vector<std::string> more, const std::string& as = "") {
      const std::string file = as.empty() ? (p == Program::kFind ? "parts.txt" : "rcon.txt") : as;
      run.args = p == Program::kFind ? std::vector<std::string>{"--vin", "24", "--vout", "3", "--stock", file}
                                     : PlainArgs(p);
      if (p == Program::kRank) run.args.back() = file;
      run.args.insert(run.args.begin(), more.begin(), more.end());
    };
    // A plot must be named *.svg, so this input is too.
    rows.push_back({name + " with the plot named as the input", p, Expect::kRefused,
                    name + ": input.svg: --plot names " + flag + " being read; give another file\n",
                    [withInput, input](const TempDir& dir, Launch& run) -> std::string {
                      fs::rename(dir.path() / input, dir.path() / "input.svg");
                      withInput(run, {"--plot", "input.svg"}, "input.svg");
                      return "";
                    }});
    rows.push_back({name + " with the plot a link to the input", p, Expect::kRefused,
                    name + ": link.svg: --plot names " + flag + " being read; give another file\n",
                    [withInput, input](const TempDir& dir, Launch& run) -> std::string {
                      fs::create_symlink(input, dir.path() / "link.svg");
                      withInput(run, {"--plot", "link.svg"});
                      return "";
                    }});
    rows.push_back({name + " with standard output appended to the input", p, Expect::kRefused,
                    name + ": " + input + ": input file is output file\n",
                    [withInput, input](const TempDir&, Launch& run) -> std::string {
                      withInput(run, {});
                      run.stdoutName = input;
                      return "";
                    }});
  }
  return rows;
}

// Every file of the directory with its bytes, the disk's too.
std::set<std::pair<std::string, std::string>> Files(const fs::path& dir) {
  std::set<std::pair<std::string, std::string>> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    std::string name = fs::relative(entry.path(), dir).string();
    if (name == ".stdout") continue;
    if (entry.is_symlink()) files.insert({name, "-> " + fs::read_symlink(entry.path()).string()});
    else if (entry.is_regular_file()) files.insert({name, ReadFile(entry.path().string())});
  }
  return files;
}

class HostileEnvironment : public ::testing::TestWithParam<Row> {};

TEST_P(HostileEnvironment, OneClearEndNothingCorrupted) {
  const Row& row = GetParam();
  if (Binary(row.program).empty()) GTEST_SKIP() << "resdiv-rank is not built";
  ASSERT_FALSE(TypicalReport().empty());
  TempDir dir;
  Populate(dir);
  Launch run;
  if (const std::string skip = row.prepare(dir, run); !skip.empty()) GTEST_SKIP() << skip;
  // The same arguments in a plain environment give what a run that keeps going must print.
  Outcome expected;
  if (row.expect != Expect::kRefused) {
    TempDir plain;
    Populate(plain);
    Launch plainRun;
    plainRun.args = run.args;
    expected = RunIn(plain.path(), row.program, plainRun);
    ASSERT_EQ(expected.exitCode, 0) << expected.err;
  }
  const auto before = Files(dir.path());
  const Outcome got = RunIn(dir.path(), row.program, run);
  const auto after = Files(dir.path());
  const std::string noMemory = Name(row.program) + ": out of memory\n";
  switch (row.expect) {
    case Expect::kSameOrNoMemory:
      if (got.exitCode == 1 && got.err == noMemory) {
        EXPECT_EQ(got.out, "");
        break;
      }
      [[fallthrough]];
    case Expect::kSame:
      EXPECT_EQ(got.exitCode, 0) << got.err;
      EXPECT_EQ(got.err, PlainNotes(row.program));
      EXPECT_EQ(got.out, expected.out);
      break;
    case Expect::kRefused:
      EXPECT_EQ(got.exitCode, 1);
      EXPECT_EQ(got.err, row.message);
      break;
  }
  // No run leaves a file behind or changes one, a temporary plot included.
  EXPECT_EQ(after, before);
}

void PrintTo(const Row& row, std::ostream* out) { *out << row.what; }

std::string CaseName(const ::testing::TestParamInfo<Row>& info) {
  std::string name;
  for (const char c : info.param.what) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Table, HostileEnvironment, ::testing::ValuesIn(Rows()), CaseName);

}  // namespace
