#include "textio/real_format.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>

#include "textio/powers.h"

namespace {

constexpr int kMaxDecimals = 216;
// Fixed form up to e = 35: from 2^120 up the exponent form takes over.
constexpr int kMaxFixedExponent = 35;
constexpr int kDigitsOfG = 18;
// 10^0 .. 10^18.
constexpr auto kIntPowersOfTen = [] {
  std::array<int64_t, kDigitsOfG + 1> p{};
  p[0] = 1;
  for (size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
  return p;
}();

// The count lowest decimal digits of v >= 0, leading zeros included.
void PutDigits(int64_t v, int count, char* out) {
  for (int i = count - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
}

// The text is built left to right, without the blanks in front.
struct TextBuilder {
  char chars[kMaxRealText];
  int length = 0;
  void Put(char c) {
    assert(length < kMaxRealText);
    chars[length++] = c;
  }
  void Put(const char* s, int n) {
    for (int i = 0; i < n; ++i) Put(s[i]);
  }
};

// Blanks in front up to w characters; a longer text stays whole.
RealText PadToWidth(const TextBuilder& t, int w) {
  RealText r;
  const int pad = std::max(w - t.length, 0);
  std::fill(r.chars, r.chars + pad, ' ');
  std::copy(t.chars, t.chars + t.length, r.chars + pad);
  r.length = pad + t.length;
  r.chars[r.length] = '\0';
  return r;
}

// "[-]ddd.ddd": m + d digits from s (m + 1 when the head is "1").
void PutFixed(TextBuilder& t, bool neg, Extended s, int e, int d) {
  const int m = e + 1;
  const DigitString ds = RoundedDigits(s, m + d);
  if (neg) t.Put('-');
  // 12345[.678]: a head "1" (s >= 10, or a carry) stands before the m integer digits.
  if (ds.head) t.Put('1');
  t.Put(ds.digits, m);
  if (d > 0) {
    t.Put('.');
    t.Put(ds.digits + m, d);
  }
}

// "[- ]d.dE+eeee" with n significant digits.  When s >= 10 the head takes
// the first place and the last of the n rounded digits is not shown:
// 1.06e37 (s = 10.6) gives " 1.0E+0037".
void PutExponent(TextBuilder& t, bool neg, Extended s, int e, int w) {
  const int n = std::clamp(w - 8, 2, 18);
  const DigitString ds = RoundedDigits(s, n);
  char shown[18];
  if (ds.head) {
    ++e;
    shown[0] = '1';
    std::copy(ds.digits, ds.digits + n - 1, shown + 1);
  } else {
    std::copy(ds.digits, ds.digits + n, shown);
  }
  assert(e < 10000);
  t.Put(neg ? '-' : ' ');
  t.Put(shown[0]);
  t.Put('.');
  t.Put(shown + 1, n - 1);
  t.Put("E+", 2);
  for (int p = 1000; p > 0; p /= 10) t.Put(static_cast<char>('0' + e / p % 10));
}

}  // namespace

RealText RealToText(Extended x, int width, int decimals) {
  const int w = std::min(width, kMaxRealText);
  TextBuilder t;
  // Step 1: non-finite values, tested before any arithmetic touches x.
  if (IsNaN(x)) {
    t.Put("Nan", 3);
    return PadToWidth(t, w);
  }
  if (IsInf(x)) {
    t.Put(SignBit(x) ? "-Inf" : "+Inf", 4);
    return PadToWidth(t, w);
  }
  // Steps 2-4.  Negative decimals are never asked for; they count as 0.
  const bool neg = SignBit(x);
  const Extended a = neg ? -x : x;
  const int d = std::clamp(decimals, 0, kMaxDecimals);
  int e = 0;
  Extended s = a;
  if (a >= Extended(10)) {
    const ScaledMagnitude sm = DecimalScale(a);
    e = sm.exponent;
    s = sm.scaled;
  }
  if (e > kMaxFixedExponent) {
    PutExponent(t, neg, s, e, w);
  } else {
    PutFixed(t, neg, s, e, d);
  }
  return PadToWidth(t, w);
}

ScaledMagnitude DecimalScale(Extended a) {
  assert(!IsNaN(a) && !IsInf(a) && a >= Extended(10));
  int e = 0;
  for (;;) {
    // a stays at least 1 (19728 / 65536 lies below log10(2) by a margin far
    // above the rounding error), so b >= 0 and the division is a floor.
    const int b = BinaryExponent(a);
    const int k = b * 19728 / 65536;
    if (k == 0) break;
    e += k;
    // The factors and their order of ScaleByPowerOfTen for the exponent -k.
    a = DivideByPowerOfTen(a, k);
  }
  return {e, a};
}

DigitString RoundedDigits(Extended s, int n) {
  assert(n >= 1 && n <= kMaxDigits);
  assert(s >= Extended(0) && s < Extended(16));
  DigitString r;  // only the n digits and their terminator are written
  r.length = n;
  // Step 1: y = s * 10^17 rounded to an integer, ties to even: s's units
  // digit and 17 decimals, below 1.6e18.
  int64_t y = RoundToInt64(s * smallPowers[17]);
  // Step 2: a 19th digit (s >= 10) becomes the head, so y keeps 18 digits.
  r.head = y >= kIntPowersOfTen[kDigitsOfG];
  if (r.head) y -= kIntPowersOfTen[kDigitsOfG];
  // Step 3: the digits, from y's 18 with leading zeros.
  if (n >= kDigitsOfG) {
    // Step 4: 123456789012345678[0+], no rounding.
    PutDigits(y, kDigitsOfG, r.digits);
    std::fill(r.digits + kDigitsOfG, r.digits + n, '0');
  } else {
    // Step 5: y's first n digits, half up at the next one; a carry out of
    // the first digit makes the head.  Only those n + 1 digits are made.
    // 1 <= n < kDigitsOfG here: both powers lie inside the table.
    const auto digits = static_cast<size_t>(n);
    const int64_t leading = y / kIntPowersOfTen[kDigitsOfG - 1 - digits];
    int64_t kept = leading / 10 + (leading % 10 >= 5 ? 1 : 0);
    if (kept == kIntPowersOfTen[digits]) {
      assert(!r.head);
      r.head = true;
      kept = 0;
    }
    PutDigits(kept, n, r.digits);
  }
  r.digits[n] = '\0';
  return r;
}
