#include "textio/extended.h"

#if defined(RESDIV_NATIVE_EXTENDED)

#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>

bool SignBit(Extended x) { return std::signbit(x); }
bool IsNaN(Extended x) { return std::isnan(x); }
bool IsInf(Extended x) { return std::isinf(x); }

// Read from the bits: the formatting asks for it on every number it writes.
int BinaryExponent(Extended x) {
  assert(std::isfinite(x) && x != 0);
  uint64_t significand;
  uint16_t signExponent;
  std::memcpy(&significand, &x, sizeof significand);
  std::memcpy(&signExponent, reinterpret_cast<const unsigned char*>(&x) + sizeof significand,
              sizeof signExponent);
  constexpr int kBias = 16383;
  const int biased = signExponent & 0x7FFF;
  // A denormal is significand * 2^(1 - kBias - 63), its top bit lower than 63.
  if (biased == 0) return 1 - kBias - std::countl_zero(significand);
  return biased - kBias;
}

// fistp rounds as the control word says: to nearest, ties to even, here.
int64_t RoundToInt64(Extended x) {
  int64_t rounded;
  asm("fistpll %0" : "=m"(rounded) : "t"(x) : "st");
  return rounded;
}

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
