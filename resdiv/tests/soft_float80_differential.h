// Differential check of SoftFloat80 against the x87 itself: the operand
// generator and the per-operation drivers shared by the quick test and the
// long run.  The x87 side is the instruction sequence GCC emits for the
// operation on long double, run in a masked environment with the status word
// read right after it.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <utility>

#include "arith/soft_float80.h"

namespace soft_float80_differential {

// Status word bits compared: invalid, zero divide, overflow.
inline constexpr unsigned kComparedFlags = 0x0D;

struct Bits80 {
  uint16_t signExponent;
  uint64_t significand;
};

inline SoftFloat80 Soft(Bits80 b) { return SoftFloat80::FromBits(b.signExponent, b.significand); }
inline Bits80 BitsOf(SoftFloat80 x) { return {x.signExponent, x.significand}; }
inline bool SameBits(Bits80 a, Bits80 b) {
  return a.signExponent == b.signExponent && a.significand == b.significand;
}

inline std::string Hex(Bits80 b) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%016llX", static_cast<unsigned>(b.signExponent),
                static_cast<unsigned long long>(b.significand));
  return text;
}

// Operands drawn to reach the hard cases: every exponent class (denormal,
// smallest and largest normals, infinities, NaNs of both kinds, zeros), and
// significands that are sparse, dense or runs of ones, so that sums,
// products and quotients land on and next to ties, carries and the
// thresholds of the format.
class OperandSource {
 public:
  explicit OperandSource(uint64_t seed) : rng_(seed) {}

  uint64_t Next() { return rng_(); }
  unsigned Below(unsigned n) { return static_cast<unsigned>(rng_() % n); }

  // A significand of 64 bits (top bit set) in one of several shapes.
  uint64_t Significand() {
    uint64_t r = Next();
    switch (Below(8)) {
      case 0:  // few bits: exact products, ties
        return 0x8000000000000000 | (r & Next() & Next() & Next());
      case 1:  // a short integer at the top: ties at the 64th bit of products
        return (r | 1) << (63 - Below(40)) | 0x8000000000000000;
      case 2:  // runs of ones: carries out of the rounding
        return ~(Next() & Next() & Next()) | 0x8000000000000000;
      case 3:  // powers of two and their neighbours
        return Below(2) != 0 ? 0x8000000000000000 + Below(3) : 0xFFFFFFFFFFFFFFFF - Below(3);
      case 4:  // halfway patterns at the single's rounding position
        return (r & 0xFFFFFF0000000000) | 0x8000008000000000 | (Below(2) != 0 ? 0 : Below(3));
      default: return r | 0x8000000000000000;
    }
  }

  // Any valid encoding; the exponent field is drawn near `center` when it is
  // not negative, else from every class.
  Bits80 Value(int center = -1) {
    uint16_t sign = Below(2) != 0 ? 0x8000 : 0;
    unsigned pick = Below(32);
    if (pick == 0) return {sign, 0};                                                   // zero
    if (pick == 1) return {static_cast<uint16_t>(sign | 0x7FFF), 0x8000000000000000};  // inf
    if (pick == 2) {  // NaN, quiet or signaling; few payloads, so that two NaNs often tie
      uint64_t s = Below(2) != 0 ? Next() : (Below(2) != 0 ? 0x4000000000000000 : 0) | Below(3);
      s |= 0x8000000000000000;
      if ((s << 1) == 0) s |= 1;
      return {static_cast<uint16_t>(sign | 0x7FFF), s};
    }
    if (pick == 3) {  // denormal
      uint64_t s = Significand() >> (1 + Below(63));
      return {sign, s == 0 ? 1 : s};
    }
    int e = 0;
    if (center >= 0 && pick < 24) {
      e = center + static_cast<int>(Below(9)) - 4;
    } else {
      switch (Below(6)) {
        case 0: e = 1 + static_cast<int>(Below(80)); break;             // smallest normals
        case 1: e = 0x7FFE - static_cast<int>(Below(80)); break;        // largest normals
        case 2: e = 16383 + static_cast<int>(Below(300)) - 150; break;  // single range edges
        default: e = 1 + static_cast<int>(Below(0x7FFE)); break;
      }
    }
    if (e < 1) e = 1;
    if (e > 0x7FFE) e = 0x7FFE;
    return {static_cast<uint16_t>(sign | e), Significand()};
  }

