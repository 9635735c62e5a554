#include "textio/powers.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// An x87 extended value's fields: value = significand * 2^(exponent - 16383 - 63).
struct ExtendedBits {
  uint64_t significand;
  int exponent;  // biased, sign bit removed
};

ExtendedBits BitsOf(Extended x) {
  unsigned char bytes[sizeof(Extended)];
  std::memcpy(bytes, &x, sizeof bytes);
  ExtendedBits b{};
  std::memcpy(&b.significand, bytes, sizeof b.significand);
  b.exponent = (bytes[8] | bytes[9] << 8) & 0x7FFF;
  return b;
}

// Little-endian 32-bit limbs of a nonnegative integer.
using BigInt = std::vector<uint32_t>;

void MultiplyBy10(BigInt& x) {
  uint64_t carry = 0;
  for (uint32_t& limb : x) {
    const uint64_t p = uint64_t{limb} * 10 + carry;
    limb = static_cast<uint32_t>(p);
    carry = p >> 32;
  }
  if (carry != 0) x.push_back(static_cast<uint32_t>(carry));
}

int BitLength(const BigInt& x) {
  int top = 31;
  while ((x.back() >> top) == 0) --top;
  return static_cast<int>(x.size() - 1) * 32 + top + 1;
}

bool Bit(const BigInt& x, int i) {
  return i >= 0 && ((x[static_cast<size_t>(i / 32)] >> (i % 32)) & 1) != 0;
}

// The nearest 64-bit-significand value to x (ties to even), in extended fields.
ExtendedBits Nearest(const BigInt& x) {
  const int length = BitLength(x);
  const int low = length - 64;  // index of the significand's lowest bit
  uint64_t significand = 0;
  for (int i = length - 1; i >= low; --i) significand = significand << 1 | (Bit(x, i) ? 1 : 0);
  bool below = false;  // any set bit under the half bit
  for (int i = low - 2; i >= 0 && !below; --i) below = Bit(x, i);
  const bool half = Bit(x, low - 1);
  int exponent = length - 1 + 16383;
  if (half && (below || (significand & 1) != 0)) {
    if (++significand == 0) {
      significand = uint64_t{1} << 63;
      ++exponent;
    }
  }
  return {significand, exponent};
}

bool IsExact(const BigInt& x) {
  for (int i = BitLength(x) - 65; i >= 0; --i) {
    if (Bit(x, i)) return false;
  }
  return true;
}

std::string Hex(const ExtendedBits& b) {
  char text[48];
  std::snprintf(text, sizeof text, "0x%016" PRIX64 " exp 0x%04X", b.significand, b.exponent);
  return text;
}

TEST(PowersTest, EveryEntryIsTheNearestValueToItsPower) {
  struct Table {
    const char* name;
    const Extended* entries;
    int count;
    int step;  // entry i holds 10^(step * i)
  };
  const Table tables[] = {
      {"smallPowers", smallPowers, kSmallPowerCount, 1},
      {"middlePowers", middlePowers, kMiddlePowerCount, 32},
      {"largePowers", largePowers, kLargePowerCount, 512},
  };
  // 10^0 up to 10^4608, each once; every table entry looks one up.
  std::vector<BigInt> powers{BigInt{1}};
  for (int k = 1; k <= 512 * (kLargePowerCount - 1); ++k) {
    powers.push_back(powers.back());
    MultiplyBy10(powers.back());
  }
  for (const Table& t : tables) {
    for (int i = 0; i < t.count; ++i) {
      const int k = t.step * i;
      const ExtendedBits want = Nearest(powers[static_cast<size_t>(k)]);
      const ExtendedBits got = BitsOf(t.entries[i]);
      EXPECT_TRUE(got.significand == want.significand && got.exponent == want.exponent)
          << t.name << "[" << i << "] (10^" << k << "): got " << Hex(got) << ", want " << Hex(want);
      EXPECT_FALSE(SignBit(t.entries[i])) << t.name << "[" << i << "]";
    }
  }
  // 10^27 is the last power that the format holds exactly.
  EXPECT_TRUE(IsExact(powers[27]));
  EXPECT_FALSE(IsExact(powers[28]));
}

}  // namespace
