// The x87 80-bit extended format in software, bit for bit what the x87 gives
// with precision control 64-bit and rounding to nearest, ties to even.
//
// A value is the x87 register image: a 64-bit significand with an explicit
// integer bit and a 16-bit sign-and-exponent word (bias 16383).  Only the
// encodings the format itself produces are valid operands: normals, zeros,
// denormals (exponent field 0), infinities and NaNs; unnormals, pseudo-
// denormals and pseudo-NaNs are not.
//
//   SoftFloat80(1) / SoftFloat80(3)       -> 0x3FFD AAAAAAAAAAAAAAAB
//   StoreSingle(SoftFloat80(1) / 3)       -> 0.333333343f
//   SoftFloat80(0) / SoftFloat80(0)       -> 0xFFFF C000000000000000 (real indefinite), invalid
//   RoundToInt64(SoftFloat80(2.5f))       -> 2
//
// The conditions invalid, division by zero and overflow are signalled as the
// x87 does in a masked or unmasked environment (SetSoftFloatTrapping): masked,
// they give the default result and raise a sticky per-thread flag; unmasked,
// they also call the registered trap handler, with the address of the code
// that performed the operation.  Underflow, denormal operands and inexact
// results are never signalled.  NaN operands propagate as on the x87: the
// larger significand wins (positive on a tie), quieted.
//
// The relational operators < <= > >= signal invalid on any NaN operand (the
// x87 fcomi that GCC emits for them), == and != only on a signaling NaN
// (fucomi).
#pragma once

#include <bit>
#include <cassert>
#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

// Flag bits, the x87 status word's: invalid, zero divide, overflow.
inline constexpr unsigned kSoftFloatInvalid = 0x01;
inline constexpr unsigned kSoftFloatDivideByZero = 0x04;
inline constexpr unsigned kSoftFloatOverflow = 0x08;

// Receives one unmasked condition: its flag and the code address of the
// operation that raised it.  The run's handler does not return; if a handler
// does, the operation completes with the masked result.
using SoftFloatTrapHandler = void (*)(unsigned flag, const void* address);

// Unmasked (true) or masked (false, the start state) for the calling thread;
// clears the thread's sticky flags.
void SetSoftFloatTrapping(bool trapping);
bool SoftFloatTrapping();
void SetSoftFloatTrapHandler(SoftFloatTrapHandler handler);
// The sticky flags raised on this thread since the last call; clears them.
unsigned TakeSoftFloatFlags();

struct SoftFloat80;

namespace soft_float80_detail {

__extension__ typedef unsigned __int128 U128;
__extension__ typedef __int128 S128;

inline constexpr int32_t kBias = 16383;
inline constexpr uint32_t kExponentMask = 0x7FFF;
inline constexpr uint32_t kMaxExponent = 0x7FFF;  // infinities and NaNs
inline constexpr uint16_t kSignMask = 0x8000;
inline constexpr uint64_t kIntegerBit = 0x8000000000000000;
inline constexpr uint64_t kQuietBit = 0x4000000000000000;
inline constexpr uint64_t kHalf = 0x8000000000000000;  // a rest of exactly half an ulp

struct Flagged;

// The general paths, out of line: special operands, denormal and overflowing
// results.  They signal their conditions themselves.
SoftFloat80 AddSlow(SoftFloat80 a, SoftFloat80 b);
SoftFloat80 SubSlow(SoftFloat80 a, SoftFloat80 b);
SoftFloat80 MulSlow(SoftFloat80 a, SoftFloat80 b);
SoftFloat80 DivSlow(SoftFloat80 a, SoftFloat80 b);
bool LessSlow(SoftFloat80 a, SoftFloat80 b);
bool LessEqualSlow(SoftFloat80 a, SoftFloat80 b);
bool EqualSlow(SoftFloat80 a, SoftFloat80 b);
float StoreSingleSlow(SoftFloat80 x);
// Signals flags raised by inline code; the address is the caller's.
void SignalFlags(unsigned flags);
// Reached only when a table literal has no exact 80-bit value.
[[noreturn]] void InexactLiteral();

}  // namespace soft_float80_detail

// In memory as the x87 stores it on a little-endian machine: the significand,
// then the sign and exponent.
struct SoftFloat80 {
  uint64_t significand = 0;
  uint16_t signExponent = 0;

  constexpr SoftFloat80() = default;

  // Any integer of up to 64 bits enters exactly.
  template <std::integral T>
  requires(sizeof(T) <= 8) constexpr SoftFloat80(T v) {
    if (v == 0) return;
    uint64_t magnitude = static_cast<uint64_t>(v);
    bool negative = false;
    if constexpr (std::is_signed_v<T>) {
      if (v < 0) {
        negative = true;
        magnitude = 0 - magnitude;
      }
    }
    int shift = std::countl_zero(magnitude);
    significand = magnitude << shift;
    signExponent = static_cast<uint16_t>((negative ? soft_float80_detail::kSignMask : 0) |
                                         (soft_float80_detail::kBias + 63 - shift));
  }

