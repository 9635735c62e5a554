// End-to-end runs of the real resdiv binary.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "checkers.h"
#include "report_fixtures.h"
#include "run_program.h"

namespace {

using harness::CrLfLines;
using harness::MaskLocations;
using harness::Outcome;

using harness::Stdin;
using harness::Stdout;
using harness::TempDir;

// The order is the order of the questions and the text is compared byte for byte, so the spelling
// here has to follow the binary's output.
const std::vector<std::string> kPrompts = {
    "enter input voltage[V]",
    "enter output voltage[V]",
    "enter accuracy[-] 1=100%",
    "enter Rload, default=35kOhms [kOhms]",
    "enter max. power disipation default=0.125W [W]",
    "enter internal MAXimum resistance [Ohms]",
    "enter internal MINimum resistance [Ohms]",
};
using harness::kTypicalAnswers;
// Report header for the answers 10 and 5. Tests compare it as the whole report when a run writes
// no divider, so both CR LF ends count.
constexpr char kHeader105[] = "input voltage:10.00 output voltage:5.00\r\nbaseline set: R(-E12 <100,8k2>\r\n";
// Row for 10 V across two 1000 ohm resistors. The current is 10/2000 = 5 mA, the source resistance
// is 1000 parallel to 1000 = 500 ohms, and a 35 kOhm load pulls 5 V down to 5 * 35000/35500 =
// 4.930 V.
constexpr char kWorkedLine[] =
    "UpperR1000 LowerR1000 Vo=5.000V  Voload=4.930V  Id=5.000000 Ri:500.000";
constexpr int kProgressLines = 14640;

// Console text after the first count questions. A run that fails on its second answer has printed
// PromptLines(2). The index is unchecked, so count may be at most 7.
std::string PromptLines(size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += kPrompts[i] + "\r\n";
  return text;
}

// The number is padded to three places, so 5 would print with two blanks before it. The X digits
// match what MaskLocations leaves. The text takes 31 characters plus the terminator, within the 40
// of the buffer.
std::string ErrorLine(int number) {
  char line[40];
  snprintf(line, sizeof line, "Runtime error %3d at XXXXXXXX\r\n", number);
  return line;
}

// resdiv itself, whatever the run names.
Outcome RunTool(const TempDir& dir, harness::Run run) {
  // The run is taken by value, so setting the command here leaves the caller's table row
  // unchanged.
  run.command = {RESDIV_BINARY};
  return harness::RunIn(dir.path(), run);
}

// Runs that end early: the whole console text and the report are known.
TEST(EndToEnd, RunsThatEndEarly) {
  struct Case {
    const char* what;
    harness::Run run;
    int exitCode;
    std::string console;  // location digits masked
    bool reportExists;
    std::string report;
  };
  // Runs that fail on the first pair still show 0.0DONE, because that progress line comes out
  // before the pair is evaluated.
  const std::string allPrompts = PromptLines(7) + "DERIVING...\r\n" + "0.0DONE\r\n";
  // In these rows the exit code equals the number in the error line, where the console could be
  // captured. Failures while answers are read leave no report, while later ones leave its header.
  // Answers missing at the end of input count as 0: three answers give a load of 0 and so error
  // 200. The two range rows differ by type: 1e39 is above the single maximum of about 3.4e38,
  // 1e5119 above the extended one of about 1.2e4932.
  const Case cases[] = {
      {"malformed first answer", {.input = "12V\n5\n"}, 106, PromptLines(1) + ErrorLine(106), false, ""},
      {"empty input: 0/0 at the first pair, header kept",
       {.input = ""}, 207, allPrompts + ErrorLine(207), true,
       "input voltage:0.00 output voltage:0.00\r\nbaseline set: R(-E12 <100,8k2>\r\n"},
      {"Vout 0", {.input = "10\n0\n0.02\n35\n0.125\n1000\n100\n"}, 200, allPrompts + ErrorLine(200),
       true, "input voltage:10.00 output voltage:0.00\r\nbaseline set: R(-E12 <100,8k2>\r\n"},
      {"number beyond single range", {.input = "1e39\n"}, 205, PromptLines(1) + ErrorLine(205), false, ""},
      {"exponent beyond extended range", {.input = "10\n1e5119\n"}, 205, PromptLines(2) + ErrorLine(205),
       false, ""},
      {"input ends after three answers: RloadK 0", {.input = "10\n5\n0.02\n"}, 200,
       allPrompts + ErrorLine(200), true, kHeader105},
      {"standard output closed", {.input = kTypicalAnswers, .stdoutMode = Stdout::kClosed}, 105, "", false, ""},
      {"standard input closed", {.input = kTypicalAnswers, .stdinMode = Stdin::kClosed}, 104,
       PromptLines(1) + ErrorLine(104), false, ""},
      {"standard output to a pipe without reader", {.input = kTypicalAnswers, .stdoutMode = Stdout::kPipeWithoutReader},
       32, "", false, ""},
      {"standard output to a file", {.input = "10\n0\n", .stdoutMode = Stdout::kFile}, 200,
       allPrompts + ErrorLine(200), true,
       "input voltage:10.00 output voltage:0.00\r\nbaseline set: R(-E12 <100,8k2>\r\n"},
  };
  for (const Case& c : cases) {
    // A new directory for each row, so that reportExists cannot be true because of an earlier
    // row's report.
    TempDir dir;
    const Outcome got = RunTool(dir, c.run);
    EXPECT_EQ(got.exitCode, c.exitCode) << c.what;
    EXPECT_EQ(MaskLocations(got.out), c.console) << c.what;
    EXPECT_EQ(got.reportExists, c.reportExists) << c.what;
    EXPECT_EQ(got.report, c.report) << c.what;
  }
}

TEST(EndToEnd, StandardOutputToAFullDevice) {
  TempDir dir;
  const Outcome got = RunTool(dir, {.input = kTypicalAnswers, .stdoutMode = Stdout::kDevFull});
  EXPECT_EQ(got.exitCode, 28);  // ENOSPC at the first prompt's line end
  EXPECT_FALSE(got.reportExists);
}

TEST(EndToEnd, ErrorLineNamesAnAddressInTheBinary) {
  TempDir dir;
  const Outcome got = RunTool(dir, {.input = "x\n"});
  const std::vector<std::string> lines = CrLfLines(got.out);
  // One prompt and one error line. The assertion also guards the index below.
  ASSERT_EQ(lines.size(), 2u);
  // The address is checked unmasked here, since the table tests replace its digits before
  // comparing.
  EXPECT_TRUE(std::regex_match(lines[1], std::regex("Runtime error 106 at [0-9A-F]{8}"))) << lines[1];
}

// The report cannot be created: the message, exit code 1, nothing else.
TEST(EndToEnd, UnwritableReport) {
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> prepare;
  };
  // Declared outside the lambda because the lock has to outlive prepare: it lasts as long as the
  // descriptor stays open. -1 means that no lock is held.
  int lockFd = -1;
  std::vector<Case> cases = {
      {"a directory named rcon.txt",
       [](const TempDir& d) { harness::fs::create_directory(d / "rcon.txt"); }},
      {"a dangling link into a missing directory",
       [](const TempDir& d) { harness::fs::create_symlink(d / "missing" / "rcon.txt", d / "rcon.txt"); }},
      {"a report locked by another writer",
       [&lockFd](const TempDir& d) {
         lockFd = open((d / "rcon.txt").c_str(), O_WRONLY | O_CREAT, 0644);
         flock(lockFd, LOCK_EX);
       }},
  };
  if (geteuid() != 0) {  // root writes through permission bits
    cases.push_back({"a read-only file", [](const TempDir& d) {
                       harness::WriteFile(d / "rcon.txt", "old");
                       chmod((d / "rcon.txt").c_str(), 0444);
                     }});
    cases.push_back({"a read-only directory",
                     [](const TempDir& d) { chmod(d.path().c_str(), 0555); }});
  }
  for (const Case& c : cases) {
    TempDir dir;
    c.prepare(dir);
    const Outcome got = RunTool(dir, {.input = kTypicalAnswers});
    EXPECT_EQ(got.exitCode, 1) << c.what;
    // All seven questions are asked before the report is created, and the failure comes before
    // DERIVING... is printed.
    EXPECT_EQ(got.out, PromptLines(7) + "can't create ouput file\r\n") << c.what;
    // Closing releases the lock, and the reset keeps later rows from closing the same number
    // again.
    if (lockFd >= 0) close(lockFd);
    lockFd = -1;
  }
}

