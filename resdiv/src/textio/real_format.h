// RealToText: the one rendering of real numbers, in a fixed form with a
// given number of decimals, or an exponent form from 2^120 up.
//
//   RealToText(0.125, 3, 2)          -> "0.13"      (decimal digits round half up)
//   RealToText(1.25, 3, 1)           -> "1.3"
//   RealToText(-0.0, 3, 2)           -> "-0.00"
//   RealToText(12.345600128f, 2, 3)  -> "12.346"
//   RealToText(1e20f, 3, 2)          -> "100000002004087734300.00" (18 significant digits, then zeros)
//   RealToText(0x1p120, 3, 2)        -> " 1.3E+0036"
//   RealToText(-3e38f, 4, 6)         -> "-3.0E+0038"
//   RealToText(NaN, 4, 0)            -> " Nan";  +inf -> "+Inf";  -inf, width 5 -> " -Inf"
// Blanks in front pad the text to min(width, 255) characters; it is never
// cut.  The text has at most 255 characters.  Nothing is allocated and no
// floating-point exception arises for any input.
#pragma once

#include <string_view>

#include "arith/extended.h"

inline constexpr int kMaxRealText = 255;

struct RealText {
  char chars[kMaxRealText + 1];
  int length;
  std::string_view view() const { return {chars, static_cast<size_t>(length)}; }
};

// width and decimals are at least 0.
RealText RealToText(Extended x, int width, int decimals);

struct ScaledMagnitude {
  int exponent;      // e: a = s * 10^e
  Extended scaled;   // s, 1 <= s < 16 (approximately; see DecimalScale)
};
// For finite a >= 10: repeatedly divides by 10^floor(b * 19728 / 65536).
ScaledMagnitude DecimalScale(Extended a);

inline constexpr int kMaxDigits = 253;  // 37 integer digits + 216 decimals
struct DigitString {
  bool head;                      // the leading "1" when s >= 10 or a carry ran out
  int length;                     // n
  char digits[kMaxDigits + 1];    // n decimal digits
};
// 0 <= s < 16, 1 <= n <= kMaxDigits: the 18-digit string of s * 10^17
// (ties to even), then rounded half up at the n-th digit.
DigitString RoundedDigits(Extended s, int n);
