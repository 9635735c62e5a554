// Runs a built program as a user runs it, in a directory of its own: real
// standard input, output and error, in the modes a test asks for (closed,
// /dev/full, a pipe without reader, ...), under the limits it sets.
//   harness::TempDir dir;
//   harness::Outcome got = harness::RunIn(dir.path(), {.command = {RANK_BINARY, "--top", "3"}});
//   got.exitCode == 0, got.out is the list, got.err == ""
//   RunIn(dir.path(), {.command = {RESDIV_BINARY}, .input = "10\n5\n", .stdoutMode = Stdout::kDevFull})
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "temp_dir.h"

// Words put before every command, such as the emulator of a cross build;
// empty for a native one.
#ifndef RESDIV_LAUNCHER
#define RESDIV_LAUNCHER ""
#endif

namespace harness {

enum class Stdin {
  kPipe,    // as from `printf ... | program`: what fits in the pipe is there, its writer
            // gone, before the program starts; a longer input is written as it reads
  kFile,    // the file .stdin of the directory, which can seek
  kClosed,  // no descriptor 0 at all
};

enum class Stdout {
  kPipe,               // read as the program writes
  kFile,               // the file stdoutName of the directory, emptied first
  kAppend,             // that file appended to, as `>>` does: it may be the program's input
  kDevFull,            // every write fails with ENOSPC
  kClosed,             // no descriptor 1 at all
  kPipeWithoutReader,  // a write raises SIGPIPE
};

struct Run {
  std::vector<std::string> command = {};  // the program, by path, and its arguments
  std::string input = {};                 // standard input, whole
  Stdin stdinMode = Stdin::kPipe;
  Stdout stdoutMode = Stdout::kPipe;
  std::string stdoutName = ".stdout";  // kFile, kAppend: a name in the directory
  long fileSizeLimit = 0;              // bytes; 0: none
  long addressSpaceLimit = 0;          // bytes; 0: none
  long processLimit = 0;               // processes of the user; 0: none
  bool buildMachine = false;           // a program of the build machine (python3): no launcher
};

struct Outcome {
  int exitCode = -1;  // as a shell shows it: the exit status, or 128 + the signal
  int signal = 0;     // the signal that ended the run; 0: it exited
  std::string out;    // standard output, in the modes that keep it (pipe, file, append)
  std::string err;    // standard error, kept in a file outside the directory
  // rcon.txt in the directory after the run: the report resdiv writes and
  // resdiv-rank reads.
  bool reportExists = false;
  std::string report;
};

// RESDIV_LAUNCHER split at blanks: "qemu-arm -L /usr/arm" -> three words.
inline std::vector<std::string> LauncherWords() {
  std::vector<std::string> words;
  std::istringstream launcher(RESDIV_LAUNCHER);
  for (std::string word; launcher >> word;) words.push_back(word);
  return words;
}

// The launcher's words, then the command's, as execv takes them: built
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

namespace detail {

// Child side: fd becomes descriptor target and stays open across exec (every
// descriptor the parent opens for a run is close-on-exec).
inline void Become(int fd, int target) {
  if (fd == target) {
    fcntl(fd, F_SETFD, 0);
  } else {
    dup2(fd, target);
  }
}

inline void Limit(int resource, long bytes) {
  if (bytes <= 0) return;
  rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
  setrlimit(resource, &limit);
}

// Child side: descriptors and limits, then exec.  Only async-signal-safe calls.
[[noreturn]] inline void ExecChild(const Run& run, const fs::path& dir, int stdinFd, int stdoutFd, int stderrFd,
                                   char* const* argv) {
  if (chdir(dir.c_str()) != 0) _exit(126);
  Become(stderrFd, STDERR_FILENO);
  if (stdinFd < 0) {
    close(STDIN_FILENO);
  } else {
    Become(stdinFd, STDIN_FILENO);
  }
  if (stdoutFd < 0) {
    close(STDOUT_FILENO);
  } else {
    Become(stdoutFd, STDOUT_FILENO);
  }
  Limit(RLIMIT_FSIZE, run.fileSizeLimit);
  Limit(RLIMIT_AS, run.addressSpaceLimit);
  Limit(RLIMIT_NPROC, run.processLimit);
  signal(SIGPIPE, SIG_DFL);
  execv(argv[0], argv);
  _exit(127);
}

// A file of no name outside the directory: standard error kept apart from
// what the program itself leaves there.
inline int AnonymousFile() {
  std::string pattern = (fs::temp_directory_path() / "resdiv-stderr-XXXXXX").string();
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) std::abort();
  unlink(pattern.c_str());
  return fd;
}

inline std::string ReadAll(int fd) {
  std::string text;
  char chunk[65536];
  lseek(fd, 0, SEEK_SET);
  for (ssize_t got; (got = read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(got));
  return text;
}

}  // namespace detail

// Runs run.command in dir and waits for its end.
inline Outcome RunIn(const fs::path& dir, const Run& run) {
  std::vector<std::string> words = run.buildMachine ? run.command : LaunchedWords(run.command);
  std::vector<char*> argv = ExecArgv(words);

  int stdinFd = -1;     // the child's
  int inputWriter = -1;  // ours, while input is left to write
  size_t written = 0;
  switch (run.stdinMode) {
    case Stdin::kPipe: {
      int ends[2];
      if (pipe2(ends, O_CLOEXEC) != 0) std::abort();
      stdinFd = ends[0];
      inputWriter = ends[1];
      fcntl(inputWriter, F_SETFL, O_NONBLOCK);
      while (written < run.input.size()) {
        const ssize_t n = write(inputWriter, run.input.data() + written, run.input.size() - written);
        if (n <= 0) break;
        written += static_cast<size_t>(n);
      }
      if (written == run.input.size()) {
        close(inputWriter);
        inputWriter = -1;
      }
      break;
    }
    case Stdin::kFile:
      WriteFile(dir / ".stdin", run.input);
      stdinFd = open((dir / ".stdin").c_str(), O_RDONLY | O_CLOEXEC);
      break;
    case Stdin::kClosed:
      break;
  }

  const fs::path outPath = dir / run.stdoutName;
  int stdoutFd = -1;     // the child's
  int outputReader = -1;  // ours
  switch (run.stdoutMode) {
    case Stdout::kPipe:
    case Stdout::kPipeWithoutReader: {
      int ends[2];
      if (pipe2(ends, O_CLOEXEC) != 0) std::abort();
      stdoutFd = ends[1];
      outputReader = ends[0];
      if (run.stdoutMode == Stdout::kPipeWithoutReader) {
        close(outputReader);
        outputReader = -1;
      }
      break;
    }
    case Stdout::kFile:
      stdoutFd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      break;
    case Stdout::kAppend:
      stdoutFd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
      break;
    case Stdout::kDevFull:
      stdoutFd = open("/dev/full", O_WRONLY | O_CLOEXEC);
      break;
    case Stdout::kClosed:
      break;
  }
  const int stderrFd = detail::AnonymousFile();

  const pid_t child = fork();
  if (child < 0) std::abort();
  if (child == 0) detail::ExecChild(run, dir, stdinFd, stdoutFd, stderrFd, argv.data());
  if (stdinFd >= 0) close(stdinFd);
  if (stdoutFd >= 0) close(stdoutFd);

  // The rest of the input and the output together, so that neither side
  // waits on the other; a program that stops reading ends the input, and
  // its SIGPIPE, held back here, is taken before it could end the test.
  Outcome outcome;
  sigset_t pipeSignal;
  sigset_t before;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
  while (inputWriter >= 0 || outputReader >= 0) {
    pollfd fds[2];
    nfds_t count = 0;
    if (inputWriter >= 0) fds[count++] = {inputWriter, POLLOUT, 0};
    if (outputReader >= 0) fds[count++] = {outputReader, POLLIN, 0};
    if (poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      std::abort();
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == inputWriter) {
        const ssize_t n = write(inputWriter, run.input.data() + written, run.input.size() - written);
        if (n > 0) written += static_cast<size_t>(n);
        if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == run.input.size()) {
          close(inputWriter);
          inputWriter = -1;
        }
      } else {
        char chunk[65536];
        const ssize_t n = read(outputReader, chunk, sizeof chunk);
        if (n > 0) {
          outcome.out.append(chunk, static_cast<size_t>(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
          close(outputReader);
          outputReader = -1;
        }
      }
    }
  }
  sigset_t pending;
  sigpending(&pending);
  if (sigismember(&pending, SIGPIPE) == 1) {
    const timespec now{0, 0};
    sigtimedwait(&pipeSignal, nullptr, &now);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);

  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) {
    outcome.signal = WTERMSIG(status);
    outcome.exitCode = 128 + outcome.signal;
  }
  if (run.stdoutMode == Stdout::kFile || run.stdoutMode == Stdout::kAppend) outcome.out = ReadFile(outPath);
  outcome.err = detail::ReadAll(stderrFd);
  close(stderrFd);
  const fs::path report = dir / "rcon.txt";
  outcome.reportExists = fs::is_regular_file(report);
  if (outcome.reportExists) outcome.report = ReadFile(report);
  return outcome;
}

}  // namespace harness
