// Decimal digits as characters held in integers, for the lists' number
// writers (ShortestText, FixedText), which store them with fixed-size copies.
//
//   EightDigits(1234567)  -> the bytes "01234567", '0' in the low byte
//   DigitCount(1820000)   -> 7
//   kPowersOfTen[3]       -> 1000
//
// The first character sits in the low byte, the order of a little-endian
// machine's memory: the writers use EightDigits only where kDigitsInMemoryOrder.
#pragma once

#include <cstdint>

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
inline constexpr bool kDigitsInMemoryOrder = true;
#else
inline constexpr bool kDigitsInMemoryOrder = false;
#endif

inline constexpr uint64_t kPowersOfTen[] = {1,
                                            10,
                                            100,
                                            1000,
                                            10000,
                                            100000,
                                            1000000,
                                            10000000,
                                            100000000,
                                            1000000000,
                                            10000000000,
                                            100000000000,
                                            1000000000000,
                                            10000000000000,
                                            100000000000000,
                                            1000000000000000,
                                            10000000000000000,
                                            100000000000000000,
                                            1000000000000000000,
                                            10000000000000000000u};

// The eight digits of v < 10^8 as characters, leading zeros included, the
// first in the low byte: each step splits every lane in two with a multiply.
inline uint64_t EightDigits(uint32_t v) {
  uint64_t halves = v / 10000 | static_cast<uint64_t>(v % 10000) << 32;  // 2 x 4 digits
  uint64_t hundreds = (halves * 10486 >> 20) & 0x0000007f0000007f;        // lane / 100
  uint64_t pairs = hundreds | (halves - hundreds * 100) << 16;            // 4 x 2 digits
  uint64_t tens = (pairs * 103 >> 10) & 0x000f000f000f000f;               // lane / 10
  return (tens | (pairs - tens * 10) << 8) | 0x3030303030303030;
}

// The digit count of v > 0: from its bit length, then one compare.
inline int DigitCount(uint64_t v) {
  int bits = 64 - __builtin_clzll(v);
  int guess = (bits * 1233) >> 12;  // 1233 / 4096 is just below log10(2)
  return guess + (v >= kPowersOfTen[guess] ? 1 : 0);
}
