// Number words from a text channel, and their conversion.
#include "textio/number_input.h"

#include <limits>

#include "textio/io_result.h"
#include "textio/powers.h"

namespace {

constexpr int kLastBlank = 32;    // codes 0 to 32 separate number words

// Passes over blanks and line ends; true at end of input.
bool SkipBlanks(TextChannel& ch) {
  for (;;) {
    const int c = GetInputChar(ch);
    if (c == kEndOfInput) return true;
    if (c > kLastBlank) {
      PushBack(ch);
      return false;
    }
  }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// v * 10 + digit, each step rounded to extended.
Extended AddDigit(Extended v, char digit) {
  v = v * Extended(10);
  return v + Extended(digit - '0');
}

// Exponent digits saturate instead of wrapping: every magnitude from 5120 up
// scales alike, so a saturated exponent still gives the right infinity or 0.
constexpr int32_t kExponentCap = std::numeric_limits<int32_t>::max();

int32_t AddExponentDigit(int32_t e, char digit) {
  const int d = digit - '0';
  if (e > (kExponentCap - d) / 10) return kExponentCap;
  return e * 10 + d;
}

int32_t ClampToInt32(int64_t n) {
  if (n > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (n < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(n);
}

}  // namespace

Extended ReadNumber(TextChannel& ch) {
  // Step 1: end of input before any word is 0, not an error.
  if (SkipBlanks(ch)) return Extended(0);
  // Step 2: the word; its terminating blank stays for SkipLine.
  char word[kMaxNumberWord];
  int length = 0;
  while (length < kMaxNumberWord) {
    const int c = GetInputChar(ch);
    if (c == kEndOfInput) break;
    if (c <= kLastBlank) {
      PushBack(ch);
      break;
    }
    word[length++] = static_cast<char>(c);
  }
  // Step 3: a malformed word still yields its partial value.
  const RealParse parsed = TextToReal(std::string_view(word, static_cast<size_t>(length)));
  if (parsed.errorPosition != 0) runState.ioResult = kErrMalformedNumber;
  return parsed.value;
}

void SkipLine(TextChannel& ch) {
  for (;;) {
    const int c = GetInputChar(ch);
    if (c == kEndOfInput || c == '\n') return;
    // CR ends the line only as CR LF or at the end of input.
    if (c == '\r') {
      const int next = GetInputChar(ch);
      if (next == kEndOfInput || next == '\n') return;
      PushBack(ch);
    }
  }
}

RealParse TextToReal(std::string_view text) {
  const size_t n = text.size();
  const int tooShort = static_cast<int>(n) + 1;
  size_t i = 0;
  Extended v = Extended(0);
  // Positions are 1-based; words are at most 64 characters, but any text is safe.
  auto errorAt = [&v](size_t index) { return RealParse{v, static_cast<int>(index) + 1}; };

  // Step 1: leading spaces, then an optional sign that must not end the text.
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == n) return {v, tooShort};

  // Step 2: digits before and after the point, k counting the latter.
  int64_t k = 0;
  for (; i < n && IsDigit(text[i]); ++i) v = AddDigit(v, text[i]);
  if (i < n && text[i] == '.') {
    for (++i; i < n && IsDigit(text[i]); ++i, ++k) v = AddDigit(v, text[i]);
  }

  // Step 3: the exponent, at least one digit after "E" and its sign.
  int32_t e = 0;
  if (i < n && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    bool negativeExponent = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
      negativeExponent = text[i] == '-';
      ++i;
    }
    if (i == n) return {v, tooShort};
    if (!IsDigit(text[i])) return errorAt(i);
    for (; i < n && IsDigit(text[i]); ++i) e = AddExponentDigit(e, text[i]);
    if (negativeExponent) e = -e;
  }
  if (i < n) return errorAt(i);

  // Steps 4 and 5: scale, then sign.
  v = ScaleByPowerOfTen(v, ClampToInt32(int64_t{e} - k));
  if (negative) v = -v;
  return {v, 0};
}

Extended ScaleByPowerOfTen(Extended v, int32_t n) {
  if (n == 0) return v;
  if (n >= kPowerLimit) return Extended(std::numeric_limits<float>::infinity());
  if (n <= -kPowerLimit) return Extended(0);
  return n > 0 ? MultiplyByPowerOfTen(v, n) : DivideByPowerOfTen(v, -n);
}
