#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "rank_app.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string out;
  std::string err;
  int code = RunRank(args, out, err);
  std::fwrite(err.data(), 1, err.size(), stderr);
  // A list that cannot be written is a failure, not a silent success.
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "resdiv-rank: write error: %s\n", std::strerror(errno));
    return kExitBadData;
  }
  return code;
}