  // A single enters exactly; a signaling NaN is quieted and signals invalid.
  constexpr SoftFloat80(float f) {
    using namespace soft_float80_detail;
    uint32_t bits = std::bit_cast<uint32_t>(f);
    uint16_t sign = (bits >> 31) != 0 ? kSignMask : uint16_t{0};
    uint32_t exponent = (bits >> 23) & 0xFF;
    uint64_t fraction = bits & 0x7FFFFF;
    if (exponent - 1 < 254) [[likely]] {
      significand = kIntegerBit | fraction << 40;
      signExponent = static_cast<uint16_t>(sign | (exponent - 127 + kBias));
    } else if (exponent == 0) {
      signExponent = sign;
      if (fraction != 0) {  // denormal single: a normal extended
        int shift = std::countl_zero(fraction);
        significand = fraction << shift;
        signExponent = static_cast<uint16_t>(sign | (kBias - 149 + 63 - shift));
      }
    } else {
      significand = kIntegerBit | fraction << 40;
      signExponent = static_cast<uint16_t>(sign | kMaxExponent);
      if (fraction != 0 && (significand & kQuietBit) == 0) {
        significand |= kQuietBit;
        SignalFlags(kSoftFloatInvalid);
      }
    }
  }

  // Doubles would enter through an implicit narrowing; keep them out.
  SoftFloat80(double) = delete;

  // The value of a long double literal, for constant tables: exact for the
  // x87 format and for binary128 alike, and not a constant expression when
  // the literal has no exact 80-bit value.
  explicit constexpr SoftFloat80(long double v);

  static constexpr SoftFloat80 FromBits(uint16_t signExponent, uint64_t significand) {
    SoftFloat80 x;
    x.significand = significand;
    x.signExponent = signExponent;
    return x;
  }

  constexpr SoftFloat80 operator-() const {
    return FromBits(static_cast<uint16_t>(signExponent ^ soft_float80_detail::kSignMask), significand);
  }
  constexpr SoftFloat80 operator+() const { return *this; }

  friend constexpr SoftFloat80 operator+(SoftFloat80 a, SoftFloat80 b);
  friend constexpr SoftFloat80 operator-(SoftFloat80 a, SoftFloat80 b);
  friend constexpr SoftFloat80 operator*(SoftFloat80 a, SoftFloat80 b);
  friend constexpr SoftFloat80 operator/(SoftFloat80 a, SoftFloat80 b);
  friend constexpr bool operator==(SoftFloat80 a, SoftFloat80 b);
  friend constexpr bool operator!=(SoftFloat80 a, SoftFloat80 b) { return !(a == b); }
  friend constexpr bool operator<(SoftFloat80 a, SoftFloat80 b);
  friend constexpr bool operator<=(SoftFloat80 a, SoftFloat80 b);
  friend constexpr bool operator>(SoftFloat80 a, SoftFloat80 b) { return b < a; }
  friend constexpr bool operator>=(SoftFloat80 a, SoftFloat80 b) { return b <= a; }

  constexpr SoftFloat80& operator+=(SoftFloat80 b) { return *this = *this + b; }
  constexpr SoftFloat80& operator-=(SoftFloat80 b) { return *this = *this - b; }
  constexpr SoftFloat80& operator*=(SoftFloat80 b) { return *this = *this * b; }
  constexpr SoftFloat80& operator/=(SoftFloat80 b) { return *this = *this / b; }
};

