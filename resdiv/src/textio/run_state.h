// The run's process-wide state, in one record with one reset:
//
//   ioResult      pending I/O error number, 0 for none (textio/io_result.h)
//   exitCode      the code the process exits with (process/run_errors.h)
//   errorAddress  where a run-time error arose; not 0: its report line is due
//   openFiles     the file channels open now, so that an early end can still
//                 write out their buffers (textio/channel.h)
//
// StartRun begins every run with ResetRunState(); tests call it for a fresh
// run instead of saving and restoring fields by hand.  It sits on the lowest
// floor that stores into it, so that the channels and the run's end both can.
// It forgets the registered channels without closing them.
#pragma once

#include <cstdint>

struct TextChannel;

inline constexpr int kMaxOpenFiles = 8;  // the run has one report file; the spare slots serve tests

struct RunState {
  int32_t ioResult = 0;
  int32_t exitCode = 0;
  uint32_t errorAddress = 0;
  TextChannel* openFiles[kMaxOpenFiles] = {};
};

extern RunState runState;

void ResetRunState();
