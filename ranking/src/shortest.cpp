#include "shortest.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "digits.h"

// The layout below reads characters out of integers in memory order: little-endian only.
#if __has_include(<fmt/format.h>) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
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

__extension__ typedef unsigned __int128 Bytes16;  // 16 characters, the first in the low byte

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
  // integer is a double; above, std::to_chars picks the digits.  A point
  // after the 16th of 17 digits is rare and left to it too.
  const bool fixed = fixedLength <= sciLength;
  if (fixed && ((exponent > 0 && std::fabs(value) >= 0x1p53) || point >= 16))
    return std::to_chars(out, out + kShortestTextBytes, value).ptr;
  // The n digits as characters, held in registers: the 16 first in digits
  // and a 17th in last; they are stored with fixed sizes, and a byte past
  // the text is scratch within kShortestTextBytes.
  const uint64_t high = significand / 100000000;
  const uint64_t a = EightDigits(static_cast<uint32_t>(high % 100000000));
  const uint64_t b = EightDigits(static_cast<uint32_t>(significand % 100000000));
  const Bytes16 padded = static_cast<Bytes16>('0' + high / 100000000) | static_cast<Bytes16>(a) << 8 |
                         static_cast<Bytes16>(b) << 72;  // 17 digits, leading zeros in, but the last
  const int zeros = 17 - n;
  Bytes16 digits = padded;
  unsigned char last = static_cast<unsigned char>(b >> 56);
  if (zeros > 0) {
    digits = padded >> (8 * zeros - 8) >> 8 | static_cast<Bytes16>(last) << (8 * (16 - zeros));
    last = 0;
  }
  auto store16 = [](char* at, Bytes16 bytes) { std::memcpy(at, &bytes, 16); };
  if (fixed && exponent >= 0) {
    // 1820000: at most 16 digits (below 2^53) and five zeros
    store16(p, digits);
    std::memcpy(p + n, "00000000", 8);
    return p + n + exponent;
  }
  if (fixed && point > 0) {
    // 123.45
    Bytes16 before = (static_cast<Bytes16>(1) << (8 * point)) - 1;
    Bytes16 text = (digits & before) | static_cast<Bytes16>('.') << (8 * point) | (digits & ~before) << 8;
    store16(p, text);
    p[16] = static_cast<char>(digits >> 120);
    p[17] = static_cast<char>(last);
    return p + n + 1;
  }
  if (fixed) {
    // 0.00123: at most three zeros after the point, or scientific is shorter
    std::memcpy(p, "0.000000", 8);
    store16(p + 2 - point, digits);
    p[18 - point] = static_cast<char>(last);
    return p + fixedLength;
  }
  // 1.2345e-07, 5e-324
  p[0] = static_cast<char>(digits);
  p[1] = '.';
  store16(p + 2, digits >> 8 | static_cast<Bytes16>(last) << 120);
  char* e = p + (n > 1 ? n + 1 : 1);
  e[0] = 'e';
  e[1] = sciExponent < 0 ? '-' : '+';
  if (absSci >= 100) {
    e[2] = static_cast<char>('0' + absSci / 100);
    std::memcpy(e + 3, kPairs + 2 * (absSci % 100), 2);
    return e + 5;
  }
  std::memcpy(e + 2, kPairs + 2 * absSci, 2);
  return e + 4;
}

#else

char* ShortestText(double value, char* out) { return std::to_chars(out, out + kShortestTextBytes, value).ptr; }

#endif

char* NumberText(double value, char* out) {
  if (!std::isfinite(value)) return static_cast<char*>(std::memcpy(out, "null", 4)) + 4;
  return ShortestText(value, out);
}