namespace soft_float80_detail {

// A result with the conditions it raised, for the general paths.
struct Flagged {
  SoftFloat80 value;
  unsigned flags;
};

constexpr uint32_t ExponentOf(SoftFloat80 x) { return x.signExponent & kExponentMask; }
constexpr uint16_t SignOf(SoftFloat80 x) { return x.signExponent & kSignMask; }
constexpr bool IsNaNValue(SoftFloat80 x) {
  return ExponentOf(x) == kMaxExponent && (x.significand << 1) != 0;
}
constexpr bool IsSignalingValue(SoftFloat80 x) { return IsNaNValue(x) && (x.significand & kQuietBit) == 0; }
constexpr bool IsZeroValue(SoftFloat80 x) { return ExponentOf(x) == 0 && x.significand == 0; }

constexpr SoftFloat80 Infinity(uint16_t sign) {
  return SoftFloat80::FromBits(static_cast<uint16_t>(sign | kMaxExponent), kIntegerBit);
}
constexpr SoftFloat80 DefaultNaN() { return SoftFloat80::FromBits(0xFFFF, kIntegerBit | kQuietBit); }

// Rounds (sig + rest / 2^64) * 2^(exponent - kBias - 63) to the format;
// sig has its top bit set.  Tiny values are denormalized before rounding, so
// they are rounded once, at their own precision.
constexpr Flagged RoundPack(uint16_t sign, int32_t exponent, uint64_t sig, uint64_t rest) {
  if (exponent >= 1) {
    if (rest > kHalf || (rest == kHalf && (sig & 1) != 0)) {
      if (++sig == 0) {
        sig = kIntegerBit;
        ++exponent;
      }
    }
    if (exponent >= static_cast<int32_t>(kMaxExponent)) return {Infinity(sign), kSoftFloatOverflow};
    return {SoftFloat80::FromBits(static_cast<uint16_t>(sign | exponent), sig), 0};
  }
  // Shift sig:rest right by 1 - exponent, keeping a sticky bit for what falls out.
  int64_t shift = 1 - static_cast<int64_t>(exponent);
  uint64_t newSig = 0;
  uint64_t newRest = 0;
  bool lost = false;
  if (shift < 64) {
    newSig = sig >> shift;
    newRest = sig << (64 - shift) | rest >> shift;
    lost = (rest << (64 - shift)) != 0;
  } else if (shift == 64) {
    newRest = sig;
    lost = rest != 0;
  } else if (shift < 128) {
    newRest = sig >> (shift - 64);
    lost = rest != 0 || (sig << (128 - shift)) != 0;
  } else {
    lost = true;
  }
  if (lost) newRest |= 1;
  if (newRest > kHalf || (newRest == kHalf && (newSig & 1) != 0)) ++newSig;
  // A carry into the top bit is the smallest normal, exponent field 1.
  return {SoftFloat80::FromBits(static_cast<uint16_t>(sign | (newSig >> 63)), newSig), 0};
}

// Whether sig + rest / 2^64 rounds up to nearest, ties to even: rest plus
// just under half, one more when sig is odd, carries out exactly then.
constexpr uint64_t RoundsUp(uint64_t sig, uint64_t rest) {
  uint64_t sum = 0;
  return static_cast<uint64_t>(__builtin_add_overflow(rest, kHalf - 1 + (sig & 1), &sum));
}

// Rounds in the fast paths: true with the result in *out when the result is
// normal and finite; false sends the operation to its general path.
// roundUp is 0 or 1: data, not a branch, as it goes either way at random.
constexpr bool RoundNormalBy(uint16_t sign, int32_t exponent, uint64_t sig, uint64_t roundUp, SoftFloat80* out) {
  if (exponent < 1) return false;
  sig += roundUp;
  if (sig == 0) [[unlikely]] {
    sig = kIntegerBit;
    ++exponent;
  }
  if (exponent >= static_cast<int32_t>(kMaxExponent)) return false;
  *out = SoftFloat80::FromBits(static_cast<uint16_t>(sign | exponent), sig);
  return true;
}

// The same, rounding sig + rest / 2^64.
constexpr bool RoundNormal(uint16_t sign, int32_t exponent, uint64_t sig, uint64_t rest, SoftFloat80* out) {
  return RoundNormalBy(sign, exponent, sig, RoundsUp(sig, rest), out);
}

// The NaN result of an operation with at least one NaN operand.
constexpr Flagged PropagateNaN(SoftFloat80 a, SoftFloat80 b) {
  unsigned flags = IsSignalingValue(a) || IsSignalingValue(b) ? kSoftFloatInvalid : 0;
  SoftFloat80 r = a;
  if (IsNaNValue(a) && IsNaNValue(b)) {
    if (b.significand > a.significand || (b.significand == a.significand && SignOf(b) == 0)) r = b;
  } else if (IsNaNValue(b)) {
    r = b;
  }
  r.significand |= kQuietBit;
  return {r, flags};
}

// Exponent and significand with the top bit set, for a finite nonzero x;
// denormals get exponents below 1.
constexpr int32_t Normalize(SoftFloat80 x, uint64_t* sig) {
  int32_t exponent = static_cast<int32_t>(ExponentOf(x));
  if (exponent != 0) {
    *sig = x.significand;
    return exponent;
  }
  int shift = std::countl_zero(x.significand);
  *sig = x.significand << shift;
  return 1 - shift;
}

// |a| + |b| or |a| - |b| of finite nonzero operands, a's exponent field
// (denormals as 1) and significand in ea, siga, and likewise for b, with
// |a| >= |b|.  The result goes to hi:lo with the top bit set and its exponent
// is returned; an exact zero difference returns INT32_MIN.
//
// a sits at bits 125..62 of 128, so a shift of b by up to 62 is exact and a
// longer one keeps a sticky bit far below the rounding position.
constexpr int32_t AddMagnitudes(bool subtract, int32_t ea, uint64_t siga, int32_t eb, uint64_t sigb,
                                uint64_t* hi, uint64_t* lo) {
  U128 big = static_cast<U128>(siga) << 62;
  int32_t d = ea - eb;
  U128 small = 1;
  if (d < 126) {
    small = (static_cast<U128>(sigb) << 62) >> d;
    if (d > 62 && (sigb << (126 - d)) != 0) small |= 1;
  }
  U128 s = subtract ? big - small : big + small;  // usually a select
  uint64_t sHi = static_cast<uint64_t>(s >> 64);
  uint64_t sLo = static_cast<uint64_t>(s);
  int lz = sHi != 0 ? std::countl_zero(sHi) : (sLo != 0 ? 64 + std::countl_zero(sLo) : 128);
  if (lz == 128) return INT32_MIN;
  s <<= lz;
  *hi = static_cast<uint64_t>(s >> 64);
  *lo = static_cast<uint64_t>(s);
  return ea + 2 - lz;
}

// a + b, or a - b when subtract (b's sign flipped after NaN propagation).
constexpr Flagged AddCore(SoftFloat80 a, SoftFloat80 b, bool subtract) {
  if (IsNaNValue(a) || IsNaNValue(b)) return PropagateNaN(a, b);
  if (subtract) b = -b;
  uint32_t ea = ExponentOf(a);
  uint32_t eb = ExponentOf(b);
  if (ea == kMaxExponent || eb == kMaxExponent) {
    if (ea == kMaxExponent && eb == kMaxExponent && SignOf(a) != SignOf(b)) {
      return {DefaultNaN(), kSoftFloatInvalid};
    }
    return {ea == kMaxExponent ? a : b, 0};
  }
  if (IsZeroValue(a)) {
    // Round to nearest: the sum of zeros is -0 only when both are -0.
    if (IsZeroValue(b)) return {SoftFloat80::FromBits(SignOf(a) & SignOf(b), 0), 0};
    return {b, 0};
  }
  if (IsZeroValue(b)) return {a, 0};
  int32_t xa = ea != 0 ? static_cast<int32_t>(ea) : 1;
  int32_t xb = eb != 0 ? static_cast<int32_t>(eb) : 1;
  if (xa < xb || (xa == xb && a.significand < b.significand)) {
    std::swap(a, b);
    std::swap(xa, xb);
  }
  uint64_t hi = 0;
  uint64_t lo = 0;
  int32_t exponent = AddMagnitudes(SignOf(a) != SignOf(b), xa, a.significand, xb, b.significand, &hi, &lo);
  if (exponent == INT32_MIN) return {SoftFloat80(), 0};  // exact cancellation: +0
  return RoundPack(SignOf(a), exponent, hi, lo);
}

constexpr Flagged MulCore(SoftFloat80 a, SoftFloat80 b) {
  if (IsNaNValue(a) || IsNaNValue(b)) return PropagateNaN(a, b);
  uint16_t sign = SignOf(a) ^ SignOf(b);
  bool infA = ExponentOf(a) == kMaxExponent;
  bool infB = ExponentOf(b) == kMaxExponent;
  if (infA || infB) {
    if (IsZeroValue(a) || IsZeroValue(b)) return {DefaultNaN(), kSoftFloatInvalid};
    return {Infinity(sign), 0};
  }
  if (IsZeroValue(a) || IsZeroValue(b)) return {SoftFloat80::FromBits(sign, 0), 0};
  uint64_t siga = 0;
  uint64_t sigb = 0;
  int32_t exponent = Normalize(a, &siga) + Normalize(b, &sigb) - kBias + 1;
  U128 p = static_cast<U128>(siga) * sigb;
  uint64_t hi = static_cast<uint64_t>(p >> 64);
  uint64_t lo = static_cast<uint64_t>(p);
  if ((hi >> 63) == 0) {
    hi = hi << 1 | lo >> 63;
    lo <<= 1;
    --exponent;
  }
  return RoundPack(sign, exponent, hi, lo);
}

// The quotient of (hi:lo) / d with hi < d, and the remainder.
constexpr uint64_t Divide128(uint64_t hi, uint64_t lo, uint64_t d, uint64_t* remainder) {
#if defined(__x86_64__)
  if (!std::is_constant_evaluated()) {
    uint64_t q = 0;
    uint64_t r = 0;
    asm("divq %4" : "=a"(q), "=d"(r) : "a"(lo), "d"(hi), "rm"(d));
    *remainder = r;
    return q;
  }
#endif
  U128 n = static_cast<U128>(hi) << 64 | lo;
  *remainder = static_cast<uint64_t>(n % d);
  return static_cast<uint64_t>(n / d);
}

// siga / sigb of significands with their top bits set: the 64-bit quotient
// with its top bit set in *q and the remainder in *r.  Returns the exponent
// adjustment: 0 when siga >= sigb, -1 otherwise.
constexpr int32_t QuotientOfSignificands(uint64_t siga, uint64_t sigb, uint64_t* q, uint64_t* r) {
  uint64_t smaller = siga < sigb;  // then the dividend is siga * 2^64, else siga * 2^63
  *q = Divide128(siga >> (smaller ^ 1), siga << 63 & (smaller - 1), sigb, r);
  return -static_cast<int32_t>(smaller);
}

// siga / sigb of significands with their top bits set: a 64-bit quotient
// with its top bit set in *q, and the rest below it, exact enough to round
// at any position (zero, below, at or above half).  Returns the exponent
// adjustment: 0 when siga >= sigb, -1 otherwise.
constexpr int32_t DivideSignificands(uint64_t siga, uint64_t sigb, uint64_t* q, uint64_t* rest) {
  uint64_t r = 0;
  int32_t adjustment = QuotientOfSignificands(siga, sigb, q, &r);
  uint64_t other = sigb - r;  // 2r compared with sigb without overflow
  // kHalf | 1 above half, kHalf at half, 1 below, 0 for none.
  *rest = (static_cast<uint64_t>(r >= other) << 63) |
          (static_cast<uint64_t>(r != 0) & static_cast<uint64_t>(r != other));
  return adjustment;
}

// Whether quotient q with remainder r of a division by divisor rounds up to
// nearest, ties to even: 2r > divisor, or 2r == divisor with q odd.
constexpr uint64_t QuotientRoundsUp(uint64_t q, uint64_t r, uint64_t divisor) {
  return static_cast<uint64_t>(r + (q & 1) > divisor - r);
}

constexpr Flagged DivCore(SoftFloat80 a, SoftFloat80 b) {
  if (IsNaNValue(a) || IsNaNValue(b)) return PropagateNaN(a, b);
  uint16_t sign = SignOf(a) ^ SignOf(b);
  bool infA = ExponentOf(a) == kMaxExponent;
  bool infB = ExponentOf(b) == kMaxExponent;
  if (infA) return infB ? Flagged{DefaultNaN(), kSoftFloatInvalid} : Flagged{Infinity(sign), 0};
  if (infB) return {SoftFloat80::FromBits(sign, 0), 0};
  if (IsZeroValue(b)) {
    if (IsZeroValue(a)) return {DefaultNaN(), kSoftFloatInvalid};
    return {Infinity(sign), kSoftFloatDivideByZero};
  }
  if (IsZeroValue(a)) return {SoftFloat80::FromBits(sign, 0), 0};
  uint64_t siga = 0;
  uint64_t sigb = 0;
  int32_t exponent = Normalize(a, &siga) - Normalize(b, &sigb) + kBias;
  uint64_t q = 0;
  uint64_t rest = 0;
  exponent += DivideSignificands(siga, sigb, &q, &rest);
  return RoundPack(sign, exponent, q, rest);
}

// A key that orders non-NaN values as numbers; both zeros map to 0.
constexpr S128 OrderKey(SoftFloat80 x) {
  S128 magnitude = static_cast<S128>(static_cast<U128>(ExponentOf(x)) << 64 | x.significand);
  return SignOf(x) != 0 ? -magnitude : magnitude;
}

enum class Order { kLess, kEqual, kGreater, kUnordered };

constexpr Order CompareCore(SoftFloat80 a, SoftFloat80 b) {
  if (IsNaNValue(a) || IsNaNValue(b)) return Order::kUnordered;
  S128 ka = OrderKey(a);
  S128 kb = OrderKey(b);
  return ka < kb ? Order::kLess : ka == kb ? Order::kEqual : Order::kGreater;
}

// The conditions of a comparison: any NaN for the ordered relations,
// a signaling NaN for equality.
constexpr unsigned CompareFlags(SoftFloat80 a, SoftFloat80 b, bool ordered) {
  if (ordered) return IsNaNValue(a) || IsNaNValue(b) ? kSoftFloatInvalid : 0;
  return IsSignalingValue(a) || IsSignalingValue(b) ? kSoftFloatInvalid : 0;
}

// Rounds to single as the x87 store: nearest, ties to even, overflow to
// infinity, tiny values to single denormals or zero, NaNs quieted with their
// top fraction bits.
constexpr uint32_t SingleBits(SoftFloat80 x, unsigned* flags) {
  uint32_t sign = SignOf(x) != 0 ? 0x80000000u : 0;
  uint32_t e = ExponentOf(x);
  if (e == kMaxExponent) {
    if ((x.significand << 1) == 0) return sign | 0x7F800000u;
    if ((x.significand & kQuietBit) == 0) *flags |= kSoftFloatInvalid;
    return sign | 0x7FC00000u | static_cast<uint32_t>((x.significand >> 40) & 0x7FFFFF);
  }
  if (IsZeroValue(x)) return sign;
  uint64_t sig = 0;
  int32_t exponent = Normalize(x, &sig) - kBias;
  if (exponent > 127) {
    *flags |= kSoftFloatOverflow;
    return sign | 0x7F800000u;
  }
  // Bits dropped below the single's last place: 40 for normals, more for denormals.
  int32_t drop = exponent >= -126 ? 40 : 40 + (-126 - exponent);
  uint64_t keep = 0;
  uint64_t rest = 0;
  if (drop < 64) {
    keep = sig >> drop;
    rest = sig << (64 - drop);
  } else if (drop == 64) {
    rest = sig;
  } else {
    rest = 1;
  }
  if (rest > kHalf || (rest == kHalf && (keep & 1) != 0)) ++keep;
  uint32_t bits = 0;
  if (exponent >= -126) {
    // A carry out of the 24 bits moves into the exponent field by itself.
    bits = (static_cast<uint32_t>(exponent + 127) << 23) + static_cast<uint32_t>(keep - 0x800000);
  } else {
    bits = static_cast<uint32_t>(keep);  // a carry to 2^23 is the smallest normal
  }
  if (bits >= 0x7F800000u) *flags |= kSoftFloatOverflow;
  return sign | bits;
}

// fistp: to nearest, ties to even; NaNs, infinities and values outside the
// 64-bit range give the integer indefinite and invalid.
constexpr int64_t RoundToInt64Core(SoftFloat80 x, unsigned* flags) {
  constexpr uint64_t kIndefinite = 0x8000000000000000;
  uint32_t e = ExponentOf(x);
  if (e == kMaxExponent) {
    *flags |= kSoftFloatInvalid;
    return static_cast<int64_t>(kIndefinite);
  }
  int32_t exponent = static_cast<int32_t>(e) - kBias;
  bool negative = SignOf(x) != 0;
  uint64_t magnitude = 0;
  if (exponent >= 63) {
    if (!(negative && exponent == 63 && x.significand == kIntegerBit)) {
      *flags |= kSoftFloatInvalid;
    }
    return static_cast<int64_t>(kIndefinite);
  }
  if (exponent >= -1) {
    int shift = 63 - exponent;  // 1 to 64
    uint64_t rest = shift < 64 ? x.significand << (64 - shift) : x.significand;
    magnitude = shift < 64 ? x.significand >> shift : 0;
    if (rest > kHalf || (rest == kHalf && (magnitude & 1) != 0)) ++magnitude;
  }
  if (magnitude > (negative ? kIndefinite : kIndefinite - 1)) {
    *flags |= kSoftFloatInvalid;
    return static_cast<int64_t>(kIndefinite);
  }
  return negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

// In constant evaluation a raised condition is not a constant expression.
constexpr SoftFloat80 ConstantResult(Flagged r) {
  if (r.flags != 0) SignalFlags(r.flags);
  return r.value;
}

// Unbiased exponent steps 2^8192, 2^4096, ..., 2^1 for the literal decoding.
constexpr long double PowerOfTwo(int k) {
  long double p = 2;
  for (int i = 1; i < k; i <<= 1) p *= p;
  return p;
}

}  // namespace soft_float80_detail

constexpr SoftFloat80::SoftFloat80(long double v) {
  using namespace soft_float80_detail;
  uint16_t sign = __builtin_copysignl(1.0L, v) < 0 ? kSignMask : 0;
  signExponent = sign;
  if (v != v) {
    significand = kIntegerBit | kQuietBit;
    signExponent = static_cast<uint16_t>(sign | kMaxExponent);
    return;
  }
  if (__builtin_isinf(v)) {
    *this = Infinity(sign);
    return;
  }
  long double m = sign != 0 ? -v : v;
  if (m == 0) return;
  // Scale m into [2^63, 2^64) by exact powers of two: m = scaled * 2^(e - 63).
  constexpr long double kTwo63 = 0x1p63L;
  constexpr long double kTwo64 = 0x1p64L;
  int32_t e = 63;
  for (int k = 8192; k >= 1; k >>= 1) {
    long double p = PowerOfTwo(k);
    while (m / p >= kTwo63) {
      m /= p;
      e += k;
    }
    while (m * p < kTwo64) {
      m *= p;
      e -= k;
    }
  }
  uint64_t sig = static_cast<uint64_t>(m);
  if (static_cast<long double>(sig) != m) InexactLiteral();
  int32_t biased = e + kBias;
  if (biased >= static_cast<int32_t>(kMaxExponent)) InexactLiteral();
  if (biased < 1) {
    int32_t shift = 1 - biased;
    if (shift >= 64 || (sig << (64 - shift)) != 0) InexactLiteral();
    sig >>= shift;
    biased = 0;
  }
  significand = sig;
  signExponent = static_cast<uint16_t>(sign | biased);
}

// The fast paths take normal operands with a normal, finite result; all
// else goes to the general paths.

[[gnu::always_inline]] constexpr SoftFloat80 operator+(SoftFloat80 a, SoftFloat80 b) {
  using namespace soft_float80_detail;
  if (std::is_constant_evaluated()) return ConstantResult(AddCore(a, b, false));
  uint32_t ea = ExponentOf(a);
  uint32_t eb = ExponentOf(b);
  if (ea - 1 < kMaxExponent - 1 && eb - 1 < kMaxExponent - 1) [[likely]] {
    // Larger magnitude first, by masks: the compiler would make a branch of a
    // conditional, and the order is random.
    bool swap = (ea < eb) | ((ea == eb) & (a.significand < b.significand));
    uint64_t siga = swap ? b.significand : a.significand;
    uint64_t sigb = swap ? a.significand : b.significand;
    uint32_t exponentA = swap ? eb : ea;
    uint16_t sign = (swap ? b.signExponent : a.signExponent) & kSignMask;
    int32_t exponent = static_cast<int32_t>(exponentA);
    uint32_t d = swap ? eb - ea : ea - eb;
    uint64_t hi = 0;
    uint64_t lo = 0;
    if (d < 64) {
      // b split at a's last place: bhi:blo holds all of it.
      uint64_t bhi = sigb >> d;
      uint64_t blo = sigb << 1 << (63 - d);
      if (SignOf(a) == SignOf(b)) {
        uint64_t sum = siga + bhi;
        uint64_t carry = sum < siga;
        // On a carry the bit shifted out of blo is kept as a sticky bit.
        uint64_t carryMask = 0 - carry;
        hi = sum >> carry | carry << 63;
        lo = (blo & ~carryMask) | ((sum << 63 | blo >> 1 | (blo & 1)) & carryMask);
        exponent += static_cast<int32_t>(carry);
      } else {
        uint64_t diff = siga - bhi - static_cast<uint64_t>(blo != 0);
        if (diff == 0) return AddSlow(a, b);  // exact cancellation, or less than 2^-64 of a remains
        lo = 0 - blo;
        int lz = std::countl_zero(diff);
        hi = diff << lz | lo >> 1 >> (63 - lz);
        lo <<= lz;
        exponent -= lz;
      }
    } else {
      exponent = AddMagnitudes(SignOf(a) != SignOf(b), exponent, siga, exponent - static_cast<int32_t>(d),
                               sigb, &hi, &lo);
    }
    SoftFloat80 r;
    if (RoundNormal(sign, exponent, hi, lo, &r)) return r;
  }
  return AddSlow(a, b);
}

[[gnu::always_inline]] constexpr SoftFloat80 operator-(SoftFloat80 a, SoftFloat80 b) {
  using namespace soft_float80_detail;
  if (std::is_constant_evaluated()) return ConstantResult(AddCore(a, b, true));
  uint32_t eb = ExponentOf(b);
  if (eb - 1 < kMaxExponent - 1) [[likely]]
    return a + -b;  // no NaN in b: a - b is a + (-b)
  return SubSlow(a, b);
}

[[gnu::always_inline]] constexpr SoftFloat80 operator*(SoftFloat80 a, SoftFloat80 b) {
  using namespace soft_float80_detail;
  if (std::is_constant_evaluated()) return ConstantResult(MulCore(a, b));
  uint32_t ea = ExponentOf(a);
  uint32_t eb = ExponentOf(b);
  if (ea - 1 < kMaxExponent - 1 && eb - 1 < kMaxExponent - 1) [[likely]] {
    U128 p = static_cast<U128>(a.significand) * b.significand;
    uint64_t hi = static_cast<uint64_t>(p >> 64);
    uint64_t lo = static_cast<uint64_t>(p);
    uint64_t n = (hi >> 63) ^ 1;  // 1 when the product is below 2^127
    hi = hi << n | (lo >> 63 & n);
    lo <<= n;
    int32_t exponent = static_cast<int32_t>(ea + eb) - kBias + 1 - static_cast<int32_t>(n);
    SoftFloat80 r;
    if (RoundNormal(SignOf(a) ^ SignOf(b), exponent, hi, lo, &r)) return r;
  }
  return MulSlow(a, b);
}

[[gnu::always_inline]] constexpr SoftFloat80 operator/(SoftFloat80 a, SoftFloat80 b) {
  using namespace soft_float80_detail;
  if (std::is_constant_evaluated()) return ConstantResult(DivCore(a, b));
  uint32_t ea = ExponentOf(a);
  uint32_t eb = ExponentOf(b);
  if (ea - 1 < kMaxExponent - 1 && eb - 1 < kMaxExponent - 1) [[likely]] {
    uint64_t q = 0;
    uint64_t remainder = 0;
    int32_t exponent = static_cast<int32_t>(ea) - static_cast<int32_t>(eb) + kBias +
                       QuotientOfSignificands(a.significand, b.significand, &q, &remainder);
    SoftFloat80 r;
    if (RoundNormalBy(SignOf(a) ^ SignOf(b), exponent, q, QuotientRoundsUp(q, remainder, b.significand), &r))
      return r;
  }
  return DivSlow(a, b);
}

constexpr bool operator==(SoftFloat80 a, SoftFloat80 b) {
  using namespace soft_float80_detail;
  if (ExponentOf(a) != kMaxExponent && ExponentOf(b) != kMaxExponent) [[likely]] {
    return OrderKey(a) == OrderKey(b);
  }
  if (std::is_constant_evaluated()) {
    if (CompareFlags(a, b, false) != 0) SignalFlags(kSoftFloatInvalid);
    return CompareCore(a, b) == Order::kEqual;
  }
  return EqualSlow(a, b);
}

constexpr bool operator<(SoftFloat80 a, SoftFloat80 b) {
  using namespace soft_float80_detail;
  if (ExponentOf(a) != kMaxExponent && ExponentOf(b) != kMaxExponent) [[likely]] {
    return OrderKey(a) < OrderKey(b);
  }
  if (std::is_constant_evaluated()) {
    if (CompareFlags(a, b, true) != 0) SignalFlags(kSoftFloatInvalid);
    return CompareCore(a, b) == Order::kLess;
  }
  return LessSlow(a, b);
}

constexpr bool operator<=(SoftFloat80 a, SoftFloat80 b) {
  using namespace soft_float80_detail;
  if (ExponentOf(a) != kMaxExponent && ExponentOf(b) != kMaxExponent) [[likely]] {
    return OrderKey(a) <= OrderKey(b);
  }
  if (std::is_constant_evaluated()) {
    if (CompareFlags(a, b, true) != 0) SignalFlags(kSoftFloatInvalid);
    Order o = CompareCore(a, b);
    return o == Order::kLess || o == Order::kEqual;
  }
  return LessEqualSlow(a, b);
}

// Sign bit: set for negative numbers, -0 and negative NaNs.
constexpr bool SignBit(SoftFloat80 x) { return soft_float80_detail::SignOf(x) != 0; }
constexpr bool IsNaN(SoftFloat80 x) { return soft_float80_detail::IsNaNValue(x); }
constexpr bool IsInf(SoftFloat80 x) {
  return soft_float80_detail::ExponentOf(x) == soft_float80_detail::kMaxExponent && (x.significand << 1) == 0;
}

// Binary exponent b of a finite nonzero x: 2^b <= |x| < 2^(b+1).
constexpr int BinaryExponent(SoftFloat80 x) {
  using namespace soft_float80_detail;
  assert(ExponentOf(x) != kMaxExponent && !IsZeroValue(x));
  uint64_t sig = 0;
  return Normalize(x, &sig) - kBias;
}

// x rounded to single precision, as the x87 fsts from the register.
constexpr float StoreSingle(SoftFloat80 x) {
  using namespace soft_float80_detail;
  if (std::is_constant_evaluated()) {
    unsigned flags = 0;
    uint32_t bits = SingleBits(x, &flags);
    if (flags != 0) SignalFlags(flags);
    return std::bit_cast<float>(bits);
  }
  uint32_t e = ExponentOf(x);
  // Single normal range: unbiased exponents -126 to 127.
  if (e - static_cast<uint32_t>(kBias - 126) <= 253u) [[likely]] {
    uint64_t keep = x.significand >> 40;
    keep += RoundsUp(keep, x.significand << 24);
    uint32_t bits = (static_cast<uint32_t>(static_cast<int32_t>(e) - kBias + 127) << 23) +
                    static_cast<uint32_t>(keep - 0x800000);
    if (bits < 0x7F800000u) {
      return std::bit_cast<float>(bits | (SignOf(x) != 0 ? 0x80000000u : 0u));
    }
  }
  return StoreSingleSlow(x);
}

// x rounded to an integer, to nearest, ties to even; outside the 64-bit
// range the integer indefinite INT64_MIN and invalid, as the x87 fistp.
constexpr int64_t RoundToInt64(SoftFloat80 x) {
  using namespace soft_float80_detail;
  unsigned flags = 0;
  int64_t r = RoundToInt64Core(x, &flags);
  if (flags != 0) [[unlikely]]
    SignalFlags(flags);
  return r;
}

// The limits of the x87 long double, so that code written against
// std::numeric_limits<Extended> means the same with either backend.
template <>
class std::numeric_limits<SoftFloat80> {
 public:
  static constexpr bool is_specialized = true;
  static constexpr SoftFloat80 min() noexcept { return SoftFloat80::FromBits(0x0001, 0x8000000000000000); }
  static constexpr SoftFloat80 max() noexcept { return SoftFloat80::FromBits(0x7FFE, 0xFFFFFFFFFFFFFFFF); }
  static constexpr SoftFloat80 lowest() noexcept { return SoftFloat80::FromBits(0xFFFE, 0xFFFFFFFFFFFFFFFF); }
  static constexpr int digits = 64;
  static constexpr int digits10 = 18;
  static constexpr int max_digits10 = 21;
  static constexpr bool is_signed = true;
  static constexpr bool is_integer = false;
  static constexpr bool is_exact = false;
  static constexpr int radix = 2;
  static constexpr SoftFloat80 epsilon() noexcept {
    return SoftFloat80::FromBits(0x3FC0, 0x8000000000000000);
  }
  static constexpr SoftFloat80 round_error() noexcept {
    return SoftFloat80::FromBits(0x3FFE, 0x8000000000000000);
  }
  static constexpr int min_exponent = -16381;
  static constexpr int min_exponent10 = -4931;
  static constexpr int max_exponent = 16384;
  static constexpr int max_exponent10 = 4932;
  static constexpr bool has_infinity = true;
  static constexpr bool has_quiet_NaN = true;
  static constexpr bool has_signaling_NaN = true;
  static constexpr std::float_denorm_style has_denorm = std::denorm_present;
  static constexpr bool has_denorm_loss = false;
  static constexpr SoftFloat80 infinity() noexcept {
    return SoftFloat80::FromBits(0x7FFF, 0x8000000000000000);
  }
  static constexpr SoftFloat80 quiet_NaN() noexcept {
    return SoftFloat80::FromBits(0x7FFF, 0xC000000000000000);
  }
  static constexpr SoftFloat80 signaling_NaN() noexcept {
    return SoftFloat80::FromBits(0x7FFF, 0xA000000000000000);
  }
  static constexpr SoftFloat80 denorm_min() noexcept { return SoftFloat80::FromBits(0x0000, 1); }
  static constexpr bool is_iec559 = true;
  static constexpr bool is_bounded = true;
  static constexpr bool is_modulo = false;
  static constexpr bool traps = false;
  static constexpr bool tinyness_before = false;
  static constexpr std::float_round_style round_style = std::round_to_nearest;
};
