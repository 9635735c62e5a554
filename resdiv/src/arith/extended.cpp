#include "arith/extended.h"

#if defined(RESDIV_NATIVE_EXTENDED)

namespace {
// Precision control 64-bit, round to nearest, exceptions masked: denormal,
// underflow, precision (bits 1, 4, 5); unmasked: invalid, zero divide, overflow.
constexpr uint16_t kTrappingControlWord = 0x1332;
constexpr uint16_t kMaskedControlWord = 0x133F;
constexpr uint16_t kSseMaskAll = 0x1F80;  // MXCSR default: all masked, nearest
constexpr uint16_t kInvalidMask = 0x0001;  // set in the masked word, clear in the trapping one

void LoadControlWord(uint16_t cw) {
  asm volatile("fninit\n\tfldcw %0" : : "m"(cw));
  uint32_t mxcsr = kSseMaskAll;
  asm volatile("ldmxcsr %0" : : "m"(mxcsr));
}
}  // namespace

void LoadTrappingFloatEnvironment() { LoadControlWord(kTrappingControlWord); }
void LoadMaskedFloatEnvironment() { LoadControlWord(kMaskedControlWord); }

// The process starts with every exception masked, as the masked word does.
FloatMode CurrentFloatMode() {
  uint16_t cw;
  asm volatile("fnstcw %0" : "=m"(cw));
  return (cw & kInvalidMask) != 0 ? FloatMode::kMasked : FloatMode::kTrapping;
}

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
FloatMode CurrentFloatMode() { return SoftFloatTrapping() ? FloatMode::kTrapping : FloatMode::kMasked; }

#endif

namespace {

void LoadFloatMode(FloatMode mode) {
  if (mode == FloatMode::kMasked)
    LoadMaskedFloatEnvironment();
  else
    LoadTrappingFloatEnvironment();
}

}  // namespace

FloatModeScope::FloatModeScope(FloatMode mode) : before_(CurrentFloatMode()) { LoadFloatMode(mode); }
FloatModeScope::~FloatModeScope() { LoadFloatMode(before_); }
