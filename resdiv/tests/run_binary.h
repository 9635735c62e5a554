// Runs a built program as a user would: real stdin, stdout and files, in a
// fresh temporary directory of its own (every run writes rcon.txt where it
// stands).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace e2e {

namespace fs = std::filesystem;

// The typical answers, and the sha256 of their complete report.
inline constexpr char kTypical[] = "10\n5\n0.02\n35\n0.125\n1000\n100\n";
inline constexpr char kTypicalReportSha256[] = "9c17f1caf5d3299b49088ff0494e7ef986a06816b70e93ce818536e5456a1bbb";

using testdir::ReadFile;
using testdir::TempDir;
using testdir::WriteFile;

enum class Stdout { pipe, file, closed, devFull, pipeWithoutReader };
enum class Stdin { pipe, closed };

struct Run {
  std::vector<std::string> command = {RESDIV_BINARY};
  std::string input;
  Stdin stdinMode = Stdin::pipe;
  Stdout stdoutMode = Stdout::pipe;
  long fileSizeLimit = 0;  // bytes; 0: none
  long addressSpaceLimit = 0;  // bytes; 0: none
  long processLimit = 0;       // processes of the user; 0: none
};

struct Outcome {
  int exitCode = -1;     // -1: did not exit normally
  int signal = 0;
  std::string console;   // stdout, whatever the mode (a file is read back)
  bool reportExists = false;
  std::string report;
};

// Child side: set up descriptors and limits, then exec.  Only async-signal-safe calls.
[[noreturn]] inline void ExecChild(const Run& run, const fs::path& dir, int stdinFd, int stdoutFd,
                                   char* const* argv) {
  if (chdir(dir.c_str()) != 0) _exit(126);
  if (run.stdinMode == Stdin::closed) {
    close(STDIN_FILENO);
  } else {
    dup2(stdinFd, STDIN_FILENO);
  }
  if (run.stdoutMode == Stdout::closed) {
    close(STDOUT_FILENO);
  } else {
    dup2(stdoutFd, STDOUT_FILENO);
  }
  if (stdinFd > STDERR_FILENO) close(stdinFd);
  if (stdoutFd > STDERR_FILENO) close(stdoutFd);
  if (run.fileSizeLimit > 0) {
    rlimit limit{static_cast<rlim_t>(run.fileSizeLimit), static_cast<rlim_t>(run.fileSizeLimit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (run.addressSpaceLimit > 0) {
    rlimit limit{static_cast<rlim_t>(run.addressSpaceLimit), static_cast<rlim_t>(run.addressSpaceLimit)};
    setrlimit(RLIMIT_AS, &limit);
  }
  if (run.processLimit > 0) {
    rlimit limit{static_cast<rlim_t>(run.processLimit), static_cast<rlim_t>(run.processLimit)};
    setrlimit(RLIMIT_NPROC, &limit);
  }
  signal(SIGPIPE, SIG_DFL);
  execv(argv[0], argv);
  _exit(127);
}

// Runs the command in dir, feeding run.input on stdin.
inline Outcome RunIn(const fs::path& dir, const Run& run) {
  std::vector<std::string> words = testdir::LaunchedWords(run.command);
  std::vector<char*> argv = testdir::ExecArgv(words);

  // The answers wait in a pipe whose writer is gone, as from `printf ... | resdiv`.
  int inputFds[2];
  if (pipe(inputFds) != 0 || run.input.size() > 65536) std::abort();
  if (write(inputFds[1], run.input.data(), run.input.size()) !=
      static_cast<ssize_t>(run.input.size()))
    std::abort();
  close(inputFds[1]);
  const int stdinFd = inputFds[0];
  const fs::path consolePath = dir / ".stdout";
  int pipeFds[2] = {-1, -1};
  int stdoutFd = -1;
  switch (run.stdoutMode) {
    case Stdout::pipe:
    case Stdout::pipeWithoutReader:
      if (pipe(pipeFds) != 0) std::abort();
      stdoutFd = pipeFds[1];
      break;
    case Stdout::file:
      stdoutFd = open(consolePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      break;
    case Stdout::devFull:
      stdoutFd = open("/dev/full", O_WRONLY);
      break;
    case Stdout::closed:
      break;
  }
  if (run.stdoutMode == Stdout::pipeWithoutReader) close(pipeFds[0]);

  const pid_t child = fork();
  if (child == 0) {
    if (run.stdoutMode == Stdout::pipe) close(pipeFds[0]);
    ExecChild(run, dir, stdinFd, stdoutFd, argv.data());
  }
  close(stdinFd);
  if (stdoutFd >= 0) close(stdoutFd);

  Outcome outcome;
  if (run.stdoutMode == Stdout::pipe) {
    char chunk[65536];
    ssize_t got;
    while ((got = read(pipeFds[0], chunk, sizeof chunk)) > 0) outcome.console.append(chunk, got);
    close(pipeFds[0]);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  if (run.stdoutMode == Stdout::file) outcome.console = ReadFile(consolePath);
  const fs::path report = dir / "rcon.txt";
  outcome.reportExists = fs::is_regular_file(report);
  if (outcome.reportExists) outcome.report = ReadFile(report);
  return outcome;
}

// The run-time error line's location digits are the build's own.
inline std::string MaskLocations(const std::string& console) {
  static const std::regex location("(Runtime error [ 0-9]{3} at )[0-9A-F]{8}\r\n");
  return std::regex_replace(console, location, "$1XXXXXXXX\r\n");
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start) + "<no CR LF>");
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

inline std::string Sha256(const fs::path& path) {
  const std::string command = "sha256sum '" + path.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  char digest[65] = {};
  if (pipe == nullptr || fread(digest, 1, 64, pipe) != 64) digest[0] = '\0';
  if (pipe != nullptr) pclose(pipe);
  return digest;
}

}  // namespace e2e
