// Powers of ten in the 80-bit extended format, shared by the number input
// (ScaleByPowerOfTen) and the number formatting (DecimalScale).
//
// Each entry is the extended value nearest to the exact power, ties to even;
// entries up to 10^27 are exact.  A power 10^n with 0 <= n < 5120 is the
// product of at most three entries, smallest first:
//   smallPowers[n % 32] * middlePowers[(n / 32) % 16] * largePowers[n / 512]
// where a middle or large index of 0 means "no factor".
//   10^1000 -> smallPowers[8] * middlePowers[15] * largePowers[1]
#pragma once

#include "arith/extended.h"

inline constexpr int kSmallPowerCount = 32;   // 10^0 .. 10^31
inline constexpr int kMiddlePowerCount = 16;  // 10^0, 10^32 .. 10^480
inline constexpr int kLargePowerCount = 10;   // 10^0, 10^512 .. 10^4608
// Exponents from this one up are beyond the tables (and beyond the format).
inline constexpr int kPowerLimit = 5120;

extern const Extended smallPowers[kSmallPowerCount];
extern const Extended middlePowers[kMiddlePowerCount];
extern const Extended largePowers[kLargePowerCount];

// The table indices of 10^n, 0 <= n < kPowerLimit; a middle or large index
// of 0 means "no factor".
//   SplitPowerOfTen(1000) -> {8, 15, 1}
struct PowerOfTenFactors {
  int small, middle, large;
};
constexpr PowerOfTenFactors SplitPowerOfTen(int n) {
  return {n % kSmallPowerCount, (n / kSmallPowerCount) % kMiddlePowerCount,
          n / (kSmallPowerCount * kMiddlePowerCount)};
}
static_assert(kSmallPowerCount * kMiddlePowerCount * kLargePowerCount == kPowerLimit);

// v * 10^n and v / 10^n for 0 <= n < kPowerLimit: the factors smallest
// first, each step rounded to extended.  An overflow traps at its product.
inline Extended MultiplyByPowerOfTen(Extended v, int n) {
  const PowerOfTenFactors f = SplitPowerOfTen(n);
  v = v * smallPowers[f.small];
  if (f.middle != 0) v = v * middlePowers[f.middle];
  if (f.large != 0) v = v * largePowers[f.large];
  return v;
}
inline Extended DivideByPowerOfTen(Extended v, int n) {
  const PowerOfTenFactors f = SplitPowerOfTen(n);
  v = v / smallPowers[f.small];
  if (f.middle != 0) v = v / middlePowers[f.middle];
  if (f.large != 0) v = v / largePowers[f.large];
  return v;
}
