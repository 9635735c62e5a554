#include "arith/extended.h"

#if defined(RESDIV_NATIVE_EXTENDED)

namespace {
// Precision control 64-bit, round to nearest, exceptions masked: denormal,
// underflow, precision (bits 1, 4, 5); unmasked: invalid, zero divide, overflow.
constexpr uint16_t kTrappingControlWord = 0x1332;
constexpr uint16_t kMaskedControlWord = 0x133F;
constexpr uint16_t kSseMaskAll = 0x1F80;  // MXCSR default: all masked, nearest

void LoadControlWord(uint16_t cw) {
  asm volatile("fninit\n\tfldcw %0" : : "m"(cw));
  uint32_t mxcsr = kSseMaskAll;
  asm volatile("ldmxcsr %0" : : "m"(mxcsr));
}
}  // namespace

void LoadTrappingFloatEnvironment() { LoadControlWord(kTrappingControlWord); }
void LoadMaskedFloatEnvironment() { LoadControlWord(kMaskedControlWord); }

unsigned TakeFloatFlags() {
  uint16_t sw;
  asm volatile("fnstsw %0\n\tfnclex" : "=m"(sw));
  return sw & kFloatTrapFlags;
}

#else

void SetFloatTrapHandler(FloatTrapHandler handler) { SetSoftFloatTrapHandler(handler); }
void LoadTrappingFloatEnvironment() { SetSoftFloatTrapping(true); }
void LoadMaskedFloatEnvironment() { SetSoftFloatTrapping(false); }
unsigned TakeFloatFlags() { return TakeSoftFloatFlags(); }

#endif
