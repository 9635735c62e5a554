#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "find_app.h"
#include "find_options.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  StdoutSink out;
  std::string err;
  int code = 0;
  try {
    code = RunFind(args, out, err);
  } catch (const std::bad_alloc&) {
    // Nothing more is allocated: the message goes out as it stands.
    std::fprintf(stderr, "%s: out of memory\n", kFindProgram);
    return 1;
  }
  std::fwrite(err.data(), 1, err.size(), stderr);
  // A list that cannot be written is a failure, not a silent success.
  if (int error = out.Finish(); error != 0) {
    std::fprintf(stderr, "%s: write error: %s\n", kFindProgram, std::strerror(error));
    return kFindFailure;
  }
  return code;
}
