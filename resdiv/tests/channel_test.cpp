#include "textio/channel.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "process/run_errors.h"
#include "temp_dir.h"
#include "textio/real_format.h"
#include "textio/system_calls.h"

namespace {

// What the next write call through the seam does; an empty script writes for real.
struct Step {
  enum Kind { kFail, kShortWrite, kInterrupt, kNothing } kind;
  long value;  // errno for kFail, bytes taken for kShortWrite; kNothing takes none and reports 0
};

std::deque<Step> script;
std::vector<std::string> calls;  // the bytes asked for, one entry per call

ssize_t ScriptedWrite(int fd, const void* bytes, size_t count) {
  calls.emplace_back(static_cast<const char*>(bytes), count);
  if (script.empty()) return ::write(fd, bytes, count);
  const Step step = script.front();
  script.pop_front();
  switch (step.kind) {
    case Step::kFail:
      errno = static_cast<int>(step.value);
      return -1;
    case Step::kInterrupt:
      errno = EINTR;
      return -1;
    case Step::kShortWrite:
      return ::write(fd, bytes, static_cast<size_t>(step.value));
    case Step::kNothing:
      return 0;
  }
  return -1;
}

// Everything a descriptor holds right now (pipes, pty masters), without blocking
// once at least `want` bytes have arrived.
std::string Drain(int fd, size_t want) {
  std::string got;
  char chunk[512];
  while (got.size() < want) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    got.append(chunk, static_cast<size_t>(n));
  }
  return got;
}

std::string Pattern(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>('A' + i % 26);
  return s;
}

class ChannelOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRunState();
    systemCalls.write.current = ScriptedWrite;
    script.clear();
    calls.clear();
  }
  void TearDown() override {
    ResetSystemCalls();
    ResetRunState();
  }
  std::string Path(const char* leaf) const { return dir.File(leaf); }

  harness::TempDir dir;
};

