#include "output_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class Dir {
 public:
  Dir() {
    std::string pattern = (fs::temp_directory_path() / "resdiv-output-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~Dir() { fs::remove_all(path_); }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  // The names in the directory.
  std::string Listing() const {
    std::string names;
    for (const auto& e : fs::directory_iterator(path_)) names += e.path().filename().string() + " ";
    return names;
  }

 private:
  fs::path path_;
};

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The write seam fails after `allowed` bytes with `error`, a few bytes a call.
size_t allowed = 0;
int failure = 0;
ssize_t FailingWrite(int fd, const void* data, size_t size) {
  if (allowed == 0) {
    errno = failure;
    return -1;
  }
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
  const Case cases[] = {
      {0, ENOSPC, "No space left on device"},
      {20, ENOSPC, "No space left on device"},
      {20, EIO, "Input/output error"},
      {20, EFBIG, "File too large"},
  };
  for (const Case& c : cases) {
    Dir dir;
    std::ofstream(dir / "p.svg") << "old plot";
    allowed = c.allowed;
    failure = c.error;
    fileWriteCall = FailingWrite;
    std::string error;
    bool ok = ReplaceFile(dir / "p.svg", std::string(100, 'x'), error);
    fileWriteCall = ::write;
    EXPECT_FALSE(ok) << c.message;
    EXPECT_EQ(error, dir / "p.svg" + ": " + c.message);
    EXPECT_EQ(Read(dir / "p.svg"), "old plot");
    EXPECT_EQ(dir.Listing(), "p.svg ") << "no temporary file is left";
  }
}

TEST(OutputFile, ReplacesWholeInShortWritesAndNotThroughALink) {
  Dir dir;
  std::ofstream(dir / "target") << "the linked file";
  fs::create_symlink("target", dir / "p.svg");
  allowed = 1000;
  fileWriteCall = FailingWrite;
  std::string error;
  EXPECT_TRUE(ReplaceFile(dir / "p.svg", std::string(100, 'y'), error)) << error;
  fileWriteCall = ::write;
  EXPECT_EQ(Read(dir / "p.svg"), std::string(100, 'y'));
  EXPECT_FALSE(fs::is_symlink(dir / "p.svg"));
  EXPECT_EQ(Read(dir / "target"), "the linked file");
  EXPECT_TRUE(ReplaceFile(dir / "new.svg", "fresh", error));
  EXPECT_EQ(Read(dir / "new.svg"), "fresh");
  EXPECT_FALSE(ReplaceFile(dir / "no/such/p.svg", "x", error));
  EXPECT_EQ(error, dir / "no/such/p.svg" + ": No such file or directory");
}

TEST(OutputFile, SameFileThroughNamesAndLinks) {
  Dir dir;
  std::ofstream(dir / "r.txt") << "report";
  std::ofstream(dir / "other.txt") << "report";
  fs::create_symlink("r.txt", dir / "link");
  fs::create_hard_link(dir / "r.txt", dir / "hard");
  int fd = open((dir / "r.txt").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(SameFile(fd, dir / "r.txt"));
  EXPECT_TRUE(SameFile(fd, dir / "link"));
  EXPECT_TRUE(SameFile(fd, dir / "hard"));
  EXPECT_FALSE(SameFile(fd, dir / "other.txt"));
  EXPECT_FALSE(SameFile(fd, dir / "none.svg"));
  int out = open((dir / "hard").c_str(), O_WRONLY | O_APPEND);
  int devNull = open("/dev/null", O_WRONLY);
  EXPECT_TRUE(WritesIntoInput(out, fd));
  EXPECT_FALSE(WritesIntoInput(devNull, fd));
  close(out);
  close(devNull);
  close(fd);
}

}  // namespace
