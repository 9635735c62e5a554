/*
 * Replaces a file's contents in one step and tells whether a descriptor and a path, or two
 * descriptors, lead to the same file. ReplaceFile fills a temporary file beside the target, syncs
 * and closes it, then renames it over the path, and a failure after its creation removes it again.
 */
#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

FileWriteCall fileWriteCall = ::write;

namespace {

bool SameId(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The umask, which can only be read by setting it.
mode_t CurrentUmask() {
  mode_t mask = umask(022);
  umask(mask);
  return mask;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // A write may take fewer bytes than offered: if 60 of 100 go, the next turn offers the other
    // 40.
    ssize_t wrote = fileWriteCall(fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return false;
    // A call that kept returning 0 would loop forever; errno is set because failed() reads it.
    if (wrote == 0) {
      errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(wrote));
  }
  return true;
}

}  // namespace

bool SameFile(int fd, const std::string& path) {
  struct stat opened;
  struct stat named;
  return fstat(fd, &opened) == 0 && stat(path.c_str(), &named) == 0 && SameId(opened, named);
}

bool WritesIntoInput(int fd, int inputFd) {
  struct stat output;
  struct stat input;
  // A terminal can rightly be input and output at once, so only regular files count.
  return fstat(fd, &output) == 0 && S_ISREG(output.st_mode) && fstat(inputFd, &input) == 0 && SameId(output, input);
}

bool ReplaceFile(const std::string& path, std::string_view bytes, std::string& error) {
  size_t slash = path.rfind('/');
  std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // "out/p.svg" gives "out/.p.svg.XXXXXX"; rename cannot cross file systems.
  std::string temporary = directory + "." + base + ".XXXXXX";
  // errno names the failure; the temporary file goes, if it was made.
  auto failed = [&](bool made) {
    // Saved first, since unlink may overwrite errno.
    int saved = errno;
    if (made) unlink(temporary.c_str());
    error = path + ": " + std::strerror(saved);
    return false;
  };
  int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return failed(false);
  // mkostemp creates the file with mode 0600; a umask of 022 makes it 0644.
  if (fchmod(fd, 0666 & ~CurrentUmask()) != 0 || !WriteAll(fd, bytes) || fsync(fd) != 0) {
    int saved = errno;
    close(fd);
    errno = saved;
    return failed(true);
  }
  // Closed, the descriptor is gone whether or not the close succeeded.
  if (close(fd) != 0 || rename(temporary.c_str(), path.c_str()) != 0) return failed(true);
  return true;
}