TEST_F(ChannelOutputTest, FullBufferLeavesAtOnce) {
  struct Case {
    size_t size;
    int waiting;
    size_t writeCalls;
  };
  const Case cases[] = {
      {127, 127, 0},
      {128, 0, 1},  // exactly one buffer: written by the same operation
      {129, 1, 1},
      {300, 44, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    calls.clear();
    TextChannel ch;
    CreateTextFile(ch, Path("out.txt").c_str());
    ASSERT_EQ(runState.ioResult, 0);
    WriteText(ch, Pattern(c.size));
    EXPECT_EQ(ch.position, c.waiting);
    EXPECT_EQ(calls.size(), c.writeCalls);
    CloseTextFile(ch);
    EXPECT_EQ(runState.ioResult, 0);
    EXPECT_EQ(harness::ReadFile(Path("out.txt")), Pattern(c.size));
  }
}

TEST_F(ChannelOutputTest, LineEndFlushesOnCharacterDevicesOnly) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios raw;
  ASSERT_EQ(tcgetattr(slave, &raw), 0);
  cfmakeraw(&raw);  // no CR insertion by the line discipline
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &raw), 0);
  const int null = open("/dev/null", O_WRONLY);
  ASSERT_GE(null, 0);
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const int file = open(Path("plain.txt").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(file, 0);

  struct Case {
    const char* what;
    int fd;
    int readBack;  // where the bytes can be read, -1 for none
    bool flush;
  };
  const Case cases[] = {
      {"pty", slave, master, true},
      {"/dev/null", null, -1, true},
      {"pipe", pipeFds[1], pipeFds[0], false},
      {"file", file, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    calls.clear();
    TextChannel ch = ConsoleChannel(c.fd);
    WriteText(ch, "ab");
    WriteLine(ch);
    EXPECT_EQ(runState.ioResult, 0);
    EXPECT_EQ(ch.lineEndFlush, c.flush);
    EXPECT_EQ(calls.size(), c.flush ? 1u : 0u);
    EXPECT_EQ(ch.position, c.flush ? 0 : 4);
    EXPECT_EQ(WriteBlock(ch), 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "ab\r\n");
    if (c.readBack >= 0) {
      EXPECT_EQ(Drain(c.readBack, 4), "ab\r\n");
    }
  }
  char text[8] = {};
  EXPECT_EQ(pread(file, text, sizeof text, 0), 4);
  EXPECT_STREQ(text, "ab\r\n");
  for (int fd : {master, slave, null, pipeFds[0], pipeFds[1], file}) close(fd);
}

TEST_F(ChannelOutputTest, FailedBlockDropsTheRestOfThatOperation) {
  TextChannel ch;
  CreateTextFile(ch, Path("full.txt").c_str());
  ASSERT_EQ(runState.ioResult, 0);
  script.push_back({Step::kFail, ENOSPC});
  WriteText(ch, Pattern(200));  // the first block fails, its other 72 bytes are dropped
  EXPECT_EQ(runState.ioResult, ENOSPC);
  EXPECT_EQ(ch.position, 0);
  EXPECT_EQ(ch.state, ChannelState::kOutput);
  WriteText(ch, "next");  // later operations write as usual
  WriteLine(ch);
  EXPECT_EQ(runState.ioResult, ENOSPC);  // a success leaves the number alone
  CloseTextFile(ch);
  EXPECT_EQ(harness::ReadFile(Path("full.txt")), "next\r\n");

  // A failed blanks block of a wide WriteReal drops the number as well.
  TextChannel wide;
  CreateTextFile(wide, Path("wide.txt").c_str());
  runState.ioResult = 0;
  script.push_back({Step::kFail, ENOSPC});
  WriteReal(wide, Extended(1), 400, 0);
  EXPECT_EQ(runState.ioResult, ENOSPC);
  EXPECT_EQ(wide.position, 0);
  CloseTextFile(wide);
  EXPECT_EQ(harness::ReadFile(Path("wide.txt")), "");
}

// WriteTexts against WriteText of each text in turn: the same write calls,
// failure number, waiting bytes and file, wherever a block ends and fails.
TEST_F(ChannelOutputTest, WriteTextsWritesAsEachTextInTurn) {
  struct Case {
    const char* what;
    size_t waiting;               // bytes in the buffer before
    std::vector<uint16_t> sizes;  // of the texts
    std::vector<Step> steps;      // of the write calls
  };
  const std::vector<uint16_t> line = {6, 4, 7, 9, 4, 5, 10, 5, 6, 8, 4, 7, 2};  // a result line's pieces
  const std::vector<uint16_t> long_ = {100, 28, 0, 200, 3, 130};
  const Case cases[] = {
      {"fits", 0, line, {}},
      {"one block", 60, line, {}},
      {"first block fails", 60, line, {{Step::kFail, ENOSPC}}},
      {"a text ends where the block fails", 0, long_, {{Step::kFail, EIO}}},
      {"the texts after a failure write on", 100, long_, {{Step::kFail, ENOSPC}}},
      {"second block fails", 100, long_, {{Step::kShortWrite, 50}, {Step::kFail, EFBIG}}},
      {"the line end fills the block", 128 - 77, line, {{Step::kFail, ENOSPC}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes;
    std::vector<uint16_t> ends;
    for (const uint16_t size : c.sizes) ends.push_back(static_cast<uint16_t>((bytes += Pattern(size)).size()));
    struct Outcome {
      std::vector<std::string> calls;
      int32_t ioResult;
      int position;
      std::string file;
    };
    auto run = [&](bool inOne) {
      calls.clear();
      runState.ioResult = 0;
      TextChannel ch;
      CreateTextFile(ch, Path("texts.txt").c_str());
      WriteText(ch, std::string(c.waiting, '.'));
      script.assign(c.steps.begin(), c.steps.end());
      if (inOne) {
        WriteTexts(ch, bytes, ends);
      } else {
        for (size_t k = 0, start = 0; k < ends.size(); start = ends[k++])
          WriteText(ch, std::string_view(bytes).substr(start, ends[k] - start));
      }
      Outcome o{calls, runState.ioResult, ch.position, {}};
      script.clear();
      CloseTextFile(ch);
      o.file = harness::ReadFile(Path("texts.txt"));
      return o;
    };
    const Outcome expected = run(false);
    const Outcome got = run(true);
    EXPECT_EQ(got.calls, expected.calls);
    EXPECT_EQ(got.ioResult, expected.ioResult);
    EXPECT_EQ(got.position, expected.position);
    EXPECT_EQ(got.file, expected.file);
  }
}

TEST_F(ChannelOutputTest, PipeWithoutReaderStoresEpipe) {
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  close(pipeFds[0]);
  TextChannel ch = ConsoleChannel(pipeFds[1]);
  WriteText(ch, Pattern(130));
  EXPECT_EQ(runState.ioResult, EPIPE);
  EXPECT_EQ(ch.position, 0);
  EXPECT_EQ(calls.size(), 1u);
  close(pipeFds[1]);
  std::signal(SIGPIPE, previous);
}

TEST_F(ChannelOutputTest, ClosedFileChannel) {
  struct Case {
    const char* what;
    void (*run)(TextChannel&);
    int32_t expected;
  };
  const Case cases[] = {
      {"WriteText", [](TextChannel& ch) { WriteText(ch, "x"); }, kErrOutputNotOpen},
      {"WriteReal", [](TextChannel& ch) { WriteReal(ch, Extended(5), 2, 3); }, kErrOutputNotOpen},
      {"WriteLine", [](TextChannel& ch) { WriteLine(ch); }, kErrFileNotOpen},  // replaces the 105
      {"CloseTextFile", [](TextChannel& ch) { CloseTextFile(ch); }, kErrFileNotOpen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    runState.ioResult = 0;
    TextChannel ch;
    ch.kind = ChannelKind::kFile;
    c.run(ch);
    EXPECT_EQ(runState.ioResult, c.expected);
    EXPECT_EQ(ch.position, 0);
    EXPECT_EQ(ch.state, ChannelState::kClosed);
  }
  EXPECT_TRUE(calls.empty());
}

TEST_F(ChannelOutputTest, ShortWritesAndInterruptsCompleteTheBlock) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
    int32_t expected;
    size_t written;  // bytes of the block that reach the file
  };
  const Case cases[] = {
      {"short", {{Step::kShortWrite, 50}, {Step::kShortWrite, 1}}, 0, 128},
      {"interrupted", {{Step::kInterrupt, 0}, {Step::kInterrupt, 0}}, 0, 128},
      {"mixed", {{Step::kShortWrite, 100}, {Step::kInterrupt, 0}, {Step::kShortWrite, 27}}, 0, 128},
      {"short, then failed", {{Step::kShortWrite, 60}, {Step::kFail, EIO}}, EIO, 60},
      // A call that takes nothing is no success: retried, it might never end
      // (the ENOSPC behind it ends such a retry here).
      {"nothing taken", {{Step::kNothing, 0}, {Step::kFail, ENOSPC}}, EIO, 0},
      {"short, then nothing taken", {{Step::kShortWrite, 60}, {Step::kNothing, 0}, {Step::kFail, ENOSPC}}, EIO, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    runState.ioResult = 0;
    script.assign(c.steps.begin(), c.steps.end());
    TextChannel ch;
    CreateTextFile(ch, Path("short.txt").c_str());
    WriteText(ch, Pattern(128));
    EXPECT_EQ(runState.ioResult, c.expected);
    EXPECT_EQ(ch.position, 0);
    CloseTextFile(ch);
    EXPECT_EQ(harness::ReadFile(Path("short.txt")), Pattern(c.written));
  }
}

TEST_F(ChannelOutputTest, CreateEmptiesAnExistingFile) {
  harness::WriteFile(Path("old.txt"), Pattern(1000));
  TextChannel ch;
  CreateTextFile(ch, Path("old.txt").c_str());
  ASSERT_EQ(runState.ioResult, 0);
  EXPECT_EQ(ch.kind, ChannelKind::kFile);
  EXPECT_STREQ(ch.name, Path("old.txt").c_str());
  EXPECT_FALSE(ch.lineEndFlush);
  EXPECT_EQ(harness::ReadFile(Path("old.txt")), "");  // emptied at once, not at closing
  WriteText(ch, "new");
  WriteLine(ch);
  EXPECT_EQ(harness::ReadFile(Path("old.txt")), "");  // the short text still waits
  CloseTextFile(ch);
  EXPECT_EQ(runState.ioResult, 0);
  EXPECT_EQ(ch.state, ChannelState::kClosed);
  EXPECT_EQ(harness::ReadFile(Path("old.txt")), "new\r\n");
}

TEST_F(ChannelOutputTest, CreateRefusals) {
  // A file whose lock another writer holds stays as it was.
  harness::WriteFile(Path("held.txt"), "first run");
  const int holder = open(Path("held.txt").c_str(), O_RDONLY);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  std::filesystem::create_directory(Path("dir"));

  struct Case {
    std::string name;
    int32_t expected;
  };
  const Case cases[] = {
      {Path("held.txt"), EWOULDBLOCK},
      {Path("dir"), EISDIR},
      {Path("missing/x.txt"), ENOENT},
      {std::string(kMaxChannelName + 1, 'n'), ENAMETOOLONG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    runState.ioResult = 0;
    TextChannel ch;
    CreateTextFile(ch, c.name.c_str());
    EXPECT_EQ(runState.ioResult, c.expected);
    EXPECT_EQ(ch.state, ChannelState::kClosed);
    EXPECT_EQ(ch.handle, -1);
  }
  EXPECT_EQ(harness::ReadFile(Path("held.txt")), "first run");
  close(holder);

  // Once the holder is gone the file can be taken over.
  runState.ioResult = 0;
  TextChannel ch;
  CreateTextFile(ch, Path("held.txt").c_str());
  EXPECT_EQ(runState.ioResult, 0);
  CloseTextFile(ch);
  EXPECT_EQ(harness::ReadFile(Path("held.txt")), "");
}

// Names of up to 259 bytes are taken whole; a longer one is refused before
// the system sees it, though the system would take it.  Real directories make
// both lengths real paths.
TEST_F(ChannelOutputTest, NameLengthLimit) {
  const std::string root = dir.path().string();
  const std::string deep = root + "/" + std::string(200 - root.size() - 1, 'd');
  ASSERT_TRUE(std::filesystem::create_directory(deep));
  struct Case {
    size_t length;
    int32_t expected;
  };
  const Case cases[] = {{258, 0}, {259, 0}, {260, ENAMETOOLONG}, {261, ENAMETOOLONG}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string name = deep + "/" + std::string(c.length - deep.size() - 1, 'f');
    ASSERT_EQ(name.size(), c.length);
    runState.ioResult = 0;
    TextChannel ch;
    CreateTextFile(ch, name.c_str());
    EXPECT_EQ(runState.ioResult, c.expected);
    EXPECT_EQ(ch.state, c.expected == 0 ? ChannelState::kOutput : ChannelState::kClosed);
    if (c.expected == 0) {
      EXPECT_STREQ(ch.name, name.c_str());
      WriteText(ch, "kept");
      CloseTextFile(ch);
      EXPECT_EQ(harness::ReadFile(name), "kept");
    }
    EXPECT_EQ(std::filesystem::exists(name), c.expected == 0);
  }
}

TEST_F(ChannelOutputTest, CloseFailureKeepsTheChannelOpen) {
  TextChannel ch;
  CreateTextFile(ch, Path("close.txt").c_str());
  WriteText(ch, "lost");
  script.push_back({Step::kFail, ENOSPC});
  const int handle = ch.handle;
  CloseTextFile(ch);
  EXPECT_EQ(runState.ioResult, ENOSPC);
  EXPECT_EQ(ch.state, ChannelState::kOutput);
  EXPECT_EQ(ch.handle, handle);
  WriteText(ch, "kept");
  runState.ioResult = 0;
  CloseTextFile(ch);
  EXPECT_EQ(runState.ioResult, 0);
  EXPECT_EQ(ch.state, ChannelState::kClosed);
  EXPECT_EQ(harness::ReadFile(Path("close.txt")), "kept");
}

TEST_F(ChannelOutputTest, CloseOpenFileChannelsWritesPendingText) {
  TextChannel first;
  TextChannel second;
  CreateTextFile(first, Path("a.txt").c_str());
  CreateTextFile(second, Path("b.txt").c_str());
  WriteText(first, "pending a");
  WriteText(second, "pending b");
  CloseTextFile(second);
  runState.ioResult = 42;
  CloseOpenFileChannels();
  EXPECT_EQ(runState.ioResult, 42);  // left as it was
  EXPECT_EQ(first.state, ChannelState::kClosed);
  EXPECT_EQ(harness::ReadFile(Path("a.txt")), "pending a");
  EXPECT_EQ(harness::ReadFile(Path("b.txt")), "pending b");
  CloseOpenFileChannels();  // nothing left: nothing written twice
  EXPECT_EQ(calls.size(), 2u);
}

// A lost block leaves a gap: what follows it never reaches the file at an
// early end, so the file ends at its last whole block instead of a spliced line.
TEST_F(ChannelOutputTest, CloseOpenFileChannelsAfterALostBlockAppendsNothing) {
  TextChannel ch;
  CreateTextFile(ch, Path("gap.txt").c_str());
  WriteText(ch, Pattern(128));  // reaches the file
  script.push_back({Step::kFail, EIO});
  WriteText(ch, Pattern(200));  // its first block is lost, the rest dropped
  EXPECT_EQ(runState.ioResult, EIO);
  WriteText(ch, "after the gap");
  CloseOpenFileChannels();
  EXPECT_EQ(ch.state, ChannelState::kClosed);
  EXPECT_EQ(harness::ReadFile(Path("gap.txt")), Pattern(128));
}

TEST_F(ChannelOutputTest, ConsoleOpening) {
  // An invalid descriptor: 105 at every write, and every write tries again.
  const int gone = open("/dev/null", O_WRONLY);
  ASSERT_GE(gone, 0);
  close(gone);
  TextChannel bad = ConsoleChannel(gone);
  for (int attempt = 0; attempt < 2; ++attempt) {
    runState.ioResult = 0;
    WriteText(bad, "x");
    EXPECT_EQ(runState.ioResult, kErrOutputNotOpen);
    EXPECT_EQ(bad.state, ChannelState::kClosed);
  }
  runState.ioResult = 0;
  WriteLine(bad);  // no 103 for the console channel
  EXPECT_EQ(runState.ioResult, kErrOutputNotOpen);

  // An empty text opens the channel and writes nothing.
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  runState.ioResult = 0;
  TextChannel ch = ConsoleChannel(pipeFds[1]);
  WriteText(ch, "");
  EXPECT_EQ(runState.ioResult, 0);
  EXPECT_EQ(ch.state, ChannelState::kOutput);
  EXPECT_EQ(ch.handle, pipeFds[1]);
  EXPECT_TRUE(ch.crlfLineEnds);

  // Closing the console writes it out and keeps its handle open.
  WriteText(ch, "bye");
  CloseTextFile(ch);
  EXPECT_EQ(runState.ioResult, 0);
  EXPECT_EQ(ch.state, ChannelState::kOutput);
  EXPECT_EQ(ch.handle, pipeFds[1]);
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(Drain(pipeFds[0], 3), "bye");
  EXPECT_NE(fcntl(pipeFds[1], F_GETFD), -1);
  close(pipeFds[0]);
  close(pipeFds[1]);
}

TEST_F(ChannelOutputTest, WriteRealPutsWideBlanksFirst) {
  struct Case {
    int width;
    int extraBlanks;
  };
  const Case cases[] = {{2, 0}, {255, 0}, {257, 2}, {400, 145}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    calls.clear();
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    TextChannel ch = ConsoleChannel(pipeFds[1]);
    WriteReal(ch, Extended(5), c.width, 3);
    EXPECT_EQ(WriteBlock(ch), 0);
    std::string all;
    for (const std::string& call : calls) all += call;
    const std::string expected =
        std::string(static_cast<size_t>(c.extraBlanks), ' ') +
        std::string(RealToText(Extended(5), std::min(c.width, 255), 3).view());
    EXPECT_EQ(all, expected);
    close(pipeFds[0]);
    close(pipeFds[1]);
  }
  EXPECT_EQ(runState.ioResult, 0);
}

}  // namespace