 private:
  std::mt19937_64 rng_;
};

// The x87 results, masked, with the status word's compared flags.
#if defined(__x86_64__) || defined(__i386__)
inline constexpr bool kHaveX87 = true;

inline long double LongDouble(Bits80 b) {
  long double x = 0;
  std::memcpy(&x, &b.significand, 8);
  std::memcpy(reinterpret_cast<char*>(&x) + 8, &b.signExponent, 2);
  return x;
}

inline Bits80 BitsOfLongDouble(long double x) {
  Bits80 b{};
  std::memcpy(&b.significand, &x, 8);
  std::memcpy(&b.signExponent, reinterpret_cast<const char*>(&x) + 8, 2);
  return b;
}

inline void LoadMaskedX87() {
  uint16_t cw = 0x033F;  // 64-bit precision, nearest, all masked
  asm volatile("fninit\n\tfldcw %0" : : "m"(cw));
}

enum class BinaryOp { kAdd, kSub, kMul, kDiv };

// a op b exactly as GCC emits it: fldt a; fldt b; f<op>p.
inline Bits80 X87Binary(BinaryOp op, Bits80 a, Bits80 b, unsigned* flags) {
  long double x = LongDouble(a);
  long double y = LongDouble(b);
  long double r = 0;
  uint16_t sw = 0;
  switch (op) {
    case BinaryOp::kAdd:
      asm volatile("fnclex\n\tfldt %2\n\tfldt %3\n\tfaddp %%st, %%st(1)\n\tfstpt %0\n\tfnstsw %1"
                   : "=m"(r), "=m"(sw)
                   : "m"(x), "m"(y));
      break;
    case BinaryOp::kSub:
      asm volatile("fnclex\n\tfldt %2\n\tfldt %3\n\tfsubrp %%st, %%st(1)\n\tfstpt %0\n\tfnstsw %1"
                   : "=m"(r), "=m"(sw)
                   : "m"(x), "m"(y));
      break;
    case BinaryOp::kMul:
      asm volatile("fnclex\n\tfldt %2\n\tfldt %3\n\tfmulp %%st, %%st(1)\n\tfstpt %0\n\tfnstsw %1"
                   : "=m"(r), "=m"(sw)
                   : "m"(x), "m"(y));
      break;
    case BinaryOp::kDiv:
      asm volatile("fnclex\n\tfldt %2\n\tfldt %3\n\tfdivrp %%st, %%st(1)\n\tfstpt %0\n\tfnstsw %1"
                   : "=m"(r), "=m"(sw)
                   : "m"(x), "m"(y));
      break;
  }
  *flags = sw & kComparedFlags;
  return BitsOfLongDouble(r);
}

// a < b (fcomip, ordered) or a == b (fucomip); the flags of the comparison.
inline bool X87Less(Bits80 a, Bits80 b, unsigned* flags) {
  long double x = LongDouble(a);
  long double y = LongDouble(b);
  uint16_t sw = 0;
  uint8_t above = 0;
  asm volatile("fnclex\n\tfldt %2\n\tfldt %3\n\tfcomip %%st(1), %%st\n\tfstp %%st(0)\n\tseta %0\n\tfnstsw %1"
               : "=q"(above), "=m"(sw)
               : "m"(x), "m"(y)
               : "cc");
  *flags = sw & kComparedFlags;
  return above != 0;  // b > a
}

inline bool X87LessEqual(Bits80 a, Bits80 b, unsigned* flags) {
  long double x = LongDouble(a);
  long double y = LongDouble(b);
  uint16_t sw = 0;
  uint8_t notBelow = 0;
  asm volatile("fnclex\n\tfldt %2\n\tfldt %3\n\tfcomip %%st(1), %%st\n\tfstp %%st(0)\n\tsetnb %0\n\tfnstsw %1"
               : "=q"(notBelow), "=m"(sw)
               : "m"(x), "m"(y)
               : "cc");
  *flags = sw & kComparedFlags;
  return notBelow != 0;  // b >= a
}

