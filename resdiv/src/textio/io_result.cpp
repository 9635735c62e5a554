/*
 * Hands over the pending failure number once; an immediate second call yields 0.
 */
#include "textio/io_result.h"

int32_t TakeIoResult() {
  const int32_t pending = runState.ioResult;
  runState.ioResult = 0;
  return pending;
}
