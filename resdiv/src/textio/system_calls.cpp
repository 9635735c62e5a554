#include "textio/system_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

int PlatformOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int PlatformFstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int PlatformFlock(int fd, int operation) { return ::flock(fd, operation); }
int PlatformFtruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
ssize_t PlatformRead(int fd, void* bytes, size_t count) { return ::read(fd, bytes, count); }
// The system call itself: write(2)'s wrapper is a cancellation point, and in
// a process with threads it marks and unmarks each call as one, measurably
// often at a call per 128 bytes.  Nothing here is ever cancelled.
ssize_t PlatformWrite(int fd, const void* bytes, size_t count) { return ::syscall(SYS_write, fd, bytes, count); }
int PlatformClose(int fd) { return ::close(fd); }
int PlatformFcntl(int fd, int command) { return ::fcntl(fd, command); }

constexpr SystemCalls kPlatformCalls = {
    {"open", PlatformOpen, PlatformOpen},
    {"fstat", PlatformFstat, PlatformFstat},
    {"flock", PlatformFlock, PlatformFlock},
    {"ftruncate", PlatformFtruncate, PlatformFtruncate},
    {"read", PlatformRead, PlatformRead},
    {"write", PlatformWrite, PlatformWrite},
    {"close", PlatformClose, PlatformClose},
    {"fcntl", PlatformFcntl, PlatformFcntl},
};

}  // namespace

SystemCalls systemCalls = kPlatformCalls;

void ResetSystemCalls() { systemCalls = kPlatformCalls; }
