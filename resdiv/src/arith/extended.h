// The extended real format of every computation in resdiv.
//
// All arithmetic is done in the x87 80-bit extended format (64-bit
// significand, 15-bit exponent, round to nearest, ties to even).  Stored
// quantities are IEEE singles; the only way from Extended to float is
// StoreSingle, so every narrowing is a visible, named step.
//
//   StoreSingle(Extended(1) / 3)  -> 0.333333343f (the single nearest 1/3)
//   StoreSingle(1e39L)            -> overflow: run-time error 205 when traps are live
//
// Two backends with one behaviour, chosen at build time: the x87 long double
// on x86, and elsewhere SoftFloat80, the same format in software, bit for
// bit (arith/soft_float80.h).  -DRESDIV_SOFT_EXTENDED=ON forces the software
// backend on x86 too, so that both can be built and compared on one machine.
#pragma once

#include <cstdint>
#include <limits>

#if (defined(__i386__) || defined(__x86_64__)) && !defined(RESDIV_SOFT_EXTENDED)
#define RESDIV_NATIVE_EXTENDED 1  // for the extended module itself only
#endif

// Receives a trapped condition of the software backend: its FloatFlag and
// the code address of the operation.  On the x87 the traps arrive as SIGFPE
// instead, and the handler is never called.
using FloatTrapHandler = void (*)(unsigned flag, const void* address);

#if defined(RESDIV_NATIVE_EXTENDED)

#include <cassert>
#include <cmath>

using Extended = long double;

static_assert(std::numeric_limits<long double>::digits == 64,
              "resdiv needs long double to be the x87 80-bit extended format "
              "(64-bit significand); this compiler/target does not provide it");

// Rounds x to single precision as the x87 store does (round to nearest, ties
// to even) and waits for the store to complete, so that an overflow trap of
// the store is delivered here, before anything that follows can be observed.
inline float StoreSingle(Extended x) {
  float stored;
  asm volatile("fsts %0\n\tfwait" : "=m"(stored) : "t"(x));
  return stored;
}

// Inline, like everything the formatting calls per number: a long double
// passed to a function goes through the stack, and its reload stalls.

// Sign bit of x: set for negative numbers, negative zero and negative NaNs.
inline bool SignBit(Extended x) { return std::signbit(x); }
inline bool IsNaN(Extended x) { return std::isnan(x); }
inline bool IsInf(Extended x) { return std::isinf(x); }

// x rounded to an integer, to nearest, ties to even (fistp rounds as the
// control word says); requires |x| < 2^63.
inline int64_t RoundToInt64(Extended x) {
  int64_t rounded;
  asm("fistpll %0" : "=m"(rounded) : "t"(x) : "st");
  return rounded;
}

// Binary exponent b of a finite nonzero x: 2^b <= |x| < 2^(b+1), denormals
// included.  fxtract splits x into significand and exponent in registers:
// reading the bits of a stored long double would wait for the store.
inline int BinaryExponent(Extended x) {
  assert(std::isfinite(x) && x != 0);
  Extended significand, exponent;
  asm("fxtract" : "=t"(significand), "=u"(exponent) : "0"(x));
  return static_cast<int>(RoundToInt64(exponent));
}

inline void SetFloatTrapHandler(FloatTrapHandler) {}

#else

// The same contract in software: StoreSingle, SignBit, IsNaN, IsInf,
// BinaryExponent and RoundToInt64 of SoftFloat80 are those of soft_float80.h.
#include "arith/soft_float80.h"

using Extended = SoftFloat80;

void SetFloatTrapHandler(FloatTrapHandler handler);

#endif

// The floating-point environment.  Both modes round to nearest (ties to
// even) with a 64-bit significand; underflow, denormal operands and inexact
// results never trap.
//   trapping: invalid, division by zero and overflow trap at the operation
//             (on x87: control word 0x1332, delivered as SIGFPE at the next
//             waiting instruction; in software: a call of the trap handler);
//   masked:   they give the IEEE default result and raise a sticky flag.
enum FloatFlag : unsigned {
  kFloatInvalid = 0x01,
  kFloatDivideByZero = 0x04,
  kFloatOverflow = 0x08,
};
inline constexpr unsigned kFloatTrapFlags = kFloatInvalid | kFloatDivideByZero | kFloatOverflow;
#if !defined(RESDIV_NATIVE_EXTENDED)
static_assert(kFloatInvalid == kSoftFloatInvalid && kFloatDivideByZero == kSoftFloatDivideByZero &&
              kFloatOverflow == kSoftFloatOverflow);
#endif
// Each load clears the flags.  The run loads the trapping mode once, at its
// start; a part that needs the other one for a while takes a FloatModeScope.
void LoadTrappingFloatEnvironment();
void LoadMaskedFloatEnvironment();
// The flags of kFloatTrapFlags raised since the last call; clears them.
unsigned TakeFloatFlags();

enum class FloatMode : uint8_t { kMasked, kTrapping };
// The calling thread's mode (a thread starts masked on the software backend).
FloatMode CurrentFloatMode();

// One mode for a scope: loaded at its start, the mode before it loaded again
// at its end; both loads clear the flags, so no flag raised inside traps
// outside.
//   { FloatModeScope masked(FloatMode::kMasked);
//     StoreSingle(Extended(1e39L)); }      -> +infinity, kFloatOverflow raised, no trap
//   // traps live again here, as before the scope
class FloatModeScope {
 public:
  explicit FloatModeScope(FloatMode mode);
  ~FloatModeScope();
  FloatModeScope(const FloatModeScope&) = delete;
  FloatModeScope& operator=(const FloatModeScope&) = delete;

 private:
  FloatMode before_;
};
