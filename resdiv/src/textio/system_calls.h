// The system calls of the text channels, in one table: each entry has its
// name, the function in use (`current`) and the platform's own
// (`platform`).  The channels call nothing else, so a test that puts a
// stand-in into an entry makes that one call fail, come up short or be
// counted, and ResetSystemCalls puts every platform call back.
//
//   systemCalls.close.current = [](int) -> int { errno = EIO; return -1; };
//   CloseTextFile(report.channel);     -> ioResult == EIO (5)
//   ResetSystemCalls();                -> systemCalls.close.current == systemCalls.close.platform
//
// Same contracts as open(2), fstat(2), flock(2), ftruncate(2), read(2),
// write(2), close(2) and fcntl(2); fcntl serves F_GETFD only, the check that
// a console descriptor exists.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

template <typename Fn>
struct SystemCall {
  const char* name;
  Fn current;
  Fn platform;
};

struct SystemCalls {
  SystemCall<int (*)(const char* path, int flags, mode_t mode)> open;
  SystemCall<int (*)(int fd, struct stat* st)> fstat;
  SystemCall<int (*)(int fd, int operation)> flock;
  SystemCall<int (*)(int fd, off_t length)> ftruncate;
  SystemCall<ssize_t (*)(int fd, void* bytes, size_t count)> read;
  SystemCall<ssize_t (*)(int fd, const void* bytes, size_t count)> write;
  SystemCall<int (*)(int fd)> close;
  SystemCall<int (*)(int fd, int command)> fcntl;
};

extern SystemCalls systemCalls;

// Every entry's current call back to the platform's.
void ResetSystemCalls();
