#include "names.h"

namespace {

double Series(double a, double b) { return a + b; }
// a*b/(a+b) rounds three times where 1/(1/a+1/b) rounds four times.
double Parallel(double a, double b) { return a * b / (a + b); }

struct NameParser {
  std::string_view text;
  size_t pos = 0;
  Leg& leg;

  bool At(std::string_view token) const { return text.substr(pos, token.size()) == token; }

  // Step 1: a number of digits, or "(" leg join leg ")".
  NameError Parse(int depth, double& ohms) {
    if (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') return ParseNumber(ohms);
    if (!At("(")) return pos == text.size() && pos == 0 ? NameError::kEmpty : NameError::kExpectedPart;
    if (depth == kMaxNameDepth) return NameError::kTooDeep;
    ++pos;
    double a = 0;
    double b = 0;
    if (NameError e = Parse(depth + 1, a); e != NameError::kNone) return e;
    // Step 2: the join; "||" is tested first since "-" cannot begin it.
    int8_t op = 0;
    if (At("||")) {
      op = kParallelOp;
      pos += 2;
    } else if (At("-")) {
      op = kSeriesOp;
      pos += 1;
    } else {
      return NameError::kExpectedJoin;
    }
    if (NameError e = Parse(depth + 1, b); e != NameError::kNone) return e;
    if (!At(")")) return NameError::kExpectedClose;
    ++pos;
    ohms = op == kParallelOp ? Parallel(a, b) : Series(a, b);
    leg.program[leg.programLength++] = op;
    return NameError::kNone;
  }

  NameError ParseNumber(double& ohms) {
    int64_t value = 0;
    int digits = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      if (++digits > kMaxNameDigits) return NameError::kTooManyDigits;
      value = value * 10 + (text[pos] - '0');
      ++pos;
    }
    if (value == 0) return NameError::kZero;
    if (leg.parts == kMaxLegParts) return NameError::kTooManyParts;
    ohms = static_cast<double>(value);
    leg.part[leg.parts] = ohms;
    leg.program[leg.programLength++] = static_cast<int8_t>(leg.parts);
    ++leg.parts;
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
  leg.parts = 0;
  leg.programLength = 0;
  NameParser parser{text, 0, leg};
  double ohms = 0;
  if (NameError e = parser.Parse(0, ohms); e != NameError::kNone) return e;
  if (parser.pos != text.size()) return NameError::kTrailing;
  leg.ohms = ohms;
  return NameError::kNone;
}

double EvaluateLeg(const Leg& leg, const double* partOhms) {
  double stack[kMaxLegParts];
  int top = 0;
  for (int i = 0; i < leg.programLength; ++i) {
    int8_t item = leg.program[i];
    if (item >= 0) {
      stack[top++] = partOhms[item];
      continue;
    }
    double b = stack[--top];
    double a = stack[--top];
    stack[top++] = item == kParallelOp ? Parallel(a, b) : Series(a, b);
  }
  return stack[0];
}
