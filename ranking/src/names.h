// Resistor names in the notation of resdiv's report, parsed into legs.
//
//   "4700"          one part of 4700 ohms
//   "(100-10)"      series: 110 ohms, 2 parts
//   "(100||10)"     parallel: 1000/110 ohms, 2 parts
// The grammar is recursive ("((10-10)||47)" is a leg of 3 parts), bounded by
// kMaxLegParts parts and kMaxNameDepth levels of parentheses, so that hostile
// input cannot exhaust the stack.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int kMaxLegParts = 8;
inline constexpr int kMaxNameDepth = 8;
inline constexpr int kMaxNameDigits = 12;  // 10^12 ohms stays exact in a double

// What the figures need of a leg: its resistance and its part count.  The
// worst case needs no more, since a leg scales with its parts (figures.h).
struct Leg {
  double ohms = 0;  // resistance of the nominal parts
  int parts = 0;
};

// Legs built from parts, as a program that finds dividers itself builds them;
// a parsed name gives the same bits, since the parser joins legs with these.
// a*b/(a+b) rounds three times where 1/(1/a+1/b) rounds four times.
inline Leg PartLeg(double ohms) { return {ohms, 1}; }
inline Leg SeriesLeg(const Leg& a, const Leg& b) { return {a.ohms + b.ohms, a.parts + b.parts}; }
inline Leg ParallelLeg(const Leg& a, const Leg& b) {
  return {a.ohms * b.ohms / (a.ohms + b.ohms), a.parts + b.parts};
}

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

// A name of that notation in the notation the lists use, "+" for
// series and "||" for parallel, each value as an RKM code, parentheses only
// around a joined leg inside another:
//   "4700" -> "4k7"            "(43-220)" -> "43R+220R"
//   "(300000||91000)" -> "300k||91k"   "((10-10)||47)" -> "(10R+10R)||47R"
// text must be a name ParseName accepts.
std::string LegNotation(std::string_view text);

