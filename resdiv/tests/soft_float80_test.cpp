/*
 * Checks a software 80-bit extended float bit for bit: first against fixed results, then, on x86,
 * against the processor's own x87 unit. Operands are mostly built from raw sign, exponent and
 * significand, and results go back to raw bits before comparison, because ordinary equality can't
 * tell -0 from +0 or match a NaN. Exceptions are read from accumulated flags that a take returns
 * and clears, so a test discards old flags before the operation it measures. One test switches
 * from flags to a trap handler and must restore the untrapped state before it ends.
 */
#include "arith/soft_float80.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <ios>
#include <limits>

#include "soft_float80_differential.h"

namespace {

using soft_float80_differential::Bits80;
using soft_float80_differential::BitsOf;
using soft_float80_differential::Hex;
using soft_float80_differential::Soft;

// The top bit of se is the sign and the other 15 are the exponent, biased by 0x3FFF. The
// significand holds its integer bit explicitly in bit 63, so a normal value is sig * 2^(exponent -
// 0x3FFF - 63): 0x3FFF with 0x8000000000000000 is 2^63 * 2^-63 = 1.
constexpr SoftFloat80 Bits(uint16_t se, uint64_t sig) { return SoftFloat80::FromBits(se, sig); }

// Constant evaluation takes the same paths as run time.
static_assert(SoftFloat80(1) / SoftFloat80(3) == Bits(0x3FFD, 0xAAAAAAAAAAAAAAAB));
static_assert(SoftFloat80(0x8000000000000000p-63L) == SoftFloat80(1));
// The exponent field follows from the literal: 0x4048 - 0x3FFF = 73, and 73 - 63 = 10, the
// literal's power of two. The significand goes over unchanged because its top bit is already set.
static_assert(SoftFloat80(0x878678326EAC9000p+10L) == Bits(0x4048, 0x878678326EAC9000));  // 10^22
static_assert(StoreSingle(SoftFloat80(1) / 3) == 0.333333343f);
// The general path's rounding of a remainder just below half (run time takes the fast path).
static_assert(Bits(0x3FFF, 0xD65FE11F6E270357) / Bits(0x3FFF, 0xB382D1E77AE6459B) ==
              Bits(0x3FFF, 0x98DBFF4C26BB4C49));

constexpr SoftFloat80 kOne = Bits(0x3FFF, 0x8000000000000000);
// Exponent field 0x7FFF is reserved for infinities and NaNs, so 0x7FFE with all significand bits
// set is the largest finite value, one unit in the last place below 2^16384.
constexpr SoftFloat80 kMaxFinite = Bits(0x7FFE, 0xFFFFFFFFFFFFFFFF);
constexpr SoftFloat80 kMinNormal = Bits(0x0001, 0x8000000000000000);
// Exponent field 0 has the same scale as field 1, only without the integer bit. The lowest bit is
// therefore worth 2^(-16382 - 63) = 2^-16445.
constexpr SoftFloat80 kMinDenormal = Bits(0x0000, 0x0000000000000001);
constexpr SoftFloat80 kInf = Bits(0x7FFF, 0x8000000000000000);
// The x87's default answer to an invalid operation: a negative quiet NaN with an otherwise empty
// payload. It is kept as Bits80 because it serves as an expected result, and a NaN compares
// unequal even to itself.
constexpr Bits80 kIndefinite = {0xFFFF, 0xC000000000000000};

// The enumerators' order matters: the x86 check below casts an Op to BinaryOp by its number, so
// both enums must list the operations alike.
enum class Op { kAdd, kSub, kMul, kDiv };

SoftFloat80 Apply(Op op, SoftFloat80 a, SoftFloat80 b) {
  switch (op) {
    case Op::kAdd: return a + b;
    case Op::kSub: return a - b;
    case Op::kMul: return a * b;
    case Op::kDiv: return a / b;
  }
  // Reached only by a value outside the enumerators, since each case above returns.
  return a;
}

// Results fixed independently of the x87, so they hold on every target.
TEST(SoftFloat80Test, ArithmeticEdgeCases) {
  // The operands are SoftFloat80, so table rows can write plain integers and let them convert. The
  // flags must match exactly, not just include the expected one; rows that merely round or
  // underflow expect 0, as neither condition is reported.
  struct Case {
    const char* what;
    Op op;
    SoftFloat80 a, b;
    Bits80 expected;
    unsigned flags;
  };
  // The ties turn on the unit in the last place. At 2^64 it is 2, so adding 1 is exactly half: an
  // even significand stays and an odd one goes up. At kMaxFinite it is 2^16320, so 2^16319 (field
  // 0x7FBE) is the tie that carries into infinity, and the next smaller value leaves the sum
  // finite. In the NaN rows, quieting sets bit 62 and keeps the rest of the payload, and
  // subtraction does not flip the sign of a NaN on its right.
  const Case cases[] = {
      {"1/3 rounds up", Op::kDiv, 1, 3, {0x3FFD, 0xAAAAAAAAAAAAAAAB}, 0},
      {"2/3 rounds up", Op::kDiv, 2, 3, {0x3FFE, 0xAAAAAAAAAAAAAAAB}, 0},
      // The remainder is (d - 1) / 2 for an odd quotient: just below half, so
      // it rounds down, where a tie would round the odd quotient up.
      {"remainder just below half, odd quotient",
       Op::kDiv,
       Bits(0x3FFF, 0xD65FE11F6E270357),
       Bits(0x3FFF, 0xB382D1E77AE6459B),
       {0x3FFF, 0x98DBFF4C26BB4C49},
       0},
      {"2^64 + 1 ties to even, down",
       Op::kAdd,
       Bits(0x403F, 0x8000000000000000),
       1,
       {0x403F, 0x8000000000000000},
       0},
      {"tie to even, up", Op::kAdd, Bits(0x403F, 0x8000000000000001), 1, {0x403F, 0x8000000000000002}, 0},
      {"carry renormalizes", Op::kAdd, Bits(0x403F, 0xFFFFFFFFFFFFFFFF), 1, {0x4040, 0x8000000000000000}, 0},
      {"x - x is +0", Op::kSub, 5, 5, {0x0000, 0}, 0},
      {"-0 + -0 is -0", Op::kAdd, -SoftFloat80(0), -SoftFloat80(0), {0x8000, 0}, 0},
      {"-0 + +0 is +0", Op::kAdd, -SoftFloat80(0), 0, {0x0000, 0}, 0},
      {"min normal - min denormal", Op::kSub, kMinNormal, kMinDenormal, {0x0000, 0x7FFFFFFFFFFFFFFF}, 0},
      {"denormal + denormal carries to normal",
       Op::kAdd,
       Bits(0, 0x4000000000000000),
       Bits(0, 0x4000000000000000),
       {0x0001, 0x8000000000000000},
       0},
      {"min normal / 2 is exact denormal", Op::kDiv, kMinNormal, 2, {0x0000, 0x4000000000000000}, 0},
      {"min denormal / 2 ties to 0", Op::kDiv, kMinDenormal, 2, {0x0000, 0}, 0},
      {"3 * min denormal / 2 ties to even 2",
       Op::kMul,
       Bits(0, 3),
       Bits(0x3FFE, 0x8000000000000000),
       {0x0000, 2},
       0},
      {"-min denormal * 0.25 is -0",
       Op::kMul,
       -kMinDenormal,
       Bits(0x3FFD, 0x8000000000000000),
       {0x8000, 0},
       0},
      {"max * 2 overflows", Op::kMul, kMaxFinite, 2, {0x7FFF, 0x8000000000000000}, kSoftFloatOverflow},
      {"max + max overflows negative",
       Op::kAdd,
       -kMaxFinite,
       -kMaxFinite,
       {0xFFFF, 0x8000000000000000},
       kSoftFloatOverflow},
      {"max + half ulp ties up to inf",
       Op::kAdd,
       kMaxFinite,
       Bits(0x7FBE, 0x8000000000000000),
       {0x7FFF, 0x8000000000000000},
       kSoftFloatOverflow},
      {"max + below half ulp stays",
       Op::kAdd,
       kMaxFinite,
       Bits(0x7FBD, 0xFFFFFFFFFFFFFFFF),
       {0x7FFE, 0xFFFFFFFFFFFFFFFF},
       0},
      {"1 / 0", Op::kDiv, 1, 0, {0x7FFF, 0x8000000000000000}, kSoftFloatDivideByZero},
      {"-denormal / +0", Op::kDiv, -kMinDenormal, 0, {0xFFFF, 0x8000000000000000}, kSoftFloatDivideByZero},
      {"0 / 0", Op::kDiv, 0, 0, kIndefinite, kSoftFloatInvalid},
      {"inf - inf", Op::kSub, kInf, kInf, kIndefinite, kSoftFloatInvalid},
      {"0 * inf", Op::kMul, 0, -kInf, kIndefinite, kSoftFloatInvalid},
      {"inf / inf", Op::kDiv, kInf, -kInf, kIndefinite, kSoftFloatInvalid},
      {"1 / inf is 0", Op::kDiv, -SoftFloat80(1), kInf, {0x8000, 0}, 0},
      {"inf / 0 is inf, no flag", Op::kDiv, kInf, 0, {0x7FFF, 0x8000000000000000}, 0},
      {"quiet NaN passes", Op::kAdd, Bits(0x7FFF, 0xC000000000000123), 1, {0x7FFF, 0xC000000000000123}, 0},
      {"signaling NaN is quieted",
       Op::kMul,
       1,
       Bits(0xFFFF, 0x8000000000000123),
       {0xFFFF, 0xC000000000000123},
       kSoftFloatInvalid},
      {"larger significand wins",
       Op::kSub,
       Bits(0xFFFF, 0xC000000000000001),
       Bits(0x7FFF, 0xC000000000000002),
       {0x7FFF, 0xC000000000000002},
       0},
      {"equal significands: positive wins",
       Op::kDiv,
       Bits(0xFFFF, 0xC000000000000001),
       Bits(0x7FFF, 0xC000000000000001),
       {0x7FFF, 0xC000000000000001},
       0},
      {"NaN - x keeps the NaN's sign",
       Op::kSub,
       1,
       Bits(0x7FFF, 0xC000000000000000),
       {0x7FFF, 0xC000000000000000},
       0},
  };
  for (const Case& c : cases) {
    // Drops whatever earlier work left in the flags, so that the take after the operation reports
    // this row alone.
    TakeSoftFloatFlags();
    Bits80 got = BitsOf(Apply(c.op, c.a, c.b));
    unsigned flags = TakeSoftFloatFlags();
    EXPECT_TRUE(soft_float80_differential::SameBits(got, c.expected) && flags == c.flags)
        << c.what << ": got " << Hex(got) << " flags " << flags << ", want " << Hex(c.expected) << " flags "
        << c.flags;
#if defined(__x86_64__) || defined(__i386__)
    // Puts the same row to the hardware. The table is thereby checked as well: a wrong expectation
    // fails here even if the software shares the mistake.
    unsigned x87Flags = 0;
    soft_float80_differential::LoadMaskedX87();
    Bits80 x87 = soft_float80_differential::X87Binary(static_cast<soft_float80_differential::BinaryOp>(c.op),
                                                      BitsOf(c.a), BitsOf(c.b), &x87Flags);
    EXPECT_TRUE(soft_float80_differential::SameBits(x87, c.expected) && x87Flags == c.flags)
        << c.what << ": the x87 gives " << Hex(x87) << " flags " << x87Flags;
#endif
  }
}

TEST(SoftFloat80Test, ComparisonsAndClassification) {
  const SoftFloat80 qnan = Bits(0x7FFF, 0xC000000000000000);
  // Signaling because bit 62 is clear. The low bit must be set, since an empty fraction would make
  // this infinity.
  const SoftFloat80 snan = Bits(0x7FFF, 0x8000000000000001);
  EXPECT_TRUE(SoftFloat80(0) == -SoftFloat80(0));
  EXPECT_FALSE(SoftFloat80(0) < -SoftFloat80(0));
  // For negative values a larger magnitude means a smaller number, so the order of the raw bits
  // reverses; the last relation checks this across the border between normals and denormals.
  EXPECT_TRUE(-kInf < -kMaxFinite && kMinDenormal < kMinNormal && -kMinNormal < -kMinDenormal);
  EXPECT_TRUE(SoftFloat80(2) >= 2 && SoftFloat80(3) > 2.5f && SoftFloat80(-1) <= 0);
  // From here the order of the lines counts: each take clears the flags, so every expectation
  // covers just the comparisons since the previous take.
  TakeSoftFloatFlags();
  EXPECT_FALSE(qnan == qnan);
  EXPECT_TRUE(qnan != 1);
  EXPECT_EQ(TakeSoftFloatFlags(), 0u) << "quiet NaN equality is quiet";
  EXPECT_FALSE(qnan < 1);
  EXPECT_EQ(TakeSoftFloatFlags(), kSoftFloatInvalid) << "ordered relation on a NaN";
  EXPECT_FALSE(snan == 1);
  EXPECT_EQ(TakeSoftFloatFlags(), kSoftFloatInvalid) << "signaling NaN equality";

  // The sign is read from its bit, not by comparing with zero, which could not see it on -0 or on
  // a NaN.
  EXPECT_TRUE(SignBit(-SoftFloat80(0)) && SignBit(Bits(0xFFFF, 0xC000000000000000)) && !SignBit(kOne));
  EXPECT_TRUE(IsNaN(qnan) && IsNaN(snan) && !IsNaN(kInf) && !IsNaN(kMaxFinite));
  EXPECT_TRUE(IsInf(kInf) && IsInf(-kInf) && !IsInf(qnan) && !IsInf(kMaxFinite));
  EXPECT_EQ(BinaryExponent(kOne), 0);
  // The exponent is the floor of the binary logarithm of the magnitude: 512 <= 1000 < 1024 gives
  // 9.
  EXPECT_EQ(BinaryExponent(SoftFloat80(-1000)), 9);
  EXPECT_EQ(BinaryExponent(kMaxFinite), 16383);
  EXPECT_EQ(BinaryExponent(kMinNormal), -16382);
  // For a denormal the leading set bit counts, not the exponent field: bit 0 lies 63 places below
  // the integer bit, so -16382 - 63 = -16445.
  EXPECT_EQ(BinaryExponent(kMinDenormal), -16445);
}

TEST(SoftFloat80Test, ConversionsAndStores) {
  struct IntCase {
    SoftFloat80 x;
    int64_t expected;
    unsigned flags;
  };
  // Halves go to the even integer, so 2.5 gives 2 but 3.5 gives 4. INT64_MIN is both a valid
  // result and the answer to NaN, infinity or overflow; only the flag tells them apart. The range
  // is judged after rounding, which is why 2^63 - 0.5 is already invalid while its negative is a
  // legal -2^63.
  const IntCase ints[] = {
      {SoftFloat80(2.5f), 2, 0},
      {SoftFloat80(3.5f), 4, 0},
      {SoftFloat80(-2.5f), -2, 0},
      {SoftFloat80(0.5f), 0, 0},
      {SoftFloat80(0.75f), 1, 0},
      {-kMinDenormal, 0, 0},
      {SoftFloat80(INT64_MAX), INT64_MAX, 0},
      {SoftFloat80(INT64_MIN), INT64_MIN, 0},
      {Bits(0x403D, 0xFFFFFFFFFFFFFFFF), INT64_MIN, kSoftFloatInvalid},  // 2^63 - 0.5 ties to 2^63
      {Bits(0x403E, 0x8000000000000000), INT64_MIN, kSoftFloatInvalid},  // 2^63
      {Bits(0xC03D, 0xFFFFFFFFFFFFFFFF), INT64_MIN, 0},                  // -(2^63 - 0.5) ties to -2^63
      {kInf, INT64_MIN, kSoftFloatInvalid},
      {Bits(0x7FFF, 0xC000000000000000), INT64_MIN, kSoftFloatInvalid},
  };
  for (const IntCase& c : ints) {
    TakeSoftFloatFlags();
    int64_t got = RoundToInt64(c.x);
    unsigned flags = TakeSoftFloatFlags();
    EXPECT_TRUE(got == c.expected && flags == c.flags) << Hex(BitsOf(c.x)) << " -> " << got;
  }

  // The expected single is given as its bit pattern, so signed zeros and NaN payloads are compared
  // too.
  struct SingleCase {
    SoftFloat80 x;
    uint32_t expected;
    unsigned flags;
  };
  // A normal single keeps the top 24 significand bits and rounds off the low 40. In
  // 0xFFFFFF8000000000 those 40 are exactly half and the kept part is odd, so it carries to 2^128
  // and overflows. Below 2^-126 the step is fixed at 2^-149: the row with 0x3F80 is 2^-126 -
  // 2^-150, halfway between 0x007FFFFF and 0x00800000, and the even one is the smallest normal.
  const SingleCase singles[] = {
      {SoftFloat80(1) / 3, 0x3EAAAAAB, 0},
      {Bits(0x407E, 0xFFFFFF7FFFFFFFFF), 0x7F7FFFFF, 0},  // just below the overflow threshold
      {Bits(0x407E, 0xFFFFFF8000000000), 0x7F800000, kSoftFloatOverflow},  // tie to even is 2^128
      {Bits(0xC07F, 0x8000000000000000), 0xFF800000, kSoftFloatOverflow},  // -2^128
      {Bits(0x3F81, 0x8000000000000000), 0x00800000, 0},                   // 2^-126
      {Bits(0x3F80, 0xFFFFFF0000000000), 0x00800000, 0},                   // rounds up into the normals
      {Bits(0x3F6A, 0x8000000000000000), 0x00000001, 0},                   // 2^-149
      {Bits(0x3F69, 0x8000000000000000), 0x00000000, 0},                   // 2^-150 ties to 0
      {Bits(0xBF69, 0x8000000000000001), 0x80000001, 0},                   // above the tie
      {Bits(0x3F6A, 0xC000000000000000), 0x00000002, 0},                   // 1.5 * 2^-149 ties to 2
      {kMinDenormal, 0x00000000, 0},
      {kInf, 0x7F800000, 0},
      {Bits(0xFFFF, 0x8000010000000000), 0xFFC00001, kSoftFloatInvalid},  // signaling NaN quieted
  };
  for (const SingleCase& c : singles) {
    TakeSoftFloatFlags();
    uint32_t got = std::bit_cast<uint32_t>(StoreSingle(c.x));
    unsigned flags = TakeSoftFloatFlags();
    EXPECT_TRUE(got == c.expected && flags == c.flags)
        << Hex(BitsOf(c.x)) << " -> " << std::hex << got << " flags " << flags;
  }

  // The smallest single denormal becomes a normal number here, as the wider exponent reaches far
  // lower: 0x3F6A - 0x3FFF = -149.
  EXPECT_TRUE(SoftFloat80(std::bit_cast<float>(0x00000001u)) == Bits(0x3F6A, 0x8000000000000000));
  TakeSoftFloatFlags();
  // Widening moves the single's fraction up by 40 bits, so payload bit 0 lands on bit 40. The
  // signaling NaN is also quieted, which sets bit 62 and raises invalid.
  Bits80 quieted = BitsOf(SoftFloat80(std::bit_cast<float>(0xFF800001u)));
  EXPECT_TRUE(quieted.signExponent == 0xFFFF && quieted.significand == 0xC000010000000000) << Hex(quieted);
  EXPECT_EQ(TakeSoftFloatFlags(), kSoftFloatInvalid);
  EXPECT_TRUE(SoftFloat80(0x1p-16445L) == kMinDenormal);
  EXPECT_TRUE(SoftFloat80(-0x1p-16382L) == -kMinNormal);
}

// The handler is a plain function without a context argument, so it reports to the test through
// these two variables.
const void* trapAddress = nullptr;
unsigned trapFlags = 0;
void RecordTrap(unsigned flag, const void* address) {
  // Flags are accumulated rather than overwritten, so an operation that traps for a second,
  // unexpected reason fails the equality check below.
  trapFlags |= flag;
  trapAddress = address;
}

// The handler goes in before trapping is switched on and comes out after it is switched off, so in
// this test trapping is on only while RecordTrap is installed.
TEST(SoftFloat80Test, TrappingCallsTheHandler) {
  SetSoftFloatTrapHandler(RecordTrap);
  SetSoftFloatTrapping(true);
  struct Case {
    SoftFloat80 (*operation)(SoftFloat80);
    unsigned flag;
  };
  // Each operation gets x = 10 and should raise one kind of exception. Two of them fail at the
  // conversion, not the multiplication: 10 * 1e38 fits the 80-bit format but exceeds the largest
  // single, about 3.4e38, and 10 * INT64_MAX exceeds the int64 range. The comparison's bool is
  // converted back only to fit the common signature.
  const Case cases[] = {
      {[](SoftFloat80 x) { return x / SoftFloat80(0); }, kSoftFloatDivideByZero},
      {[](SoftFloat80 x) { return (x - x) / (x - x); }, kSoftFloatInvalid},
      {[](SoftFloat80 x) { return x * kMaxFinite; }, kSoftFloatOverflow},
      {[](SoftFloat80 x) { return SoftFloat80(StoreSingle(x * SoftFloat80(1e38f))); }, kSoftFloatOverflow},
      {[](SoftFloat80 x) { return SoftFloat80(RoundToInt64(x * SoftFloat80(INT64_MAX))); },
       kSoftFloatInvalid},
      {[](SoftFloat80 x) { return SoftFloat80(x < Bits(0x7FFF, 0xC000000000000000)); }, kSoftFloatInvalid},
  };
  for (const Case& c : cases) {
    // Both records are reset for each case, or a trap that never came could pass on the previous
    // one's values.
    trapFlags = 0;
    trapAddress = nullptr;
    c.operation(SoftFloat80(10));
    EXPECT_EQ(trapFlags, c.flag);
    EXPECT_NE(trapAddress, nullptr);
  }
  // The counterpart: an exact, ordinary product must not call the handler even while trapping is
  // on.
  trapFlags = 0;
  EXPECT_TRUE(SoftFloat80(10) * 10 == 100);
  EXPECT_EQ(trapFlags, 0u);
  SetSoftFloatTrapping(false);
  SetSoftFloatTrapHandler(nullptr);
  // With trapping off, the division delivers infinity and sets a flag instead. No take stands
  // between the trapped cases and the check below, so its exact match also shows that their
  // overflow and invalid exceptions are not left in the flags.
  SoftFloat80 inf = SoftFloat80(1) / 0;
  EXPECT_TRUE(IsInf(inf));
  EXPECT_EQ(TakeSoftFloatFlags(), kSoftFloatDivideByZero);
  EXPECT_EQ(TakeSoftFloatFlags(), 0u) << "taking clears";
}

#if defined(__x86_64__) || defined(__i386__)
// Inside this test Soft names the numeric limits and hides the helper of the same name imported
// above. The values are compared as raw bits, which also covers the two NaNs.
TEST(SoftFloat80Test, LimitsAreTheX87LongDouble) {
  using Soft = std::numeric_limits<SoftFloat80>;
  using Native = std::numeric_limits<long double>;
  struct Case {
    const char* name;
    SoftFloat80 soft;
    long double native;
  };
  const Case cases[] = {
      {"min", Soft::min(), Native::min()},
      {"max", Soft::max(), Native::max()},
      {"lowest", Soft::lowest(), Native::lowest()},
      {"epsilon", Soft::epsilon(), Native::epsilon()},
      {"round_error", Soft::round_error(), Native::round_error()},
      {"infinity", Soft::infinity(), Native::infinity()},
      {"quiet_NaN", Soft::quiet_NaN(), Native::quiet_NaN()},
      {"signaling_NaN", Soft::signaling_NaN(), Native::signaling_NaN()},
      {"denorm_min", Soft::denorm_min(), Native::denorm_min()},
  };
  for (const Case& c : cases) {
    Bits80 native = soft_float80_differential::BitsOfLongDouble(c.native);
    EXPECT_TRUE(soft_float80_differential::SameBits(BitsOf(c.soft), native))
        << c.name << ": " << Hex(BitsOf(c.soft)) << ", x87 " << Hex(native);
  }
  EXPECT_TRUE(Soft::digits == Native::digits && Soft::digits10 == Native::digits10 &&
              Soft::max_digits10 == Native::max_digits10 && Soft::min_exponent == Native::min_exponent &&
              Soft::min_exponent10 == Native::min_exponent10 && Soft::max_exponent == Native::max_exponent &&
              Soft::max_exponent10 == Native::max_exponent10 && Soft::has_denorm == Native::has_denorm &&
              Soft::is_iec559 == Native::is_iec559 && Soft::tinyness_before == Native::tinyness_before);
}

namespace diff = soft_float80_differential;
// Shared by the checks below, so changing it scales them all. They sit inside the x86 condition
// because their reference is the host's x87.
constexpr uint64_t kQuickCount = 100000;

TEST(SoftFloat80Test, MatchesX87Add) { diff::CheckBinary(diff::BinaryOp::kAdd, 1, kQuickCount); }
TEST(SoftFloat80Test, MatchesX87Sub) { diff::CheckBinary(diff::BinaryOp::kSub, 2, kQuickCount); }
TEST(SoftFloat80Test, MatchesX87Mul) { diff::CheckBinary(diff::BinaryOp::kMul, 3, kQuickCount); }
TEST(SoftFloat80Test, MatchesX87Div) { diff::CheckBinary(diff::BinaryOp::kDiv, 4, kQuickCount); }
TEST(SoftFloat80Test, MatchesX87Compare) { diff::CheckComparisons(5, kQuickCount); }
TEST(SoftFloat80Test, MatchesX87StoreSingle) { diff::CheckStoreSingle(6, kQuickCount); }
TEST(SoftFloat80Test, MatchesX87RoundToInt64) { diff::CheckRoundToInt64(7, kQuickCount); }
TEST(SoftFloat80Test, MatchesX87Conversions) { diff::CheckConversions(8, kQuickCount); }
#endif

}  // namespace
