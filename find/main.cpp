#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "find_app.h"
#include "find_options.h"

namespace {

// Standard output as the list's sink; the first failed write is kept and the
// rest are dropped.
class StdoutSink : public TextSink {
 public:
  void Write(std::string_view text) override {
    if (error_ == 0 && std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) error_ = errno;
  }
  // 0, or the error of the first write that failed.
  int Finish() {
    if (error_ == 0 && std::fflush(stdout) != 0) error_ = errno;
    return error_;
  }

 private:
  int error_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  StdoutSink out;
  std::string err;
  int code = RunFind(args, out, err);
  std::fwrite(err.data(), 1, err.size(), stderr);
  // A list that cannot be written is a failure, not a silent success.
  if (int error = out.Finish(); error != 0) {
    std::fprintf(stderr, "%s: write error: %s\n", kFindProgram, std::strerror(error));
    return kFindNothing;
  }
  return code;
}
