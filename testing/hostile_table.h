// One table of hostile environments for resdiv-find and resdiv-rank alike:
// no threads, too little memory, a full disk for the plot, and outputs that
// name the input.  Each row says how the run must end: its exit code, its
// message, and the files it leaves.  A program's tests describe it
// (HostileProgram) and run the rows HostileRows makes of it:
//   HostileRows(find) -> "resdiv-find with a process limit of 1", ...,
//                        "resdiv-find with standard output appended to the input"
#pragma once

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "run_program.h"

namespace harness {

inline constexpr long kMegabyte = 1 << 20;
inline constexpr char kOldPlot[] = "<svg>the plot of an earlier run</svg>\n";

struct HostileProgram {
  std::string name;    // "resdiv-find"
  std::string binary;  // its path
  std::string input;   // the file a run reads, in the directory: "parts.txt"
  std::string inputWhat;  // "the stock file", as its messages name it
  // The plain run's arguments; more arguments of plain runs, each with what
  // it adds to the row's name.
  std::vector<std::string> plainArgs;
  std::vector<std::pair<std::string, std::vector<std::string>>> otherPlainArgs;
  // A run that reads file, with more arguments before the rest.
  std::function<std::vector<std::string>(const std::vector<std::string>& more, const std::string& file)> reading;
  std::string plainNotes;  // standard error of a plain run
  std::function<void(const TempDir&)> populate;  // writes the input
};

struct HostileLaunch {
  std::vector<std::string> args;       // after the program
  std::vector<std::string> prefix;     // words before the program, such as setpriv
  long addressSpace = 0;               // bytes; 0: no limit
  long processes = 0;                  // 0: no limit
  std::string stdoutName = ".stdout";  // in the directory
  std::shared_ptr<void> hold;          // what the run needs while it lasts, such as a mount
};

// How a run must end.
enum class Expect {
  kSame,            // exit 0, standard output as in a plain run, no message but the notes
  kSameOrNoMemory,  // that, or exit 1 with "PROGRAM: out of memory" alone
  kRefused,         // exit 1 with the message; the files as they were
};

struct HostileRow {
  std::string what;
  const HostileProgram* program;
  Expect expect;
  std::string message;  // kRefused: the whole of standard error
  // Sets up the directory and the run; returns why the row cannot run here, or "".
  std::function<std::string(const TempDir&, HostileLaunch&)> prepare;
};

inline bool Sanitized() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#else
  return false;
#endif
}

inline bool Emulated() { return std::string_view(RESDIV_LAUNCHER) != ""; }

inline bool Runs(const std::string& command) {
  return std::system((command + " > /dev/null 2>&1").c_str()) == 0;
}

