#include "shortest.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#if __has_include(<fmt/format.h>)
#define FMT_HEADER_ONLY
#include <fmt/format.h>
#define RESDIV_DRAGONBOX 1
#endif

#ifdef RESDIV_DRAGONBOX

namespace {

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Eight decimal digits of v < 10^8, leading zeros included.
void EightDigits(uint32_t v, char* out) {
  uint32_t high = v / 10000;
  uint32_t low = v % 10000;
  std::memcpy(out, kPairs + 2 * (high / 100), 2);
  std::memcpy(out + 2, kPairs + 2 * (high % 100), 2);
  std::memcpy(out + 4, kPairs + 2 * (low / 100), 2);
  std::memcpy(out + 6, kPairs + 2 * (low % 100), 2);
}

constexpr uint64_t kPowersOfTen[] = {1,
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

// The digit count of v > 0: from its bit length, then one compare.
int DigitCount(uint64_t v) {
  int bits = 64 - __builtin_clzll(v);
  int guess = (bits * 1233) >> 12;  // 1233 / 4096 is just below log10(2)
  return guess + (v >= kPowersOfTen[guess] ? 1 : 0);
}

// The 17 digits of v < 10^17 with leading zeros at out[0..17); a significand
// of a double has at most 17.
void SeventeenDigits(uint64_t v, char* out) {
  uint64_t high = v / 100000000;
  uint32_t low = static_cast<uint32_t>(v % 100000000);
  out[0] = static_cast<char>('0' + high / 100000000);
  EightDigits(static_cast<uint32_t>(high % 100000000), out + 1);
  EightDigits(low, out + 9);
}

}  // namespace

char* ShortestText(double value, char* out) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  if (!std::isfinite(value)) return std::to_chars(out, out + kShortestTextBytes, value).ptr;
  char* p = out;
  if ((bits >> 63) != 0) *p++ = '-';
  if ((bits << 1) == 0) {
    *p++ = '0';
    return p;
  }
  auto decimal = fmt::detail::dragonbox::to_decimal(value);
  uint64_t significand = decimal.significand;
  int exponent = decimal.exponent;  // value = significand * 10^exponent
  while (significand % 10 == 0) significand /= 10, ++exponent;
  const int n = DigitCount(significand);
  const int point = exponent + n;  // digits before the decimal point
  const int sciExponent = point - 1;
  const int absSci = sciExponent < 0 ? -sciExponent : sciExponent;
  const int sciLength = n + (n > 1 ? 1 : 0) + 2 + (absSci >= 100 ? 3 : 2);
  const int fixedLength = exponent >= 0 ? n + exponent : point > 0 ? n + 1 : 2 - exponent;
  // Trailing zeros stand for the exact integer only below 2^53, where every
  // integer is a double; above, std::to_chars picks the digits.
  const bool fixed = fixedLength <= sciLength;
  if (fixed && exponent > 0 && std::fabs(value) >= 0x1p53) return std::to_chars(out, out + kShortestTextBytes, value).ptr;
  // The text is laid out in t with copies of fixed sizes (no branch on the
  // digit count), then copied out whole; bytes past its end are scratch.
  char all[40];
  SeventeenDigits(significand, all);
  const char* d = all + 17 - n;
  char t[64];
  char* s = t + 8;
  int length;
  if (fixed && exponent >= 0) {
    // 1820000
    std::memcpy(s, d, 17);
    std::memset(s + n, '0', 8);
    length = n + exponent;
  } else if (fixed && point > 0) {
    // 123.45
    std::memcpy(s, d, 17);
    s[point] = '.';
    std::memcpy(s + point + 1, d + point, 17);
    length = n + 1;
  } else if (fixed) {
    // 0.00123: at most three zeros after the point, or scientific is shorter
    s[0] = '0';
    s[1] = '.';
    std::memset(s + 2, '0', 4);
    std::memcpy(s + 2 - point, d, 17);
    length = 2 - exponent;
  } else {
    // 1.2345e-07, 5e-324
    s[0] = d[0];
    s[1] = '.';
    std::memcpy(s + 2, d + 1, 16);
    char* e = s + (n > 1 ? n + 1 : 1);
    e[0] = 'e';
    e[1] = sciExponent < 0 ? '-' : '+';
    if (absSci >= 100) {
      e[2] = static_cast<char>('0' + absSci / 100);
      std::memcpy(e + 3, kPairs + 2 * (absSci % 100), 2);
    } else {
      std::memcpy(e + 2, kPairs + 2 * absSci, 2);
    }
    length = sciLength;
  }
  if (p != out) {
    *--s = '-';
    ++length;
  }
  std::memcpy(out, s, kShortestTextBytes);
  return out + length;
}

#else

char* ShortestText(double value, char* out) { return std::to_chars(out, out + kShortestTextBytes, value).ptr; }

#endif