// Whole runs with the typical answers and small variations.
struct WholeRun {
  Outcome outcome;
  std::vector<std::string> console;
  std::vector<std::string> report;
  std::string reportSha256;
};

// Runs in a directory of its own. An empty existingReport means that no rcon.txt is there
// beforehand, not that an empty one is.
WholeRun RunWhole(const std::string& input, const std::string& existingReport = "") {
  TempDir dir;
  if (!existingReport.empty()) harness::WriteFile(dir / "rcon.txt", existingReport);
  WholeRun run{RunTool(dir, {.input = input, .stdoutMode = Stdout::kFile}), {}, {}, {}};
  run.console = CrLfLines(run.outcome.out);
  run.report = CrLfLines(run.outcome.report);
  // Hashes the file itself rather than the split lines, and has to do so while dir is in scope.
  run.reportSha256 = harness::Sha256(dir / "rcon.txt");
  return run;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(EndToEnd, TypicalRun) {
  const WholeRun run = RunWhole(kTypicalAnswers);
  EXPECT_EQ(run.outcome.exitCode, 0);
  // 7 prompts, DERIVING..., 14640 progress lines and FINISHED make 14649 lines. The fixed indexes
  // below rely on this.
  ASSERT_EQ(run.console.size(), 7u + 1 + kProgressLines + 1);
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(run.console[i], kPrompts[i]);
  EXPECT_EQ(run.console[7], "DERIVING...");
  EXPECT_EQ(run.console[8], "0.0DONE");
  // One decimal place rounds the last seven lines up: 14633/14640 is 99.952 percent and prints as
  // 100.0, while 14632/14640 is 99.945 and would print as 99.9.
  for (size_t u = 14633; u < kProgressLines; ++u) EXPECT_EQ(run.console[8 + u], "100.0DONE") << u;
  // The two header lines are not dividers. The rest must equal the count the program itself
  // prints.
  const size_t dividers = run.report.size() - 2;
  EXPECT_EQ(run.console.back(), "FINISHED: " + std::to_string(dividers) + " dividers in rcon.txt");
  ASSERT_GE(run.report.size(), 3u);
  EXPECT_EQ(run.report[0], "input voltage:10.00 output voltage:5.00");
  EXPECT_EQ(run.report[1], "baseline set: R(-E12 <100,8k2>");
  EXPECT_TRUE(HasLine(run.report, kWorkedLine));
  for (const std::string& line : run.report) EXPECT_EQ(line.find("<no CR LF>"), std::string::npos);
  // Pinned after checking sampled rows against an exact rational model of the
  // evaluation and the reference search's report.
  EXPECT_EQ(dividers, 221916u);
  // The hash also fixes the order and every byte of the rows, which the count alone would not.
  EXPECT_EQ(run.reportSha256, harness::kTypicalReportSha256);
}

TEST(EndToEnd, BoundsOfTheWorkedPair) {
  struct Case {
    const char* what;
    const char* input;
    bool accepted;
  };
  // Each row moves one limit onto the worked pair's own value. Each resistor takes 0.005 * 0.005 *
  // 1000 = 0.025 W, and the pair's Ri is 500, so the rows show on which side equality falls.
  const Case cases[] = {
      {"Pmax 0.025: stored powers lie below the stored limit", "10\n5\n0.02\n35\n0.025\n1000\n100\n", true},
      {"RiMax 500: equal to Ri rejects", "10\n5\n0.02\n35\n0.125\n500\n100\n", false},
      {"RiMin 500: equal to Ri rejects", "10\n5\n0.02\n35\n0.125\n1000\n500\n", false},
  };
  for (const Case& c : cases) {
    const WholeRun run = RunWhole(c.input);
    EXPECT_EQ(run.outcome.exitCode, 0) << c.what;
    // A rejected pair is simply absent from the report, so the exit code is 0 in both cases.
    EXPECT_EQ(HasLine(run.report, kWorkedLine), c.accepted) << c.what;
  }
}

TEST(EndToEnd, EmptyWindowLeavesTheHeaderOnlyAndTruncatesAnOldReport) {
  // The maximum is asked before the minimum, so these answers demand Ri below 100 and above 1000
  // at once. The old report is far longer than the header, so any bytes left from it would break
  // the exact comparison.
  const WholeRun run = RunWhole("10\n5\n0.02\n35\n0.125\n100\n1000\n", std::string(100000, 'x'));
  EXPECT_EQ(run.outcome.exitCode, 0);
  EXPECT_EQ(run.outcome.report, kHeader105);
  EXPECT_EQ(run.console.back(), "FINISHED: 0 dividers in rcon.txt");
}

TEST(EndToEnd, ReportPastTheFileSizeLimitKeepsWholeBlocks) {
  TempDir dir;
  // 65536 bytes are exactly 512 blocks of 128, so the limit falls on a block boundary and the
  // report can fill it completely.
  constexpr long kLimit = 64 * 1024;
  const Outcome got = RunTool(dir, {.input = kTypicalAnswers, .fileSizeLimit = kLimit});
  // Passing the limit also raises SIGXFSZ, whose default action kills the process. An exit code of
  // 27 shows that the run ended through its own error path.
  EXPECT_EQ(got.exitCode, 27);  // EFBIG
  EXPECT_EQ(got.report.size(), static_cast<size_t>(kLimit));
  const std::vector<std::string> console = CrLfLines(got.out);
  ASSERT_FALSE(console.empty());
  EXPECT_TRUE(std::regex_match(console.back(), std::regex("Runtime error  27 at [0-9A-F]{8}")));
}

// The program's own stop ends with 1 even when the console's last write,
// at the end, fails: the file-size limit lets every block of the console
// text through but its last byte.
TEST(EndToEnd, OwnStopWithAFailingLastConsoleWriteExitsOne) {
  TempDir dir;
  // A directory in the report's place forces the program's own stop with code 1.
  harness::fs::create_directory(dir / "rcon.txt");
  const std::string console = PromptLines(7) + "can't create ouput file\r\n";
  // The remainder must be held back until exit for this test to reach the final write.
  ASSERT_NE(console.size() % 128, 0u) << "the last write would be a whole block, written before the end";
  const Outcome got = RunTool(
      dir, {.input = kTypicalAnswers, .stdoutMode = Stdout::kFile, .fileSizeLimit = static_cast<long>(console.size()) - 1});
  EXPECT_EQ(got.exitCode, 1);
  // The missing byte is the closing line feed. It proves that the last write did fall short,
  // although the exit code stayed 1.
  EXPECT_EQ(got.out, console.substr(0, console.size() - 1));
}

// What a report that is no regular file receives, read by a thread: every
// byte until the last writer is gone.
class ReportReader {
 public:
  // Without O_NONBLOCK, opening a FIFO for reading would wait for a writer, and the run that
  // writes starts later.
  explicit ReportReader(const harness::fs::path& path) : fd_(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
    reader_ = std::thread([this] {
      pollfd wait{fd_, POLLIN, 0};
      for (char chunk[65536];;) {
        poll(&wait, 1, -1);  // a FIFO wakes for data, or when its last writer is gone
        const ssize_t n = read(fd_, chunk, sizeof chunk);
        if (n > 0) {
          bytes_.append(chunk, static_cast<size_t>(n));
        } else if (n == 0 || errno != EAGAIN) {
          return;
        }
      }
    });
  }
  // The bytes, once the run is over; a FIFO the run never opened is opened
  // and closed here, so that the reader ends either way.
  std::string Finish(const harness::fs::path& path) {
    // With O_NONBLOCK this open fails at once if the FIFO has no reader, instead of hanging.
    const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) close(writer);
    // Joining comes first: the thread uses fd_ and appends to bytes_ without a lock until it ends.
    reader_.join();
    close(fd_);
    return bytes_;
  }
  bool ready() const { return fd_ >= 0; }

 private:
  int fd_;
  std::string bytes_;
  // Started in the constructor body, when fd_ and bytes_ already exist.
  std::thread reader_;
};

