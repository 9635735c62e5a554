// The least any run can cost: writes given console and report bytes in
// 128-byte blocks, as the tool's channels do, and nothing else.
//   minimal_writer CONSOLE_BYTES REPORT_BYTES   (writes stdout and ./rcon.txt)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace {

constexpr size_t kBlock = 128;

std::string ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(0, std::ios::end);
  std::string bytes(static_cast<size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

bool WriteInBlocks(int fd, const std::string& bytes) {
  for (size_t at = 0; at < bytes.size(); at += kBlock) {
    const size_t size = std::min(kBlock, bytes.size() - at);
    if (write(fd, bytes.data() + at, size) != static_cast<ssize_t>(size)) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string console = ReadAll(argv[1]);
  const std::string report = ReadAll(argv[2]);
  const int reportFd = open("rcon.txt", O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (reportFd < 0) return 1;
  const bool written = WriteInBlocks(reportFd, report) && WriteInBlocks(STDOUT_FILENO, console);
  return close(reportFd) == 0 && written ? 0 : 1;
}