inline bool X87Equal(Bits80 a, Bits80 b, unsigned* flags) {
  long double x = LongDouble(a);
  long double y = LongDouble(b);
  uint16_t sw = 0;
  uint8_t equal = 0;
  uint8_t unordered = 0;
  asm volatile(
      "fnclex\n\tfldt %3\n\tfldt %4\n\tfucomip %%st(1), %%st\n\tfstp %%st(0)\n\tsete %0\n\tsetp %1\n\tfnstsw "
      "%2"
      : "=q"(equal), "=q"(unordered), "=m"(sw)
      : "m"(x), "m"(y)
      : "cc");
  *flags = sw & kComparedFlags;
  return equal != 0 && unordered == 0;
}

inline uint32_t X87StoreSingle(Bits80 a, unsigned* flags) {
  long double x = LongDouble(a);
  float f = 0;
  uint16_t sw = 0;
  asm volatile("fnclex\n\tfldt %2\n\tfstps %0\n\tfnstsw %1" : "=m"(f), "=m"(sw) : "m"(x));
  *flags = sw & kComparedFlags;
  uint32_t bits = 0;
  std::memcpy(&bits, &f, 4);
  return bits;
}

inline int64_t X87RoundToInt64(Bits80 a, unsigned* flags) {
  long double x = LongDouble(a);
  int64_t r = 0;
  uint16_t sw = 0;
  asm volatile("fnclex\n\tfldt %2\n\tfistpll %0\n\tfnstsw %1" : "=m"(r), "=m"(sw) : "m"(x));
  *flags = sw & kComparedFlags;
  return r;
}

inline Bits80 X87FromSingle(uint32_t bits, unsigned* flags) {
  float f = 0;
  std::memcpy(&f, &bits, 4);
  long double r = 0;
  uint16_t sw = 0;
  asm volatile("fnclex\n\tflds %2\n\tfstpt %0\n\tfnstsw %1" : "=m"(r), "=m"(sw) : "m"(f));
  *flags = sw & kComparedFlags;
  return BitsOfLongDouble(r);
}

inline Bits80 X87FromInt64(int64_t v) {
  long double r = 0;
  asm volatile("fildll %1\n\tfstpt %0" : "=m"(r) : "m"(v));
  return BitsOfLongDouble(r);
}
#else
inline constexpr bool kHaveX87 = false;
#endif

// Collects mismatches and prints the first few with their operands in hex.
class Mismatches {
 public:
  explicit Mismatches(const char* what) : what_(what) {}
  ~Mismatches() { EXPECT_EQ(count_, 0u) << count_ << " mismatches in " << what_ << " of " << total_; }
  // detail() describes the case; it is built only for a mismatch.
  template <typename Detail>
  void Check(bool same, Detail detail) {
    ++total_;
    if (same) [[likely]]
      return;
    if (++count_ <= 20) ADD_FAILURE() << what_ << ": " << detail();
  }

 private:
  const char* what_;
  uint64_t total_ = 0;
  uint64_t count_ = 0;
};

inline std::string FlagText(unsigned f) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", f);
  return text;
}

#if defined(__x86_64__) || defined(__i386__)

// Second operand for a binary operation: near the first's exponent for sums
// (cancellation, ties), placed so that products and quotients land next to
// the overflow and underflow thresholds, or drawn freely.
inline Bits80 SecondOperand(OperandSource& src, BinaryOp op, Bits80 a) {
  int ea = a.signExponent & 0x7FFF;
  unsigned pick = src.Below(8);
  if (ea == 0 || ea == 0x7FFF || pick == 0) return src.Value();
  if (op == BinaryOp::kAdd || op == BinaryOp::kSub) {
    if (pick == 1)
      return {static_cast<uint16_t>(a.signExponent ^ 0x8000), a.significand};  // exact cancellation
    if (pick == 2) {                                                           // one ulp away, either side
      Bits80 b = a;
      b.significand += src.Below(2) != 0 ? 1 : static_cast<uint64_t>(-1);
      if ((b.significand >> 63) == 0) b.significand |= 0x8000000000000000;
      if (src.Below(2) != 0) b.signExponent ^= 0x8000;
      return b;
    }
    int d = static_cast<int>(src.Below(140)) - 70;
    if (pick < 6) d = static_cast<int>(src.Below(5)) - 2;
    return src.Value(ea + d);
  }
  // Products: ea + eb - bias near 0x7FFE, 1 or -64; quotients: ea - eb + bias likewise.
  static constexpr int kTargets[] = {0x7FFE, 0x7FFF, 1, 0, -20, -64, 16383};
  int target = kTargets[src.Below(7)];
  int eb = op == BinaryOp::kMul ? target - ea + 16383 : ea - target + 16383;
  if (eb < 0 || eb > 0x7FFE) return src.Value();
  return src.Value(eb);
}

