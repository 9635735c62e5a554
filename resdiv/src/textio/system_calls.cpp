#include "textio/system_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

int PlatformOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int PlatformFstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int PlatformFlock(int fd, int operation) { return ::flock(fd, operation); }
int PlatformFtruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
ssize_t PlatformRead(int fd, void* bytes, size_t count) { return ::read(fd, bytes, count); }
ssize_t PlatformWrite(int fd, const void* bytes, size_t count) { return ::write(fd, bytes, count); }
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
