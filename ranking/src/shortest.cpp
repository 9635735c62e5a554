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

// The n decimal digits of v, at out; n is v's digit count.
void Digits(uint64_t v, int n, char* out) {
  char* p = out + n;
  while (v >= 100) {
    uint64_t pair = v % 100;
    v /= 100;
    p -= 2;
    std::memcpy(p, kPairs + 2 * pair, 2);
  }
  if (v >= 10) {
    p -= 2;
    std::memcpy(p, kPairs + 2 * v, 2);
  } else {
    *--p = static_cast<char>('0' + v);
  }
}

int DigitCount(uint64_t v) {
  int n = 1;
  while (v >= 10000) v /= 10000, n += 4;
  while (v >= 10) v /= 10, ++n;
  return n;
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
  if (fixedLength <= sciLength) {
    if (exponent > 0) {
      // Trailing zeros stand for the exact integer only below 2^53, where
      // every integer is a double; above, std::to_chars picks the digits.
      if (std::fabs(value) >= 0x1p53) return std::to_chars(out, out + kShortestTextBytes, value).ptr;
      Digits(significand, n, p);
      std::memset(p + n, '0', static_cast<size_t>(exponent));
      return p + n + exponent;
    }
    if (exponent == 0) {
      Digits(significand, n, p);
      return p + n;
    }
    if (point > 0) {
      // 123.45: the digits, and the point moved in among them.
      Digits(significand, n, p);
      std::memmove(p + point + 1, p + point, static_cast<size_t>(n - point));
      p[point] = '.';
      return p + n + 1;
    }
    // 0.00123
    *p++ = '0';
    *p++ = '.';
    std::memset(p, '0', static_cast<size_t>(-point));
    p += -point;
    Digits(significand, n, p);
    return p + n;
  }
  // 1.2345e-07, 5e-324
  Digits(significand, n, p + 1);
  p[0] = p[1];
  if (n > 1) {
    p[1] = '.';
    p += n + 1;
  } else {
    p += 1;
  }
  *p++ = 'e';
  *p++ = sciExponent < 0 ? '-' : '+';
  if (absSci >= 100) {
    *p++ = static_cast<char>('0' + absSci / 100);
    std::memcpy(p, kPairs + 2 * (absSci % 100), 2);
  } else {
    std::memcpy(p, kPairs + 2 * absSci, 2);
  }
  return p + 2;
}

#else

char* ShortestText(double value, char* out) { return std::to_chars(out, out + kShortestTextBytes, value).ptr; }

#endif
