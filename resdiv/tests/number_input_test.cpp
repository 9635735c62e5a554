#include "textio/number_input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "process/run_errors.h"
#include "textio/channel.h"
#include "textio/powers.h"
#include "textio/system_calls.h"

namespace {

using namespace std::string_literals;
__extension__ typedef unsigned __int128 U128;

// ---------------------------------------------------------------------------
// Exact model of the conversion: every step of the algorithm computed exactly
// and rounded once to a 64-bit significand (ties to even), with the extended
// format's denormal range and overflow to infinity.

constexpr int kLowestBit = -16382 - 63;  // exponent of a denormal's lowest significand bit
constexpr int kHighestBit = 16383 - 63;  // largest exponent of a finite value's lowest bit

struct Model {
  bool negative = false;
  bool infinite = false;
  bool overflowed = false;  // some rounded step went beyond the finite range
  uint64_t sig = 0;         // value = sig * 2^exp; 0 is zero
  int exp = 0;
};

int BitLength(U128 m) {
  int n = 0;
  for (; m != 0; m >>= 1) ++n;
  return n;
}

// m * 2^e, plus an infinitesimal when sticky, rounded to the extended format.
Model Round(U128 m, int e, bool sticky) {
  Model r;
  if (m == 0) return r;
  int shift = BitLength(m) - 64;
  if (kLowestBit - e > shift) shift = kLowestBit - e;
  if (shift > 0) {
    bool half = false;
    bool below = sticky;
    if (shift - 1 >= 128) {
      below = true;
    } else {
      half = ((m >> (shift - 1)) & 1) != 0;
      below = below || (m & ((U128{1} << (shift - 1)) - 1)) != 0;
    }
    U128 kept = shift >= 128 ? 0 : m >> shift;
    if (half && (below || (kept & 1) != 0)) ++kept;
    e += shift;
    if (kept >> 64 != 0) {
      kept >>= 1;
      ++e;
    }
    m = kept;
  } else {
    m <<= -shift;
    e += shift;
  }
  if (m != 0 && e > kHighestBit) {
    r.infinite = true;
    r.overflowed = true;
    return r;
  }
  r.sig = static_cast<uint64_t>(m);
  r.exp = e;
  return r;
}

Model FromExtended(Extended x) {
  unsigned char bytes[sizeof(Extended)];
  std::memcpy(bytes, &x, sizeof bytes);
  Model r;
  std::memcpy(&r.sig, bytes, sizeof r.sig);
  const int biased = (bytes[8] | bytes[9] << 8) & 0x7FFF;
  r.exp = (biased == 0 ? 1 : biased) - 16383 - 63;
  return r;
}

Model Multiply(const Model& a, const Model& b) {
  if (a.infinite) return a;
  if (a.sig == 0) return Model{};
  Model r = Round(U128{a.sig} * b.sig, a.exp + b.exp, false);
  r.overflowed = r.overflowed || a.overflowed;
  return r;
}

// a / b for a finite nonzero b, by long division to 65 quotient bits plus a
// sticky remainder.
Model Divide(Model a, const Model& b) {
  if (a.infinite || a.sig == 0) return a;
  while ((a.sig >> 63) == 0) {
    a.sig <<= 1;
    --a.exp;
  }
  U128 q = (U128{a.sig} << 64) / b.sig;
  U128 rest = (U128{a.sig} << 64) % b.sig;
  int e = a.exp - b.exp - 64;
  while ((q >> 64) == 0) {
    rest <<= 1;
    q <<= 1;
    if (rest >= b.sig) {
      rest -= b.sig;
      q |= 1;
    }
    --e;
  }
  return Round(q, e, rest != 0);
}

// v * 10 + digit, each step rounded; v is integer-valued.
Model AddDigit(const Model& v, int digit) {
  const Model ten = FromExtended(smallPowers[1]);
  const Model t = Multiply(v, ten);
  if (t.infinite) return t;
  if (t.sig == 0) return Round(static_cast<U128>(digit), 0, false);
  if (t.exp >= 60) return t;  // the digit is below half an ulp
  const U128 whole = t.exp >= 0 ? U128{t.sig} << t.exp : U128{t.sig} >> -t.exp;
  return Round(whole + static_cast<U128>(digit), 0, false);
}

Model Scale(Model v, int64_t n) {
  if (n == 0) return v;
  if (n >= kPowerLimit) {
    v.infinite = true;
    return v;
  }
  if (n <= -kPowerLimit) return Model{};
  const int64_t m = n > 0 ? n : -n;
  const Model factors[] = {
      FromExtended(smallPowers[m % 32]),
      FromExtended(middlePowers[(m / 32) % 16]),
      FromExtended(largePowers[m / 512]),
  };
  for (const Model& f : factors) v = n > 0 ? Multiply(v, f) : Divide(v, f);
  return v;
}

// The algorithm's value of a well-formed text.
Model Convert(const std::string& text) {
  size_t i = 0;
  Model v;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  int64_t k = 0;
  bool fraction = false;
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    if (text[i] == '.') {
      fraction = true;
    } else {
      v = AddDigit(v, text[i] - '0');
      k += fraction ? 1 : 0;
    }
  }
  int64_t e = 0;
  if (i < text.size()) e = std::stoll(text.substr(i + 1));
  v = Scale(v, e - k);
  v.negative = negative;
  return v;
}