inline void CheckBinary(BinaryOp op, uint64_t seed, uint64_t count) {
  static constexpr const char* kNames[] = {"add", "sub", "mul", "div"};
  Mismatches m(kNames[static_cast<int>(op)]);
  OperandSource src(seed);
  LoadMaskedX87();
  SetSoftFloatTrapping(false);
  for (uint64_t i = 0; i < count; ++i) {
    Bits80 a = src.Value();
    Bits80 b = SecondOperand(src, op, a);
    if (src.Below(2) != 0) std::swap(a, b);
    unsigned nativeFlags = 0;
    Bits80 expected = X87Binary(op, a, b, &nativeFlags);
    TakeSoftFloatFlags();
    SoftFloat80 r;
    switch (op) {
      case BinaryOp::kAdd: r = Soft(a) + Soft(b); break;
      case BinaryOp::kSub: r = Soft(a) - Soft(b); break;
      case BinaryOp::kMul: r = Soft(a) * Soft(b); break;
      case BinaryOp::kDiv: r = Soft(a) / Soft(b); break;
    }
    unsigned softFlags = TakeSoftFloatFlags();
    Bits80 got = BitsOf(r);
    m.Check(SameBits(got, expected) && softFlags == nativeFlags, [&] {
      return Hex(a) + " op " + Hex(b) + ": soft " + Hex(got) + " flags " + FlagText(softFlags) + ", x87 " +
             Hex(expected) + " flags " + FlagText(nativeFlags);
    });
  }
}

inline void CheckComparisons(uint64_t seed, uint64_t count) {
  Mismatches m("compare");
  OperandSource src(seed);
  LoadMaskedX87();
  SetSoftFloatTrapping(false);
  for (uint64_t i = 0; i < count; ++i) {
    Bits80 a = src.Value();
    Bits80 b = src.Value();
    switch (src.Below(4)) {
      case 0: b = a; break;
      case 1: b = {static_cast<uint16_t>(a.signExponent ^ 0x8000), a.significand}; break;
      case 2: b = src.Value(a.signExponent & 0x7FFF); break;
      default: break;
    }
    SoftFloat80 x = Soft(a);
    SoftFloat80 y = Soft(b);
    unsigned nf[4] = {};
    bool native[4] = {X87Less(a, b, &nf[0]), X87LessEqual(a, b, &nf[1]), X87Equal(a, b, &nf[2]),
                      !X87Equal(a, b, &nf[3])};
    bool soft[4] = {};
    unsigned sf[4] = {};
    TakeSoftFloatFlags();
    soft[0] = x < y;
    sf[0] = TakeSoftFloatFlags();
    soft[1] = x <= y;
    sf[1] = TakeSoftFloatFlags();
    soft[2] = x == y;
    sf[2] = TakeSoftFloatFlags();
    soft[3] = x != y;
    sf[3] = TakeSoftFloatFlags();
    // > and >= are < and <= with the operands swapped.
    bool gt = x > y;
    unsigned gtFlags = TakeSoftFloatFlags();
    unsigned nativeGtFlags = 0;
    bool nativeGt = X87Less(b, a, &nativeGtFlags);
    static constexpr const char* kOps[] = {"<", "<=", "==", "!="};
    for (int k = 0; k < 4; ++k) {
      m.Check(soft[k] == native[k] && sf[k] == nf[k], [&] {
        return Hex(a) + " " + kOps[k] + " " + Hex(b) + ": soft " + std::to_string(soft[k]) + " flags " +
               FlagText(sf[k]) + ", x87 " + std::to_string(native[k]) + " flags " + FlagText(nf[k]);
      });
    }
    m.Check(gt == nativeGt && gtFlags == nativeGtFlags, [&] { return Hex(a) + " > " + Hex(b); });
  }
}

