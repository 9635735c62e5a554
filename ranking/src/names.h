// Resistor names as the report writes them, parsed into legs.
//
//   "4700"          one part of 4700 ohms
//   "(100-10)"      series: 110 ohms, 2 parts
//   "(100||10)"     parallel: 1000/110 ohms, 2 parts
// The grammar is recursive ("((10-10)||47)" is a leg of 3 parts), bounded by
// kMaxLegParts parts and kMaxNameDepth levels of parentheses, so that hostile
// input cannot exhaust the stack and a divider has at most 2^16 tolerance corners.
#pragma once

#include <cstdint>
#include <string_view>

inline constexpr int kMaxLegParts = 8;
inline constexpr int kMaxNameDepth = 8;
inline constexpr int kMaxNameDigits = 12;  // 10^12 ohms stays exact in a double

// The leg as a postfix program over its parts, so that any choice of part
// values (a tolerance corner) can be evaluated again.
inline constexpr int8_t kSeriesOp = -1;
inline constexpr int8_t kParallelOp = -2;

struct Leg {
  double ohms = 0;  // resistance of the nominal parts
  int parts = 0;
  double part[kMaxLegParts] = {};  // nominal ohms of each part, left to right
  int8_t program[2 * kMaxLegParts - 1] = {};  // part index >= 0, or an op
  int programLength = 0;
};

enum class NameError {
  kNone,
  kEmpty,           // ""
  kExpectedPart,    // "(-10)", "x"
  kExpectedJoin,    // "(10|10)", "(10+10)"
  kExpectedClose,   // "(10-10", "(10-10-10)"
  kTrailing,        // "10)", "10x"
  kZero,            // "0", "(0-10)"
  kTooManyDigits,   // "1234567890123"
  kTooDeep,         // nine levels of "("
  kTooManyParts,    // nine parts
};

// The reason as it stands in messages: "expected \"-\" or \"||\"".
const char* NameErrorText(NameError error);

// Parses the whole of text; on an error, leg is unspecified.
NameError ParseName(std::string_view text, Leg& leg);

// The leg's resistance with partOhms[i] in place of part i (parts entries).
double EvaluateLeg(const Leg& leg, const double* partOhms);
