#include "textio/extended.h"

#include <cassert>
#include <cmath>

bool SignBit(Extended x) { return std::signbit(x); }
bool IsNaN(Extended x) { return std::isnan(x); }
bool IsInf(Extended x) { return std::isinf(x); }

int BinaryExponent(Extended x) {
  assert(std::isfinite(x) && x != 0);
  return std::ilogb(x);
}

int64_t RoundToInt64(Extended x) {
  // llrint follows the current rounding mode, which the run keeps at nearest.
  return std::llrint(x);
}
