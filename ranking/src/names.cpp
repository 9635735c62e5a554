/*
 * Reads a resistor name by recursive descent into a Leg, and separately rewrites an accepted name
 * with RKM codes. One cursor moves forward through the text, and the first error returns through
 * every open level unchanged. ParseName then checks that nothing is left over. The rewriting walk
 * reports no errors, so its text must have passed ParseName first.
 */
#include "names.h"

#include <cassert>

#include "quantity.h"

namespace {

struct NameParser {
  std::string_view text;
  size_t pos = 0;
  int parts = 0;

  // substr clips at the end of the text, so a token cut short compares unequal; pos must not pass
  // text.size(), or substr throws.
  bool At(std::string_view token) const { return text.substr(pos, token.size()) == token; }

  // Step 1: a number of digits, or "(" leg join leg ")".
  NameError Parse(int depth, Leg& leg) {
    if (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') return ParseNumber(leg);
    if (!At("(")) return pos == text.size() && pos == 0 ? NameError::kEmpty : NameError::kExpectedPart;
    // Tested after the digit case, so eight open levels may still hold numbers and only a ninth
    // "(" fails.
    if (depth == kMaxNameDepth) return NameError::kTooDeep;
    ++pos;
    Leg a;
    Leg b;
    if (NameError e = Parse(depth + 1, a); e != NameError::kNone) return e;
    // Step 2: the join; "||" is tested first since "-" cannot begin it.
    bool parallel = At("||");
    if (parallel) {
      pos += 2;
    } else if (At("-")) {
      pos += 1;
    } else {
      return NameError::kExpectedJoin;
    }
    if (NameError e = Parse(depth + 1, b); e != NameError::kNone) return e;
    if (!At(")")) return NameError::kExpectedClose;
    ++pos;
    // For "((10-10)||47)" the inner call gives 20 ohms and 2 parts, then this gives 20*47/67,
    // about 14.03 ohms, and 3 parts.
    leg = parallel ? ParallelLeg(a, b) : SeriesLeg(a, b);
    return NameError::kNone;
  }

  NameError ParseNumber(Leg& leg) {
    int64_t value = 0;
    int digits = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      // Leading zeros count too; the limit keeps value below 10^12, so int64_t cannot overflow.
      if (++digits > kMaxNameDigits) return NameError::kTooManyDigits;
      value = value * 10 + (text[pos] - '0');
      ++pos;
    }
    // With zero refused, ParallelLeg never divides 0 by 0.
    if (value == 0) return NameError::kZero;
    // parts runs over the whole name, not one leg.
    if (parts == kMaxLegParts) return NameError::kTooManyParts;
    ++parts;
    leg = PartLeg(static_cast<double>(value));
    return NameError::kNone;
  }
};

}  // namespace

const char* NameErrorText(NameError error) {
  switch (error) {
    case NameError::kNone: return "no error";
    case NameError::kEmpty: return "empty name";
    case NameError::kExpectedPart: return "expected a digit or \"(\"";
    case NameError::kExpectedJoin: return "expected \"-\" or \"||\"";
    case NameError::kExpectedClose: return "expected \")\"";
    case NameError::kTrailing: return "unexpected text after the name";
    case NameError::kZero: return "zero resistance";
    case NameError::kTooManyDigits: return "more than 12 digits";
    case NameError::kTooDeep: return "more than 8 levels of parentheses";
    case NameError::kTooManyParts: return "more than 8 parts";
  }
  return "bad name";
}

NameError ParseName(std::string_view text, Leg& leg) {
  NameParser parser{text};
  if (NameError e = parser.Parse(0, leg); e != NameError::kNone) return e;
  // "10)" stops at pos 2 of 3, with leg already set.
  if (parser.pos != text.size()) return NameError::kTrailing;
  return NameError::kNone;
}

namespace {

// Step 1 of LegNotation: one leg from text[pos], a number or "(" a join b ")".
std::string Notation(std::string_view text, size_t& pos, bool inner) {
  if (text[pos] != '(') {
    int64_t value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') value = value * 10 + (text[pos++] - '0');
    return RkmText(Decimal{value, 0});
  }
  ++pos;
  std::string a = Notation(text, pos, true);
  bool parallel = text.substr(pos, 2) == "||";
  // Whatever is not "||" is skipped as a one-character "-".
  pos += parallel ? 2 : 1;
  std::string b = Notation(text, pos, true);
  assert(pos < text.size() && text[pos] == ')');
  ++pos;
  std::string joined = a + (parallel ? "||" : "+") + b;
  return inner ? "(" + joined + ")" : joined;
}

}  // namespace

std::string LegNotation(std::string_view text) {
  size_t pos = 0;
  return Notation(text, pos, false);
}
