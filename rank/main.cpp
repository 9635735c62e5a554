#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "output.h"
#include "rank_app.h"

namespace {

// Standard output as the list's sink; the first failed write is kept and the
// rest are dropped.
class StdoutSink : public TextSink {
 public:
  void Write(std::string_view text) override {
    if (failed_) return;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) Fail();
  }
  bool Finish() {
    if (!failed_ && std::fflush(stdout) != 0) Fail();
    return !failed_;
  }
  int error() const { return error_; }

 private:
  void Fail() {
    failed_ = true;
    error_ = errno;
  }
  bool failed_ = false;
  int error_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  StdoutSink out;
  std::string err;
  int code = RunRank(args, out, err);
  std::fwrite(err.data(), 1, err.size(), stderr);
  // A list that cannot be written is a failure, not a silent success.
  if (!out.Finish()) {
    std::fprintf(stderr, "resdiv-rank: write error: %s\n", std::strerror(out.error()));
    return 1;
  }
  return code;
}
