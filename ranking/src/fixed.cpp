#include "fixed.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "digits.h"

namespace {

__extension__ typedef unsigned __int128 Wide;
__extension__ typedef unsigned __int128 Bytes16;  // 16 characters, the first in the low byte

// m / 2^shift, 1 <= shift <= 63, rounded to `places` decimals as FixedText
// rounds it, when the rounded value has at most 15 digits (any figure of a
// divider): the product's halves in 64-bit words, the digits built in
// registers and stored in one 16-byte copy (out has room past the text).
// nullptr for any other value.
char* ShortFixedText(bool negative, uint64_t m, int shift, size_t places, char* out) {
  const Wide scaled = static_cast<Wide>(m) * kPowersOfTen[places];
  const uint64_t low = static_cast<uint64_t>(scaled);
  const uint64_t high = static_cast<uint64_t>(scaled >> 64);
  if ((high >> shift) != 0) return nullptr;
  uint64_t q = low >> shift | high << (64 - shift);
  if (q >= kPowersOfTen[15] - 1) return nullptr;
  const uint64_t rest = low & ((uint64_t{1} << shift) - 1);
  const uint64_t half = uint64_t{1} << (shift - 1);
  // Branch-free: which way a figure rounds is anyone's guess.
  q += static_cast<uint64_t>(rest > half) | (static_cast<uint64_t>(rest == half) & q & 1);
  const size_t count = q == 0 ? 1 : static_cast<size_t>(DigitCount(q));
  const size_t n = std::max(count, places + 1);  // the digits shown, at least one before the point
  const size_t whole = n - places;
  char* p = out;
  *p = '-';
  p += negative;
  if (n <= 8) {
    // A volt, a percent, a milliamp: one word of digits, stored twice about the point.
    const uint64_t kept = EightDigits(static_cast<uint32_t>(q)) >> (8 * (8 - n));
    std::memcpy(p, &kept, 8);
    if (places == 0) return p + n;
    p[whole] = '.';
    const uint64_t fraction = kept >> (8 * whole);
    std::memcpy(p + whole + 1, &fraction, 8);
    return p + n + 1;
  }
  // 16 digits, leading zeros in.
  const Bytes16 digits = static_cast<Bytes16>(EightDigits(static_cast<uint32_t>(q / 100000000))) |
                         static_cast<Bytes16>(EightDigits(static_cast<uint32_t>(q % 100000000))) << 64;
  const Bytes16 kept = digits >> (8 * (16 - n));
  const Bytes16 before = (static_cast<Bytes16>(1) << (8 * whole)) - 1;
  const Bytes16 text =
      places == 0 ? kept : (kept & before) | static_cast<Bytes16>('.') << (8 * whole) | (kept & ~before) << 8;
  std::memcpy(p, &text, 16);
  return p + n + (places == 0 ? 0 : 1);
}

}  // namespace

char* FixedText(double value, int decimals, char* out) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  int field = static_cast<int>((bits >> 52) & 0x7ff);
  uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
  int shift = field == 0 ? 1074 : 1075 - field;  // value = m / 2^shift
  uint64_t m = field == 0 ? mantissa : mantissa | uint64_t{1} << 52;
  if (field == 0x7ff) return out + std::snprintf(out, kFixedTextBytes, "%.*f", decimals, value);
  if (decimals < 0 || decimals > 9 || shift <= 0) {
    return std::to_chars(out, out + kFixedTextBytes, value, std::chars_format::fixed, decimals).ptr;
  }
  if constexpr (kDigitsInMemoryOrder) {
    if (shift < 64) {
      char* end = ShortFixedText((bits >> 63) != 0, m, shift, static_cast<size_t>(decimals), out);
      if (end != nullptr) return end;
    }
  }
  // value * 10^decimals = m * 10^decimals / 2^shift exactly, rounded to the
  // nearest integer, ties to even, as printf rounds the exact binary value.
  Wide scaled = static_cast<Wide>(m) * kPowersOfTen[decimals];
  Wide q = 0;
  if (shift < 128) {
    q = scaled >> shift;
    Wide rest = scaled - (q << shift);
    Wide half = static_cast<Wide>(1) << (shift - 1);
    if (rest > half || (rest == half && (q & 1) != 0)) ++q;
  }
  if ((q >> 64) != 0) return std::to_chars(out, out + kFixedTextBytes, value, std::chars_format::fixed, decimals).ptr;
  // Up to 20 digits, and room to read 16 past the start of the fraction.
  char digits[40] = {};
  char* digitsEnd = std::to_chars(digits, digits + 24, static_cast<uint64_t>(q)).ptr;
  size_t count = static_cast<size_t>(digitsEnd - digits);
  size_t places = static_cast<size_t>(decimals);
  char* p = out;
  if ((bits >> 63) != 0) *p++ = '-';
  // At least one digit before the point: 0.0012 is "0" "." "0012".  Copies
  // of 16 bytes where the text is shorter: out has room past it.
  size_t whole = count > places ? count - places : 0;
  if (whole == 0) {
    *p++ = '0';
  } else {
    if (whole <= 16)
      std::memcpy(p, digits, 16);
    else
      std::memcpy(p, digits, whole);
    p += whole;
  }
  if (places > 0) {
    *p++ = '.';
    size_t zeros = count < places ? places - count : 0;
    std::memset(p, '0', 16);                 // places <= 9
    std::memcpy(p + zeros, digits + whole, 16);
    p += places;
  }
  return p;
}

