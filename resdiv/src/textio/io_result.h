// The pending I/O result: input and output operations store their failure
// number in runState.ioResult (textio/run_state.h; a later one replaces an
// earlier one); the run's end handling (process/run_errors.h) ends the run
// on it, TakeIoResult returns and clears it.  It depends on nothing above
// the channels, so that they can store into it.
#pragma once

#include <cstdint>

#include "textio/run_state.h"

// The I/O failure numbers stand here, beside the result that holds them; the
// run's other error numbers and exit codes are in process/error_numbers.h.
inline constexpr int32_t kErrFileNotOpen = 103;    // closing or flushing a closed file channel
inline constexpr int32_t kErrInputNotOpen = 104;   // standard input cannot be opened
inline constexpr int32_t kErrOutputNotOpen = 105;  // writing where no channel is open for output
inline constexpr int32_t kErrMalformedNumber = 106;

int32_t TakeIoResult();
