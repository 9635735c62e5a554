// What the C library of the page's build lacks, given as a Linux system has it.
//
// The module runs in one Web Worker without threads: to the program it is a
// machine with one processor, so every search takes its one-thread path.
#include <sched.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

extern "C" int sched_getaffinity(pid_t, size_t size, cpu_set_t* set) {
  if (size < sizeof(cpu_set_t)) {
    errno = EINVAL;
    return -1;
  }
  std::memset(set, 0, size);
  CPU_SET(0, set);
  return 0;
}

extern "C" int __sched_cpucount(size_t size, const cpu_set_t* set) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(set);
  int count = 0;
  for (size_t i = 0; i < size; ++i) count += __builtin_popcount(bytes[i]);
  return count;
}

// Its umask is a failing system call, which read as a mask of all bits made
// every written file mode 0, unreadable: the process's mask, 022 at start.
extern "C" mode_t umask(mode_t mask) {
  static mode_t current = 022;
  mode_t previous = current;
  current = mask & 0777;
  return previous;
}
