/*
 * Exercises ReplaceFile, SameFile and WritesIntoInput on real files in a temporary directory. Two
 * tests point the global fileWriteCall at FailingWrite, whose byte budget and errno are globals
 * too, so they are set before each use and ::write is put back afterwards. A replacement must
 * either take effect whole or leave the old file as it was.
 */
#include "output_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The names in the directory.
std::string Listing(const harness::TempDir& dir) {
  // A space follows each name. The directory's order is unspecified, so comparing the whole string
  // suits a directory of one file.
  std::string names;
  for (const auto& e : fs::directory_iterator(dir.path())) names += e.path().filename().string() + " ";
  return names;
}

// The write seam fails after `allowed` bytes with `error`, a few bytes a call.
size_t allowed = 0;
int failure = 0;
ssize_t FailingWrite(int fd, const void* data, size_t size) {
  if (allowed == 0) {
    errno = failure;
    return -1;
  }
  // At most 7 bytes a call, so the caller has to go on after short writes: a budget of 20 passes
  // 7, 7 and 6 bytes, and the fourth call fails.
  size_t now = std::min({size, allowed, size_t{7}});
  allowed -= now;
  return ::write(fd, data, now);
}

TEST(OutputFile, FailedWriteKeepsTheOldFile) {
  struct Case {
    size_t allowed;
    int error;
    const char* message;
  };
  // A budget of 0 fails the very first write, 20 fails partway through the 100 bytes.
  const Case cases[] = {
      {0, ENOSPC, "No space left on device"},
      {20, ENOSPC, "No space left on device"},
      {20, EIO, "Input/output error"},
      {20, EFBIG, "File too large"},
  };
  for (const Case& c : cases) {
    harness::TempDir dir;
    std::ofstream(dir.File("p.svg")) << "old plot";
    allowed = c.allowed;
    failure = c.error;
    fileWriteCall = FailingWrite;
    std::string error;
    bool ok = ReplaceFile(dir.File("p.svg"), std::string(100, 'x'), error);
    // Put back before the checks, since later tests would inherit the pointer.
    fileWriteCall = ::write;
    EXPECT_FALSE(ok) << c.message;
    // The reason must be that of the failed write, whatever system calls the cleanup makes after
    // it.
    EXPECT_EQ(error, dir.File("p.svg") + ": " + c.message);
    EXPECT_EQ(harness::ReadFile(dir.File("p.svg")), "old plot");
    EXPECT_EQ(Listing(dir), "p.svg ") << "no temporary file is left";
  }
}

TEST(OutputFile, ReplacesWholeInShortWritesAndNotThroughALink) {
  harness::TempDir dir;
  std::ofstream(dir.File("target")) << "the linked file";
  // The relative target is resolved from the link's own directory.
  fs::create_symlink("target", dir.File("p.svg"));
  // More than the 100 bytes need, so no write is refused; they only come short, fourteen of 7
  // bytes and one of 2.
  allowed = 1000;
  fileWriteCall = FailingWrite;
  std::string error;
  EXPECT_TRUE(ReplaceFile(dir.File("p.svg"), std::string(100, 'y'), error)) << error;
  fileWriteCall = ::write;
  EXPECT_EQ(harness::ReadFile(dir.File("p.svg")), std::string(100, 'y'));
  // The name itself is replaced by a regular file, and the file the link pointed to keeps its
  // text.
  EXPECT_FALSE(fs::is_symlink(dir.File("p.svg")));
  EXPECT_EQ(harness::ReadFile(dir.File("target")), "the linked file");
  EXPECT_TRUE(ReplaceFile(dir.File("new.svg"), "fresh", error));
  EXPECT_EQ(harness::ReadFile(dir.File("new.svg")), "fresh");
  EXPECT_FALSE(ReplaceFile(dir.File("no/such/p.svg"), "x", error));
  EXPECT_EQ(error, dir.File("no/such/p.svg") + ": No such file or directory");
}

TEST(OutputFile, SameFileThroughNamesAndLinks) {
  harness::TempDir dir;
  std::ofstream(dir.File("r.txt")) << "report";
  // The same text as r.txt, so a comparison of contents could not tell the two apart.
  std::ofstream(dir.File("other.txt")) << "report";
  fs::create_symlink("r.txt", dir.File("link"));
  fs::create_hard_link(dir.File("r.txt"), dir.File("hard"));
  int fd = open((dir.File("r.txt")).c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(SameFile(fd, dir.File("r.txt")));
  EXPECT_TRUE(SameFile(fd, dir.File("link")));
  EXPECT_TRUE(SameFile(fd, dir.File("hard")));
  EXPECT_FALSE(SameFile(fd, dir.File("other.txt")));
  EXPECT_FALSE(SameFile(fd, dir.File("none.svg")));
  // Opened under the other hard link, so the names differ but the file is the one being read.
  // There is no O_TRUNC, so the report keeps its text.
  int out = open((dir.File("hard")).c_str(), O_WRONLY | O_APPEND);
  int devNull = open("/dev/null", O_WRONLY);
  EXPECT_TRUE(WritesIntoInput(out, fd));
  EXPECT_FALSE(WritesIntoInput(devNull, fd));
  close(out);
  close(devNull);
  close(fd);
}

}  // namespace
