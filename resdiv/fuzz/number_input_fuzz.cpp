// libFuzzer target for the console number input.
//
// Each input is used twice:
//   1. as one text for TextToReal, whose error position must equal that of an
//      independent recognizer of the number syntax (a transition table);
//   2. as console input on a pipe, read with ReadNumber and SkipLine until it
//      is used up; every value must have the bits TextToReal gives for the
//      word that an independent splitter finds at that point.
// Any disagreement aborts.  Floating-point exceptions stay masked.
#include <fenv.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "textio/channel.h"
#include "textio/io_result.h"
#include "textio/number_input.h"

namespace {

// Inputs up to this size fit into a pipe without a reader (pipe capacity).
constexpr size_t kMaxInput = 4096;

[[noreturn]] void Fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "number_input_fuzz: %s for text of %zu bytes: \"", what, text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 32 && c < 127) {
      std::fputc(c, stderr);
    } else {
      std::fprintf(stderr, "\\x%02X", c);
    }
  }
  std::fprintf(stderr, "\"\n");
  std::abort();
}

// The number syntax as a transition table.  Classes: space, sign, digit,
// point, exponent letter, other.
enum Class { kSpace, kSign, kDigit, kPoint, kExpLetter, kOther, kClassCount };
enum State { kStart, kSigned, kWhole, kFraction, kExpMark, kExpSigned, kExpDigits, kStateCount };
constexpr int kReject = -1;
constexpr int kNext[kStateCount][kClassCount] = {
    //          space    sign       digit       point      E/e       other
    /*Start*/ {kStart, kSigned, kWhole, kFraction, kExpMark, kReject},
    /*Signed*/ {kReject, kReject, kWhole, kFraction, kExpMark, kReject},
    /*Whole*/ {kReject, kReject, kWhole, kFraction, kExpMark, kReject},
    /*Fraction*/ {kReject, kReject, kFraction, kReject, kExpMark, kReject},
    /*ExpMark*/ {kReject, kExpSigned, kExpDigits, kReject, kReject, kReject},
    /*ExpSigned*/ {kReject, kReject, kExpDigits, kReject, kReject, kReject},
    /*ExpDigits*/ {kReject, kReject, kExpDigits, kReject, kReject, kReject},
};
constexpr bool kAccepting[kStateCount] = {false, false, true, true, false, false, true};

Class ClassOf(char c) {
  switch (c) {
    case ' ': return kSpace;
    case '+': case '-': return kSign;
    case '.': return kPoint;
    case 'e': case 'E': return kExpLetter;
    default: return c >= '0' && c <= '9' ? kDigit : kOther;
  }
}

// 0 when well-formed, else the 1-based position of the first offending
// character, or the length plus 1 when the text ends too early.
int SyntaxErrorPosition(std::string_view text) {
  int state = kStart;
  for (size_t i = 0; i < text.size(); ++i) {
    state = kNext[state][ClassOf(text[i])];
    if (state == kReject) return static_cast<int>(i) + 1;
  }
  return kAccepting[state] ? 0 : static_cast<int>(text.size()) + 1;
}

bool SameBits(Extended a, Extended b) {
  constexpr size_t kExtendedBytes = 10;  // the x87 format; the rest is padding
  return std::memcmp(&a, &b, kExtendedBytes) == 0;
}

bool LeadingMinus(std::string_view text) {
  const size_t i = text.find_first_not_of(' ');
  return i != std::string_view::npos && text[i] == '-';
}

void CheckConversion(std::string_view text) {
  const RealParse r = TextToReal(text);
  if (r.errorPosition != SyntaxErrorPosition(text)) Fail("error position differs", text);
  if (IsNaN(r.value)) Fail("not-a-number", text);
  // The partial value of a malformed text is unsigned; a well-formed one has its text's sign.
  const bool negative = r.errorPosition == 0 && LeadingMinus(text);
  if (SignBit(r.value) != negative) Fail("sign differs", text);
  // Up to 18 digits and nothing else: the accumulation is exact.
  if (!text.empty() && text.size() <= 18 && text.find_first_not_of("0123456789") == std::string_view::npos) {
    int64_t whole = 0;
    for (const char c : text) whole = whole * 10 + (c - '0');
    if (RoundToInt64(r.value) != whole) Fail("integer value differs", text);
  }
}

bool IsBlank(unsigned char c) { return c <= 32; }

// Reads the whole input through a console channel and compares each value
// with the word that plain splitting finds: blanks passed over, at most 64
// characters, the rest of the line up to its line feed discarded, nothing
// after a Ctrl-Z.
void CheckChannel(const uint8_t* data, size_t size) {
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  if (size > 0 && write(fds[1], data, size) != static_cast<ssize_t>(size)) std::abort();
  close(fds[1]);
  TextChannel ch = ConsoleChannel(fds[0]);
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::string_view input = all.substr(0, all.find('\x1a'));

  runState.ioResult = 0;
  int32_t wantIo = 0;
  size_t at = 0;
  // Until the input is used up each read consumes a byte; then two more reads give 0.
  for (int afterEnd = 0; afterEnd < 2;) {
    if (at == input.size()) ++afterEnd;
    while (at < input.size() && IsBlank(static_cast<unsigned char>(input[at]))) ++at;
    size_t end = at;
    while (end < input.size() && end - at < kMaxNumberWord && !IsBlank(static_cast<unsigned char>(input[end]))) ++end;
    const std::string_view word = input.substr(at, end - at);
    Extended want = Extended(0);
    if (!word.empty()) {
      const RealParse r = TextToReal(word);
      want = r.value;
      if (r.errorPosition != 0) wantIo = kErrMalformedNumber;
    }
    const size_t lineFeed = input.find('\n', end);
    at = lineFeed == std::string_view::npos ? input.size() : lineFeed + 1;

    const Extended got = ReadNumber(ch);
    SkipLine(ch);
    if (!SameBits(got, want)) Fail("ReadNumber value differs", all);
    if (runState.ioResult != wantIo) Fail("ioResult differs", all);
    if (ch.position < 0 || ch.position > ch.count || ch.count > kChannelBufferSize) Fail("buffer state broken", all);
  }
  close(fds[0]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fedisableexcept(FE_ALL_EXCEPT);
  if (size > kMaxInput) return 0;
  CheckConversion(std::string_view(reinterpret_cast<const char*>(data), size));
  CheckChannel(data, size);
  return 0;
}
