/*
 * Keeps one pending I/O result, which taking it resets to zero.
 */
#include "textio/io_result.h"

int32_t ioResult = 0;

int32_t TakeIoResult() {
  const int32_t pending = ioResult;
  ioResult = 0;
  return pending;
}
