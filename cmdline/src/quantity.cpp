#include "quantity.h"

#include <cmath>
#include <cstdlib>

namespace {

// Mantissas keep at most 18 digits, so that they fit an int64_t exactly.
constexpr int kMaxDigits = 18;
// Exponents beyond this make no resistance, current or voltage of any use.
constexpr int kMaxExponent = 300;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct Scanner {
  std::string_view text;
  size_t at = 0;
  bool AtEnd() const { return at == text.size(); }
  // The '\0' at the end lets callers test the next character without a bounds check; AtEnd tells
  // the real end from a NUL inside the text.
  char Peek() const { return AtEnd() ? '\0' : text[at]; }
  std::string_view Digits() {
    size_t start = at;
    while (!AtEnd() && IsDigit(text[at])) ++at;
    return text.substr(start, at - start);
  }
};

struct Number {
  std::string digits;  // every digit, leading zeros dropped later
  int exponent = 0;    // value = digits * 10^exponent
  bool negative = false;
};

// Appends run to the number's digits; false when they exceed kMaxDigits.
bool Append(Number& n, std::string_view run) {
  for (char c : run) {
    // Leading zeros must not use up the digit limit. In "0.05" only the 5 is stored, while the
    // caller still lowers the exponent by both fraction digits, giving 5 * 10^-2. A zero leaves
    // digits empty.
    if (n.digits.empty() && c == '0') continue;
    n.digits += c;
  }
  return n.digits.size() <= kMaxDigits;
}

// The reason a number beyond the exponents in use is refused.
std::string OutOfRange(const Number& n) {
  return n.exponent > 0 ? "too large: beyond 1e" + std::to_string(kMaxExponent)
                        : "too small: below 1e-" + std::to_string(kMaxExponent);
}

std::optional<Decimal> ToDecimal(const Number& n) {
  // Checked before any multiplier of the mantissa is considered, so 18 digits with exponent 300
  // still pass here; callers must test the double for overflow as well.
  if (n.exponent > kMaxExponent || n.exponent < -kMaxExponent) return std::nullopt;
  Decimal d;
  for (char c : n.digits) d.mantissa = d.mantissa * 10 + (c - '0');
  if (n.negative) d.mantissa = -d.mantissa;
  d.exponent = n.exponent;
  return Normalized(d);
}

struct Multiplier {
  std::string_view letters;
  int exponent;
};
constexpr Multiplier kResistanceMultipliers[] = {{"R", 0}, {"r", 0}, {"k", 3}, {"K", 3}, {"M", 6}, {"G", 9}};
// The micro sign is two bytes in UTF-8, which is why letters is a string and callers advance by
// its size, not by one.
constexpr Multiplier kSiPrefixes[] = {{"p", -12}, {"n", -9}, {"u", -6}, {"\xC2\xB5", -6}, {"m", -3},
                                      {"k", 3},   {"M", 6},  {"G", 9}};

template <size_t N>
const Multiplier* MultiplierAt(const Scanner& s, const Multiplier (&table)[N]) {
  // At the end of the text substr gives an empty view, which matches no entry.
  for (const Multiplier& m : table)
    if (s.text.substr(s.at, m.letters.size()) == m.letters) return &m;
  return nullptr;
}

struct Mantissa {
  Number number;
  bool anyDigit = false;
  bool point = false;
  bool exponent = false;
  char refusedSign = 0;  // '-' or '+' where no sign is allowed
  std::string reason;
};

// Step 1 of every notation: digits, an optional fraction, an optional
// exponent, strictly: "1.", ".5" and "1e" are refused.
bool ScanMantissa(Scanner& s, bool allowSign, Mantissa& m) {
  if (s.Peek() == '-' || s.Peek() == '+') {
    if (!allowSign) {
      // What is wrong is the sign, not the digits after it.
      m.refusedSign = s.Peek();
      m.reason = m.refusedSign == '-' ? "must not be negative" : "takes no sign";
      return false;
    }
    m.number.negative = s.Peek() == '-';
    ++s.at;
  }
  std::string_view whole = s.Digits();
  // Having no digits is not refused here, since "R47" has none before its letter. Each caller
  // checks anyDigit itself.
  m.anyDigit = !whole.empty();
  bool ok = Append(m.number, whole);
  if (s.Peek() == '.') {
    ++s.at;
    std::string_view fraction = s.Digits();
    if (whole.empty() || fraction.empty()) {
      m.reason = "expected digits on both sides of '.'";
      return false;
    }
    // Append stands first so that it runs even after an earlier failure. The digit limit is
    // reported at the end, after faults in the notation.
    ok = Append(m.number, fraction) && ok;
    // "3.25" becomes digits 325 with exponent -2.
    m.number.exponent -= static_cast<int>(fraction.size());
    m.point = true;
  }
  if (!whole.empty() && (s.Peek() == 'e' || s.Peek() == 'E')) {
    ++s.at;
    bool negative = s.Peek() == '-';
    if (s.Peek() == '-' || s.Peek() == '+') ++s.at;
    std::string_view power = s.Digits();
    if (power.empty()) {
      m.reason = "expected the exponent's digits";
      return false;
    }
    // Any exponent of five digits is out of range; ToDecimal says which way.
    int e = power.size() > 4 ? 99999 : std::atoi(std::string(power).c_str());
    // Adds to what the fraction left: "1.5e3" has digits 15 and exponent -1 + 3 = 2, which is
    // 1500.
    m.number.exponent += negative ? -e : e;
    m.exponent = true;
  }
  if (!ok) {
    m.reason = "too many digits";
    return false;
  }
  return true;
}

std::string Unexpected(const Scanner& s) { return "unexpected '" + std::string(s.text.substr(s.at)) + "'"; }

}  // namespace