// The program in dir, standard output appended to the file stdoutName
// there, standard input empty.
inline Outcome RunHostile(const fs::path& dir, const HostileProgram& program, const HostileLaunch& launch) {
  std::vector<std::string> command = launch.prefix;
  command.push_back(program.binary);
  command.insert(command.end(), launch.args.begin(), launch.args.end());
  return RunIn(dir, {.command = command,
                     .stdoutMode = Stdout::kAppend,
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

inline std::vector<HostileRow> HostileRows(const HostileProgram& program) {
  std::vector<HostileRow> rows;
  const HostileProgram* p = &program;
  const std::string& name = program.name;
  // Root is not bound by the process limit: then the run is nobody's.
  std::vector<std::pair<std::string, std::vector<std::string>>> argSets = {{"", program.plainArgs}};
  argSets.insert(argSets.end(), program.otherPlainArgs.begin(), program.otherPlainArgs.end());
  for (const auto& [what, args] : argSets)
    rows.push_back({name + " with a process limit of 1" + what, p, Expect::kSame, "",
                    [args = args](const TempDir& dir, HostileLaunch& run) -> std::string {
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
                    [p, mb](const TempDir&, HostileLaunch& run) -> std::string {
                      if (Sanitized() || Emulated()) return "the sanitizer or emulator maps memory of its own";
                      run.args = p->plainArgs;
                      run.addressSpace = mb * kMegabyte;
                      return "";
                    }});
  }
  rows.push_back({name + " with a full disk for the plot", p, Expect::kRefused,
                  name + ": disk/plot.svg: No space left on device\n",
                  [p](const TempDir& dir, HostileLaunch& run) -> std::string {
                    auto disk = std::make_shared<SmallDisk>(dir.path() / "disk", "16k");
                    run.hold = disk;
                    if (!disk->mounted())
                      return "no tmpfs can be mounted here; OutputFile.FailedWriteKeepsTheOldFile injects ENOSPC";
                    WriteFile(dir.File("disk/plot.svg"), kOldPlot);
                    run.args = p->plainArgs;
                    run.args.insert(run.args.begin(), {"--plot", "disk/plot.svg"});
                    return "";
                  }});
  // A plot must be named *.svg, so this input is too.
  rows.push_back({name + " with the plot named as the input", p, Expect::kRefused,
                  name + ": input.svg: --plot names " + program.inputWhat + " being read; give another file\n",
                  [p](const TempDir& dir, HostileLaunch& run) -> std::string {
                    fs::rename(dir.path() / p->input, dir.path() / "input.svg");
                    run.args = p->reading({"--plot", "input.svg"}, "input.svg");
                    return "";
                  }});
  rows.push_back({name + " with the plot a link to the input", p, Expect::kRefused,
                  name + ": link.svg: --plot names " + program.inputWhat + " being read; give another file\n",
                  [p](const TempDir& dir, HostileLaunch& run) -> std::string {
                    fs::create_symlink(p->input, dir.path() / "link.svg");
                    run.args = p->reading({"--plot", "link.svg"}, p->input);
                    return "";
                  }});
  rows.push_back({name + " with standard output appended to the input", p, Expect::kRefused,
                  name + ": " + program.input + ": input file is output file\n",
                  [p](const TempDir&, HostileLaunch& run) -> std::string {
                    run.args = p->reading({}, p->input);
                    run.stdoutName = p->input;
                    return "";
                  }});
  return rows;
}

// Every file of the directory with its bytes, the disk's too.
inline std::set<std::pair<std::string, std::string>> FilesIn(const fs::path& dir) {
  std::set<std::pair<std::string, std::string>> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    std::string name = fs::relative(entry.path(), dir).string();
    if (name == ".stdout") continue;
    if (entry.is_symlink()) files.insert({name, "-> " + fs::read_symlink(entry.path()).string()});
    else if (entry.is_regular_file()) files.insert({name, ReadFile(entry.path().string())});
  }
  return files;
}

// What one row's test does: the run ends as the row says, and no run leaves
// a file behind or changes one, a temporary plot included.
inline void CheckHostileRow(const HostileRow& row) {
  const HostileProgram& program = *row.program;
  TempDir dir;
  program.populate(dir);
  HostileLaunch run;
  if (const std::string skip = row.prepare(dir, run); !skip.empty()) GTEST_SKIP() << skip;
  // The same arguments in a plain environment give what a run that keeps going must print.
  Outcome expected;
  if (row.expect != Expect::kRefused) {
    TempDir plain;
    program.populate(plain);
    HostileLaunch plainRun;
    plainRun.args = run.args;
    expected = RunHostile(plain.path(), program, plainRun);
    ASSERT_EQ(expected.exitCode, 0) << expected.err;
  }
  const auto before = FilesIn(dir.path());
  const Outcome got = RunHostile(dir.path(), program, run);
  const auto after = FilesIn(dir.path());
  const std::string noMemory = program.name + ": out of memory\n";
  switch (row.expect) {
    case Expect::kSameOrNoMemory:
      if (got.exitCode == 1 && got.err == noMemory) {
        EXPECT_EQ(got.out, "");
        break;
      }
      [[fallthrough]];
    case Expect::kSame:
      EXPECT_EQ(got.exitCode, 0) << got.err;
      EXPECT_EQ(got.err, program.plainNotes);
      EXPECT_EQ(got.out, expected.out);
      break;
    case Expect::kRefused:
      EXPECT_EQ(got.exitCode, 1);
      EXPECT_EQ(got.err, row.message);
      break;
  }
  EXPECT_EQ(after, before);
}

inline void PrintTo(const HostileRow& row, std::ostream* out) { *out << row.what; }

// The row's name as a test's: "resdiv-find in 8 MB of address space" -> "resdiv_find_in_8_MB_of_address_space".
inline std::string HostileCaseName(const ::testing::TestParamInfo<HostileRow>& info) {
  std::string name;
  for (const char c : info.param.what) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

}  // namespace harness
