// What every end-to-end test stands on: a temporary directory of its own,
// whole files in and out, and the words put before each command.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Words put before every command, such as the emulator of a cross build;
// empty for a native one.
#ifndef RESDIV_LAUNCHER
#define RESDIV_LAUNCHER ""
#endif

namespace testdir {

namespace fs = std::filesystem;

// A fresh directory under the temporary one, removed with everything in it,
// even where a test took its permissions away:
//   TempDir dir;  dir / "rcon.txt"  ==  dir.File("rcon.txt")
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "resdiv-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// The whole file, byte for byte; "" when it cannot be read.
inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// RESDIV_LAUNCHER split at blanks: "qemu-arm -L /usr/arm" -> three words.
inline std::vector<std::string> LauncherWords() {
  std::vector<std::string> words;
  std::istringstream launcher(RESDIV_LAUNCHER);
  for (std::string word; launcher >> word;) words.push_back(word);
  return words;
}

// The launcher's words, then the command's, as execv takes them: build it
// before fork, so that the child only calls execv.  The pointers point into
// words, which must outlive them.
//   LaunchedWords({"resdiv"}) -> {"qemu-aarch64", "-L", "/usr/aarch64-linux-gnu", "resdiv"}
inline std::vector<std::string> LaunchedWords(const std::vector<std::string>& command) {
  std::vector<std::string> words = LauncherWords();
  words.insert(words.end(), command.begin(), command.end());
  return words;
}
inline std::vector<char*> ExecArgv(std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return argv;
}

}  // namespace testdir