inline void CheckStoreSingle(uint64_t seed, uint64_t count) {
  Mismatches m("StoreSingle");
  OperandSource src(seed);
  LoadMaskedX87();
  SetSoftFloatTrapping(false);
  // Exponent fields at the single's edges: largest (127), smallest normal
  // (-126), smallest denormal (-149) and just beyond each.
  static constexpr int kCenters[] = {16383 + 127, 16383 + 128, 16383 - 126, 16383 - 127,
                                     16383 - 149, 16383 - 150, 16383};
  for (uint64_t i = 0; i < count; ++i) {
    Bits80 a = src.Below(2) != 0 ? src.Value(kCenters[src.Below(7)]) : src.Value();
    unsigned nativeFlags = 0;
    uint32_t expected = X87StoreSingle(a, &nativeFlags);
    TakeSoftFloatFlags();
    uint32_t got = std::bit_cast<uint32_t>(StoreSingle(Soft(a)));
    unsigned softFlags = TakeSoftFloatFlags();
    m.Check(got == expected && softFlags == nativeFlags, [&] {
      char text[64];
      std::snprintf(text, sizeof text, ": soft %08X flags %02X, x87 %08X flags %02X", got, softFlags,
                    expected, nativeFlags);
      return Hex(a) + text;
    });
  }
}

inline void CheckRoundToInt64(uint64_t seed, uint64_t count) {
  Mismatches m("RoundToInt64");
  OperandSource src(seed);
  LoadMaskedX87();
  SetSoftFloatTrapping(false);
  for (uint64_t i = 0; i < count; ++i) {
    // Mostly |x| below 2^64, with ties (.5) and the 2^63 edge well covered.
    Bits80 a = src.Below(4) != 0 ? src.Value(16383 + static_cast<int>(src.Below(68)) - 2) : src.Value();
    if (src.Below(8) == 0) a.significand = 0x8000000000000000 | (src.Next() << 1 >> src.Below(64) << 1);
    unsigned nativeFlags = 0;
    int64_t expected = X87RoundToInt64(a, &nativeFlags);
    TakeSoftFloatFlags();
    int64_t got = RoundToInt64(Soft(a));
    unsigned softFlags = TakeSoftFloatFlags();
    m.Check(got == expected && softFlags == nativeFlags, [&] {
      char text[96];
      std::snprintf(text, sizeof text, ": soft %016llX flags %02X, x87 %016llX flags %02X",
                    static_cast<unsigned long long>(got), softFlags,
                    static_cast<unsigned long long>(expected), nativeFlags);
      return Hex(a) + text;
    });
  }
}

inline void CheckConversions(uint64_t seed, uint64_t count) {
  Mismatches m("conversion");
  OperandSource src(seed);
  LoadMaskedX87();
  SetSoftFloatTrapping(false);
  for (uint64_t i = 0; i < count; ++i) {
    uint64_t r = src.Next();
    uint32_t single = static_cast<uint32_t>(r);
    switch (src.Below(4)) {
      case 0: single &= 0x807FFFFF; break;  // zeros and denormals
      case 1: single |= 0x7F800000; break;  // infinities and NaNs
      case 2: single &= static_cast<uint32_t>(~(src.Next() & src.Next())) | 0x80000000u; break;
      default: break;
    }
    unsigned nativeFlags = 0;
    Bits80 expected = X87FromSingle(single, &nativeFlags);
    TakeSoftFloatFlags();
    Bits80 got = BitsOf(SoftFloat80(std::bit_cast<float>(single)));
    unsigned softFlags = TakeSoftFloatFlags();
    m.Check(SameBits(got, expected) && softFlags == nativeFlags, [&] {
      char text[48];
      std::snprintf(text, sizeof text, "single %08X", single);
      return text + std::string(": soft ") + Hex(got) + ", x87 " + Hex(expected);
    });

    int64_t v = static_cast<int64_t>(r >> src.Below(64));
    if (src.Below(2) != 0) v = -v;
    if (src.Below(16) == 0) v = INT64_MIN + static_cast<int64_t>(src.Below(2));
    Bits80 want = X87FromInt64(v);
    Bits80 got64 = BitsOf(SoftFloat80(v));
    Bits80 got32 = BitsOf(SoftFloat80(static_cast<int32_t>(v)));
    Bits80 want32 = X87FromInt64(static_cast<int32_t>(v));
    m.Check(SameBits(got64, want) && SameBits(got32, want32),
            [&] { return "int " + std::to_string(v) + ": soft " + Hex(got64) + ", x87 " + Hex(want); });
  }
}

#endif

}  // namespace soft_float80_differential