double Decimal::ToDouble() const {
  // strtod rounds correctly, which the product of a double and a power of
  // ten would not.
  std::string text = std::to_string(mantissa) + "e" + std::to_string(exponent);
  return std::strtod(text.c_str(), nullptr);
}

Decimal Normalized(Decimal d) {
  // Zero has to leave early, because 0 % 10 is 0 and the loop below would never end. It also gives
  // zero a single form, whatever its exponent was.
  if (d.mantissa == 0) return Decimal{0, 0};
  while (d.mantissa % 10 == 0) {
    d.mantissa /= 10;
    ++d.exponent;
  }
  return d;
}

Parsed<Decimal> ParseResistance(std::string_view text) {
  Parsed<Decimal> result;
  Scanner s{text};
  Mantissa m;
  if (!ScanMantissa(s, false, m)) {
    result.reason = m.refusedSign == '-'   ? "a resistance must be above 0, not negative"
                    : m.refusedSign == '+' ? "a resistance takes no sign"
                                           : m.reason;
    return result;
  }
  bool anyDigit = m.anyDigit;
  if (const Multiplier* mult = MultiplierAt(s, kResistanceMultipliers)) {
    s.at += mult->letters.size();
    // RKM: the letter stands for the point, "4k7".
    std::string_view after = s.Digits();
    // After a point or exponent the letter can't stand for the point as well, so "4.7k7" is
    // refused while "4.7k" passes.
    if (!after.empty() && (m.point || m.exponent)) {
      result.reason = "digits after the multiplier of a number with a point or exponent";
      return result;
    }
    if (!Append(m.number, after)) {
      result.reason = "too many digits";
      return result;
    }
    // The digits after the letter are a fraction of its unit: "4k7" has digits 47 and exponent 3 -
    // 1 = 2, which is 4700.
    m.number.exponent += mult->exponent - static_cast<int>(after.size());
    anyDigit = anyDigit || !after.empty();
    if (MultiplierAt(s, kResistanceMultipliers)) {
      result.reason = "two multipliers";
      return result;
    }
  }
  // Tested before the leftover text, so "k", "abc" and an empty text are all reported as having no
  // digits.
  if (!anyDigit) {
    result.reason = "no digits";
    return result;
  }
  if (!s.AtEnd()) {
    result.reason = Unexpected(s);
    return result;
  }
  std::optional<Decimal> d = ToDecimal(m.number);
  // The exponent limit alone is not enough: 999999999e300 passes ToDecimal but is about 1e309,
  // more than a double can hold.
  if (!d || !std::isfinite(d->ToDouble()) || (d->mantissa != 0 && d->ToDouble() == 0)) {
    result.reason = OutOfRange(m.number);
    return result;
  }
  if (d->mantissa == 0) {
    result.reason = "a resistance must be above 0";
    return result;
  }
  result.value = d;
  return result;
}

Parsed<double> ParseOhms(std::string_view text) {
  Parsed<Decimal> d = ParseResistance(text);
  Parsed<double> result;
  result.reason = d.reason;
  if (d) result.value = d.value->ToDouble();
  return result;
}

namespace {

// The scanned number as a double, refused when it is beyond the double range.
Parsed<double> FiniteValue(const Number& number) {
  Parsed<double> result;
  std::optional<Decimal> d = ToDecimal(number);
  // HUGE_VAL stands in for an exponent ToDecimal refused, in either direction, so the one test
  // below catches it; OutOfRange then tells large from small by the exponent's sign.
  double value = d ? d->ToDouble() : HUGE_VAL;
  if (!std::isfinite(value) || (d && d->mantissa != 0 && value == 0)) {
    result.reason = OutOfRange(number);
    return result;
  }
  result.value = value;
  return result;
}

}  // namespace

