/*
 * Completes the operations that the inlined operators of the software 80-bit format hand over, and
 * keeps the state their conditions go to. The slow functions take their own return address and
 * pass any flags to Raise, which records them for the thread and, with trapping on, calls the
 * process-wide handler before the result is returned. Switching the mode clears the recorded
 * flags, so they must be taken before that.
 */
#include "arith/soft_float80.h"

#include <cstdlib>

namespace {

// The per-thread part mirrors the x87 control and status words; the handler
// is process-wide, as a signal handler would be.
thread_local bool trappingEnabled = false;
thread_local unsigned stickyFlags = 0;
SoftFloatTrapHandler trapHandler = nullptr;

void Raise(unsigned flags, const void* address) {
  // Recorded before the handler runs, so the flag stands even if the handler does not return.
  stickyFlags |= flags;
  if (!trappingEnabled || trapHandler == nullptr) return;
  for (unsigned flag : {kSoftFloatInvalid, kSoftFloatDivideByZero, kSoftFloatOverflow}) {
    if ((flags & flag) != 0) trapHandler(flag, address);
  }
}

// The general paths are called from the inlined operators, so their return
// address lies in the code that performed the operation.
SoftFloat80 Finish(soft_float80_detail::Flagged r, const void* address) {
  if (r.flags != 0) Raise(r.flags, address);
  return r.value;
}

}  // namespace

void SetSoftFloatTrapping(bool trapping) {
  trappingEnabled = trapping;
  stickyFlags = 0;
}

bool SoftFloatTrapping() { return trappingEnabled; }

void SetSoftFloatTrapHandler(SoftFloatTrapHandler handler) { trapHandler = handler; }

unsigned TakeSoftFloatFlags() {
  unsigned flags = stickyFlags;
  stickyFlags = 0;
  return flags;
}

namespace soft_float80_detail {

[[gnu::noinline]] SoftFloat80 AddSlow(SoftFloat80 a, SoftFloat80 b) {
  return Finish(AddCore(a, b, false), __builtin_return_address(0));
}

// Not AddSlow with -b: negating first would flip the sign of a NaN b that becomes the result.
[[gnu::noinline]] SoftFloat80 SubSlow(SoftFloat80 a, SoftFloat80 b) {
  return Finish(AddCore(a, b, true), __builtin_return_address(0));
}

[[gnu::noinline]] SoftFloat80 MulSlow(SoftFloat80 a, SoftFloat80 b) {
  return Finish(MulCore(a, b), __builtin_return_address(0));
}

[[gnu::noinline]] SoftFloat80 DivSlow(SoftFloat80 a, SoftFloat80 b) {
  return Finish(DivCore(a, b), __builtin_return_address(0));
}

[[gnu::noinline]] bool LessSlow(SoftFloat80 a, SoftFloat80 b) {
  unsigned flags = CompareFlags(a, b, true);
  if (flags != 0) Raise(flags, __builtin_return_address(0));
  return CompareCore(a, b) == Order::kLess;
}

// Not the negation of b < a, which would be true for unordered operands; here a NaN gives false.
[[gnu::noinline]] bool LessEqualSlow(SoftFloat80 a, SoftFloat80 b) {
  unsigned flags = CompareFlags(a, b, true);
  if (flags != 0) Raise(flags, __builtin_return_address(0));
  Order o = CompareCore(a, b);
  return o == Order::kLess || o == Order::kEqual;
}

[[gnu::noinline]] bool EqualSlow(SoftFloat80 a, SoftFloat80 b) {
  unsigned flags = CompareFlags(a, b, false);
  if (flags != 0) Raise(flags, __builtin_return_address(0));
  return CompareCore(a, b) == Order::kEqual;
}

[[gnu::noinline]] float StoreSingleSlow(SoftFloat80 x) {
  unsigned flags = 0;
  uint32_t bits = SingleBits(x, &flags);
  if (flags != 0) Raise(flags, __builtin_return_address(0));
  return std::bit_cast<float>(bits);
}

[[gnu::noinline, gnu::cold]] void SignalFlags(unsigned flags) { Raise(flags, __builtin_return_address(0)); }

// Not constexpr, so reaching it in constant evaluation is a compile error; at run time it aborts.
void InexactLiteral() { std::abort(); }

}  // namespace soft_float80_detail
