// Console number input: one blank-delimited number word at a time, converted
// exactly in the 80-bit extended format.
//
//   "12"      -> 12,       ioResult unchanged
//   "1.5E-2"  -> 15 / 10^3 rounded to extended
//   "12V"     -> 12,       ioResult := 106 (error position 3)
//   "-3.5x"   -> 35,       ioResult := 106 (partial value: no scaling, no sign)
//   "1e5120"  -> +infinity
//   "1e5119"  -> overflow trap while scaling (run-time error 205)
// Syntax: [spaces] [+|-] digits [. digits] [(E|e) [+|-] digits]; every part
// but the sign's follower is optional, so "." and "e5" are 0.
//
// Failure numbers stored in ioResult: 106 malformed word, 104 standard input
// cannot be opened, otherwise the errno of a failed read.  End of input (a
// read of 0 bytes, a broken pipe, or a Ctrl-Z byte anywhere) is no error:
// ReadNumber then returns 0, now and at every later call.
#pragma once

#include <cstdint>
#include <string_view>

#include "arith/extended.h"
#include "textio/channel.h"

inline constexpr int kMaxNumberWord = 64;

// Reads the next number word (passing over blanks and line ends) and returns
// its value.  The blank that ends the word stays in the channel for SkipLine.
Extended ReadNumber(TextChannel& ch);
// Discards the rest of the line, its line end (LF, or CR LF) included.
void SkipLine(TextChannel& ch);

struct RealParse {
  Extended value;
  int errorPosition;  // 1-based index of the first offending character; 0 = well-formed
};
// Converts a whole text.  On a malformed text the value is the accumulated
// digits at the offending character, unscaled and unsigned.
RealParse TextToReal(std::string_view text);
// v * 10^n with the factors of textio/powers.h, each step rounded to
// extended; n >= 5120 gives +infinity, n <= -5120 gives +0.
Extended ScaleByPowerOfTen(Extended v, int32_t n);