Parsed<double> ParseQuantity(std::string_view text, char unit, bool allowSign) {
  Parsed<double> result;
  Scanner s{text};
  Mantissa m;
  if (!ScanMantissa(s, allowSign, m)) {
    result.reason = m.reason;
    return result;
  }
  if (!m.anyDigit) {
    result.reason = "not a number";
    return result;
  }
  // The prefix is tried before the unit, so a letter that could be either is taken as the prefix.
  if (const Multiplier* prefix = MultiplierAt(s, kSiPrefixes)) {
    s.at += prefix->letters.size();
    m.number.exponent += prefix->exponent;
  }
  // The test for '\0' matters: Peek also returns '\0' at the end, and without it a call with no
  // unit would step past the end of the text.
  if (unit != '\0' && s.Peek() == unit) ++s.at;
  if (!s.AtEnd()) {
    result.reason = Unexpected(s);
    return result;
  }
  return FiniteValue(m.number);
}

namespace {

// A non-negative number followed by exactly one of the suffixes, times
// 10^scale exactly: "0.5%" is 0.005 itself, not 0.5 / 100 rounded twice.
Parsed<double> WithSuffix(std::string_view text, std::initializer_list<std::string_view> suffixes, int scale,
                          const char* missing) {
  Parsed<double> result;
  std::optional<std::string_view> number;
  // Just one suffix is removed, so "1%%" leaves "1%" and is refused for the second sign.
  for (std::string_view suffix : suffixes) {
    if (text.ends_with(suffix)) {
      number = text.substr(0, text.size() - suffix.size());
      break;
    }
  }
  if (!number) {
    result.reason = missing;
    return result;
  }
  Scanner s{*number};
  Mantissa m;
  if (!ScanMantissa(s, false, m)) {
    result.reason = m.reason;
    return result;
  }
  if (!m.anyDigit) {
    result.reason = "not a number";
    return result;
  }
  if (!s.AtEnd()) {
    result.reason = Unexpected(s);
    return result;
  }
  // "0.5%" has digits 5 and exponent -1 - 2 = -3, so the double is made from 5e-3 directly.
  m.number.exponent += scale;
  return FiniteValue(m.number);
}

}  // namespace

Parsed<double> ParsePercent(std::string_view text) {
  Parsed<double> p = WithSuffix(text, {"%"}, -2, "a percentage needs its '%' sign");
  if (p && !(*p.value < 1)) {
    // The value is cleared so that a result with a reason never tests as true.
    p.value.reset();
    p.reason = "must be below 100%";
  }
  return p;
}

Parsed<double> ParsePpm(std::string_view text) {
  return WithSuffix(text, {"ppm/K", "ppm"}, -6, "a temperature coefficient needs its unit 'ppm'");
}

// Works on the decimal digits, so nothing is rounded. The value must not be negative: a minus sign
// would be counted as a digit.
std::string RkmText(Decimal ohms) {
  Decimal d = Normalized(ohms);
  std::string digits = std::to_string(d.mantissa);
  int count = static_cast<int>(digits.size());
  int order = count + d.exponent - 1;  // floor(log10(value))
  struct Letter {
    int exponent;
    char letter;
  };
  constexpr Letter kLetters[] = {{9, 'G'}, {6, 'M'}, {3, 'k'}, {0, 'R'}};
  // Values below 1 match no entry in the loop and keep R. The table runs from large to small, so
  // the first match is the largest letter that fits.
  Letter chosen = kLetters[3];
  for (const Letter& l : kLetters) {
    if (order >= l.exponent) {
      chosen = l;
      break;
    }
  }
  // 4700 is 47 * 10^2, so with k there is 2 + 2 - 3 = 1 digit ahead of the letter. For 0.022, 22 *
  // 10^-3, it is -1, and one zero follows the R: "0R022".
  int before = count + d.exponent - chosen.exponent;  // digits ahead of the letter
  std::string text;
  if (before <= 0) {
    // 0.22 -> "0R22"
    text.append(1, '0').append(1, chosen.letter).append(static_cast<size_t>(-before), '0').append(digits);
  } else if (before >= count) {
    // 30000 -> "30k"
    text.append(digits).append(static_cast<size_t>(before - count), '0').append(1, chosen.letter);
  } else {
    // 4700 -> "4k7"
    size_t split = static_cast<size_t>(before);
    text.append(digits, 0, split).append(1, chosen.letter).append(digits, split);
  }
  return text;
}

Parsed<double> ParseCelsius(std::string_view text) {
  Parsed<double> t = ParseQuantity(text, 'C', true);
  if (t && *t.value < kAbsoluteZeroCelsius) return {std::nullopt, "below absolute zero, -273.15 C"};
  return t;
}

Parsed<long long> ParseCount(std::string_view text, long long low, long long high) {
  Parsed<long long> result;
  long long value = 0;
  // Eighteen digits fit a long long; more are above any bound in use.
  bool ok = !text.empty() && text.size() <= 18;
  // Stops at the first character that is not a digit; the value is then meaningless, but ok is
  // false and it goes unused.
  for (size_t i = 0; ok && i < text.size(); ++i) {
    ok = IsDigit(text[i]);
    value = value * 10 + (text[i] - '0');
  }
  if (!ok || value < low || value > high) {
    result.reason = "expected a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    return result;
  }
  result.value = value;
  return result;
}