// ---------------------------------------------------------------------------

struct Bits {
  uint64_t sig;
  unsigned signExp;
  bool operator==(const Bits&) const = default;
};

Bits BitsOf(Extended x) {
  unsigned char bytes[sizeof(Extended)];
  std::memcpy(bytes, &x, sizeof bytes);
  Bits b{};
  std::memcpy(&b.sig, bytes, sizeof b.sig);
  b.signExp = static_cast<unsigned>(bytes[8] | bytes[9] << 8);
  return b;
}

Bits BitsOf(const Model& m) {
  Bits b{};
  if (m.infinite) {
    b = {uint64_t{1} << 63, 0x7FFF};
  } else if (m.sig != 0) {
    b = {m.sig, (m.sig >> 63) != 0 ? static_cast<unsigned>(m.exp + 16383 + 63) : 0};
  }
  if (m.negative) b.signExp |= 0x8000;
  return b;
}

std::string Hex(const Bits& b) {
  char text[40];
  std::snprintf(text, sizeof text, "%04X:%016" PRIX64, b.signExp, b.sig);
  return text;
}

// Escapes control bytes so that a failing row names its input readably.
std::string Printable(const std::string& s) {
  std::string out;
  for (const char byte : s) {
    const auto c = static_cast<unsigned char>(byte);
    if (c < 32 || c > 126) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", c);
      out += code;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// A console channel reading the given bytes from a pipe whose writer is gone.
class PipeInput {
 public:
  explicit PipeInput(const std::string& bytes) {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(fds[1], bytes.data() + done, bytes.size() - done);
      if (n <= 0) std::abort();
      done += static_cast<size_t>(n);
    }
    close(fds[1]);
    fd_ = fds[0];
    ch = ConsoleChannel(fd_);
  }
  ~PipeInput() { close(fd_); }
  PipeInput(const PipeInput&) = delete;
  PipeInput& operator=(const PipeInput&) = delete;

  TextChannel ch;

 private:
  int fd_ = -1;
};

class NumberInputTest : public testing::Test {
 protected:
  void SetUp() override {
    LoadMaskedFloatEnvironment();
    ResetRunState();
  }
  void TearDown() override {
    ResetSystemCalls();
    ResetRunState();
  }
};

TEST_F(NumberInputTest, EdgeCaseLinesGiveTheAlgorithmsExactBits) {
  struct Case {
    std::string line;      // the whole input
    std::string expected;  // well-formed text whose exact conversion is the expected value
    int32_t io;            // ioResult afterwards
    bool overflows;        // the conversion raises the overflow exception
  };
  const Case cases[] = {
      {"12\n", "12", 0, false},
      {"  12.5  \n", "12.5", 0, false},  // blanks around the word
      {"\t7\n", "7", 0, false},
      {"+7\n", "7", 0, false},
      {"-0.5\n", "-0.5", 0, false},
      {".5\n", ".5", 0, false},
      {"5.\n", "5.", 0, false},
      {"1e3\n", "1e3", 0, false},
      {"1.5E-2\n", "1.5E-2", 0, false},  // 15 / 10^3
      {".\n", "0", 0, false},
      {"e5\n", "0", 0, false},
      {"-e5\n", "-0", 0, false},  // negative zero
      {"-\n", "0", kErrMalformedNumber, false},
      {"1e\n", "1", kErrMalformedNumber, false},
      {"1,5\n", "1", kErrMalformedNumber, false},
      {"12V\n", "12", kErrMalformedNumber, false},
      {"-3.5x\n", "35", kErrMalformedNumber, false},  // partial value: unscaled, unsigned
      {"1.2.3\n", "12", kErrMalformedNumber, false},
      {"0x10\n", "0", kErrMalformedNumber, false},
      {"12 34\n", "12", 0, false},
      {"\n\n3\n", "3", 0, false},
      {"", "0", 0, false},  // no input at all
      {"4\x1a"s + "5\n", "4", 0, false},
      {std::string(64, '0') + "7\n", "0", 0, false},  // the "7" is the 65th character
      {"7\r\n", "7", 0, false},
      {"123456789012345678901234567890\n", "123456789012345678901234567890", 0, false},  // rounds while accumulating
      {"1e39\n", "1e39", 0, false},
      {"1e-50\n", "1e-50", 0, false},  // one ulp from the nearest value to 10^-50
      {"1e4932\n", "1e4932", 0, false},
      {"1e-4940\n", "1e-4940", 0, false},  // denormal
      {"1e-4960\n", "1e-4960", 0, false},  // below the denormals: 0
      {"1e4933\n", "1e4933", 0, true},
      {"1e5119\n", "1e5119", 0, true},
      {"1e5120\n", "1e5120", 0, false},
      {"0e6000\n", "0e6000", 0, false},  // the digits do not matter from 5120 up
      {"1e-6000\n", "0", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("input \"" + Printable(c.line) + "\"");
    PipeInput in(c.line);
    runState.ioResult = 0;
    TakeFloatFlags();
    const Extended v = ReadNumber(in.ch);
    const bool overflowed = (TakeFloatFlags() & kFloatOverflow) != 0;
    SkipLine(in.ch);

    const Model want = Convert(c.expected);
    EXPECT_EQ(Hex(BitsOf(v)), Hex(BitsOf(want)));
    EXPECT_EQ(runState.ioResult, c.io);
    EXPECT_EQ(overflowed, c.overflows);
    EXPECT_EQ(want.overflowed, c.overflows) << "the exact model disagrees with the row";
    // The line and its end are consumed: the input is over.
    EXPECT_EQ(Hex(BitsOf(ReadNumber(in.ch))), Hex(BitsOf(Extended(0))));
    EXPECT_EQ(runState.ioResult, c.io);
  }
}

TEST_F(NumberInputTest, LinesAndEndOfInputOnAPipe) {
  struct Read {
    int value;
    int32_t io;  // ioResult after ReadNumber and SkipLine
  };
  struct Case {
    const char* name;
    std::string input;
    std::vector<Read> reads;  // each ReadNumber then SkipLine
  };
  const Case cases[] = {
      {"empty and blank lines are passed over", "\n\n  \n\t\n3\n", {{3, 0}, {0, 0}}},
      {"control characters are blanks", "\x01\x00\x1f"s + "8\n", {{8, 0}, {0, 0}}},
      {"second number on a line is discarded", "12 34\n56\n", {{12, 0}, {56, 0}, {0, 0}}},
      {"unit after a blank is discarded", "12 V\n8\n", {{12, 0}, {8, 0}}},
      {"CR inside a line does not end it", "1\r2\n3\n", {{1, 0}, {3, 0}, {0, 0}}},
      {"CR LF ends a line", "1\r\n2\r\n", {{1, 0}, {2, 0}, {0, 0}}},
      {"CR before CR LF", "1\r\r\n2\n", {{1, 0}, {2, 0}}},
      {"CR at the end of input", "1\r", {{1, 0}, {0, 0}}},
      {"CR LF blank lines", "\r\n\r\n5\r\n", {{5, 0}, {0, 0}}},
      {"Ctrl-Z ends the input for good", "4\x1a"s + "5\n6\n", {{4, 0}, {0, 0}, {0, 0}, {0, 0}}},
      {"Ctrl-Z ends a word", "45\x1a"s + "6", {{45, 0}, {0, 0}}},
      {"end of input reads 0 without error", "", {{0, 0}, {0, 0}, {0, 0}}},
      {"last line without line end", "9", {{9, 0}, {0, 0}}},
      {"65th character of a word goes with the line", std::string(63, '0') + "17\n2\n", {{1, 0}, {2, 0}}},
      {"word across a buffer refill", std::string(126, ' ') + "12345\n6\n", {{12345, 0}, {6, 0}}},
      {"malformed word stays pending", "1,5\n2\n", {{1, kErrMalformedNumber}, {2, kErrMalformedNumber}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PipeInput in(c.input);
    runState.ioResult = 0;
    for (size_t i = 0; i < c.reads.size(); ++i) {
      const Extended v = ReadNumber(in.ch);
      SkipLine(in.ch);
      EXPECT_EQ(Hex(BitsOf(v)), Hex(BitsOf(Extended(c.reads[i].value)))) << "read " << i;
      EXPECT_EQ(runState.ioResult, c.reads[i].io) << "read " << i;
    }
  }
}

TEST_F(NumberInputTest, TextToRealErrorPositionsAndPartialValues) {
  struct Case {
    std::string text;
    int errorPosition;
    int value;
    bool negative;  // sign bit of the value
  };
  const Case cases[] = {
      {"", 1, 0, false},
      {"-", 2, 0, false},
      {"+", 2, 0, false},
      {"1e", 3, 1, false},
      {"1E-", 4, 1, false},
      {"1e+", 4, 1, false},
      {"e", 2, 0, false},
      {"1,5", 2, 1, false},
      {"12V", 3, 12, false},
      {"1.2.3", 4, 12, false},
      {"-3.5x", 5, 35, false},
      {"0x10", 2, 0, false},
      {"1e+5x", 5, 1, false},
      {"1e5.0", 4, 1, false},
      {"1 ", 2, 1, false},
      {"inf", 1, 0, false},
      {"nan", 1, 0, false},
      {"  5", 0, 5, false},  // leading spaces are allowed
      {".e3", 0, 0, false},
      {"-.", 0, 0, true},
      {"-e5", 0, 0, true},
      // Near misses of the accepted forms: a sign doubled, misplaced or
      // apart from its digits; a point or exponent doubled; another letter
      // or case for the exponent and the words; a separator inside the digits.
      {"--5", 2, 0, false},
      {"+-5", 2, 0, false},
      {"-+5", 2, 0, false},
      {"5-", 2, 5, false},
      {"+ 5", 2, 0, false},
      {"1..5", 3, 1, false},
      {"1.5.", 4, 15, false},
      {"1ee5", 3, 1, false},
      {"1e--5", 4, 1, false},
      {"1e+-5", 4, 1, false},
      {"1e5e5", 4, 1, false},
      {"1E5E5", 4, 1, false},
      {"1d5", 2, 1, false},
      {"1D5", 2, 1, false},
      {"INF", 1, 0, false},
      {"NaN", 1, 0, false},
      {"0X10", 2, 0, false},
      {"1 000", 2, 1, false},
      {"1_000", 2, 1, false},
      {",5", 1, 0, false},
      {"5,", 2, 5, false},
      {"\xe2\x88\x92" "5", 1, 0, false},  // the Unicode minus sign
      // and the accepted forms beside them
      {"1E3", 0, 1000, false},
      {"1e+3", 0, 1000, false},
      {"1E03", 0, 1000, false},
      {"-1E-0", 0, 1, true},
      {"+.5E1", 0, 5, false},
      {"5.E0", 0, 5, false},
      {"0005", 0, 5, false},
      {"-0", 0, 0, true},
      {"+0", 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    const RealParse r = TextToReal(c.text);
    EXPECT_EQ(r.errorPosition, c.errorPosition);
    EXPECT_EQ(Hex(BitsOf(r.value)), Hex(BitsOf(c.negative ? -Extended(c.value) : Extended(c.value))));
  }
}

// Exponents beyond the 32-bit accumulator have no fixed value, but must be
// defined: here they saturate to infinity or 0.
TEST_F(NumberInputTest, HugeExponentsSaturate) {
  const Extended kPlusInfinity = Extended(std::numeric_limits<float>::infinity());
  struct Case {
    const char* text;
    bool infinite;
  };
  const Case cases[] = {
      {"1e2147483647", true},   {".1e2147483647", true},  {"1e99999999999", true},
      {"1e4294967296", true},   {"1e-2147483648", false}, {"5e-99999999999", false},
      {".5e-2147483647", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const RealParse r = TextToReal(c.text);
    EXPECT_EQ(r.errorPosition, 0);
    EXPECT_EQ(Hex(BitsOf(r.value)), Hex(BitsOf(c.infinite ? kPlusInfinity : Extended(0))));
  }
  EXPECT_EQ(Hex(BitsOf(ScaleByPowerOfTen(Extended(3), INT32_MIN))), Hex(BitsOf(Extended(0))));
  EXPECT_EQ(Hex(BitsOf(ScaleByPowerOfTen(Extended(0), INT32_MAX))), Hex(BitsOf(kPlusInfinity)));
  EXPECT_EQ(Hex(BitsOf(ScaleByPowerOfTen(-Extended(0), 0))), Hex(BitsOf(-Extended(0))));
}

TEST_F(NumberInputTest, InputThatCannotBeOpenedGives104AndIsRetried) {
  const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  close(fd);  // fd now names no open file
  TextChannel ch = ConsoleChannel(fd);
  EXPECT_EQ(Hex(BitsOf(ReadNumber(ch))), Hex(BitsOf(Extended(0))));
  EXPECT_EQ(runState.ioResult, kErrInputNotOpen);
  EXPECT_EQ(ch.state, ChannelState::kClosed);
  runState.ioResult = 0;
  SkipLine(ch);
  EXPECT_EQ(runState.ioResult, kErrInputNotOpen);
}

TEST_F(NumberInputTest, FailedReadStoresErrnoAndReplaces106) {
  const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  TextChannel ch = ConsoleChannel(fd);
  EXPECT_EQ(Hex(BitsOf(ReadNumber(ch))), Hex(BitsOf(Extended(0))));
  EXPECT_EQ(runState.ioResult, EISDIR);
  EXPECT_EQ(ch.state, ChannelState::kInput);  // open, not at end: the next call reads again
  runState.ioResult = kErrMalformedNumber;
  SkipLine(ch);
  EXPECT_EQ(runState.ioResult, EISDIR);
  close(fd);
}

// Reads through the channel's read seam, scripted: each step is a failure
// (-errno) or the most bytes that read call hands over; after the steps every
// call hands over what is left.
struct ScriptedInput {
  std::string text;
  std::vector<long> steps;
  size_t at = 0;
  size_t step = 0;
};
ScriptedInput script;

ssize_t ScriptedRead(int, void* bytes, size_t count) {
  size_t most = count;
  if (script.step < script.steps.size()) {
    const long s = script.steps[script.step++];
    if (s < 0) {
      errno = static_cast<int>(-s);
      return -1;
    }
    most = std::min(most, static_cast<size_t>(s));
  }
  const size_t n = std::min(most, script.text.size() - script.at);
  std::memcpy(bytes, script.text.data() + script.at, n);
  script.at += n;
  return static_cast<ssize_t>(n);
}

TEST_F(NumberInputTest, ReadCallsInterruptedShortOrFailing) {
  struct Case {
    const char* name;
    ScriptedInput input;
    std::vector<int> values;  // each ReadNumber then SkipLine
    int32_t io;               // ioResult after the last
  };
  const Case cases[] = {
      {"interrupted calls are repeated", {"12\n34\n", {-EINTR, -EINTR}}, {12, 34, 0}, 0},
      {"a byte per call", {"12 34\n56\n", std::vector<long>(20, 1)}, {12, 56, 0}, 0},
      {"a broken pipe is the end of input", {"7\n8\n", {-EPIPE}}, {0, 0}, 0},
      {"a failure ends the word and stays pending", {"78\n9\n", {1, -EIO}}, {7, 9}, EIO},
  };
  systemCalls.read.current = ScriptedRead;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script = c.input;
    TextChannel ch = ConsoleChannel(STDIN_FILENO);
    runState.ioResult = 0;
    for (size_t i = 0; i < c.values.size(); ++i) {
      const Extended v = ReadNumber(ch);
      SkipLine(ch);
      EXPECT_EQ(Hex(BitsOf(v)), Hex(BitsOf(Extended(c.values[i])))) << "read " << i;
    }
    EXPECT_EQ(runState.ioResult, c.io);
  }
}

TEST_F(NumberInputTest, OutputChannelIsNotTakenOverForInput) {
  PipeInput in("5\n");
  in.ch.state = ChannelState::kOutput;
  in.ch.position = 3;  // text waiting to be written
  EXPECT_EQ(Hex(BitsOf(ReadNumber(in.ch))), Hex(BitsOf(Extended(0))));
  EXPECT_EQ(runState.ioResult, kErrInputNotOpen);
  EXPECT_EQ(in.ch.state, ChannelState::kOutput);
  EXPECT_EQ(in.ch.position, 3);
}

}  // namespace