// A FIFO named rcon.txt, with a reader: the report flows into it, and there
// is no length to cut.
TEST(EndToEnd, ReportIntoAFifoWithAReader) {
  TempDir dir;
  const harness::fs::path fifo = dir / "rcon.txt";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Reading must go on during the run, as a FIFO holds little and RunTool returns only after the
  // program ends.
  ReportReader reader(fifo);
  ASSERT_TRUE(reader.ready());
  const Outcome got = RunTool(dir, {.input = kTypicalAnswers, .stdoutMode = Stdout::kFile});
  const std::string report = reader.Finish(fifo);
  EXPECT_EQ(got.exitCode, 0);
  const std::vector<std::string> console = CrLfLines(got.out);
  ASSERT_FALSE(console.empty());
  EXPECT_EQ(console.back(), "FINISHED: 221916 dividers in rcon.txt");
  // Sha256 takes a path, so the bytes go to a file first, under another name because rcon.txt is
  // still the FIFO.
  harness::WriteFile(dir / "received.txt", report);
  EXPECT_EQ(harness::Sha256(dir / "received.txt"), harness::kTypicalReportSha256) << report.size() << " bytes";
}

// A character device as rcon.txt (the null device) takes the report as it is:
// it is neither truncated, which a device refuses, nor replaced.
TEST(EndToEnd, ReportIntoTheNullDevice) {
  TempDir dir;
  const harness::fs::path device = dir / "rcon.txt";
  // Making a device node needs privileges, so an ordinary user's run is skipped rather than
  // failed.
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
    GTEST_SKIP() << "no device node can be made here: " << std::strerror(errno);
  const Outcome got = RunTool(dir, {.input = kTypicalAnswers, .stdoutMode = Stdout::kFile});
  EXPECT_EQ(got.exitCode, 0);
  const std::vector<std::string> console = CrLfLines(got.out);
  ASSERT_FALSE(console.empty());
  EXPECT_EQ(console.back(), "FINISHED: 221916 dividers in rcon.txt");
  // lstat looks at the entry itself, so a link put in its place would not pass for the device.
  struct stat st {};
  ASSERT_EQ(lstat(device.c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(st.st_rdev, makedev(1, 3));
}

}  // namespace
