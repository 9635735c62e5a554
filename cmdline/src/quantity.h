// Numbers as the command lines and stock files write them: one parser for
// every quantity, so that 10k and 1% mean the same in every program.
//
// Resistances, in two notations, a bare number in ohms:
//   RKM codes      4k7 -> 4700, 0R22 -> 0.22, R47 -> 0.47, 1M0 -> 1e6, 220R -> 220
//   SI prefixes    2.2k -> 2200, 10e3 -> 10000, 1.5M -> 1.5e6, 47 -> 47
// with the multipliers R (1), k or K (1e3), M (1e6) and G (1e9).  Refused,
// with the reason: "4k7k" (two multipliers), "k" (no digits), "1..2",
// "4.7k7", "-1" (negative), "+1" (a sign), "0", "1e999" (too large).
//
// Other quantities: a number with an optional SI prefix p n u m k M G and an
// optional unit letter: "5u" and "5uA" -> 5e-6 A, "3.3V", "125mW"; the unit
// letter's case counts ("3.3v" is refused).  Percentages need their sign:
// "0.5%" -> 0.005, "1" is refused; a temperature coefficient its unit:
// "50ppm" or "50ppm/K" -> 50e-6.  Ranges are MIN..MAX with either end left
// open: "10k..1M", "..10k", "5u..".  Exponents stay within 1e-300..1e300, so
// that no value prints as hundreds of digits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

// mantissa * 10^exponent, exactly; Normalized strips the mantissa's trailing zeros.
struct Decimal {
  int64_t mantissa = 0;
  int exponent = 0;
  // The nearest double, correctly rounded.
  double ToDouble() const;
  bool operator==(const Decimal&) const = default;
};
Decimal Normalized(Decimal d);

template <typename T>
struct Parsed {
  std::optional<T> value;
  std::string reason;  // when value is empty
  explicit operator bool() const { return value.has_value(); }
};

// A positive resistance in either notation; the reason names the fault:
// "two multipliers", "no digits", "a resistance must be above 0, not negative".
Parsed<Decimal> ParseResistance(std::string_view text);
// The same, as the nearest double.
Parsed<double> ParseOhms(std::string_view text);

// A number with an SI prefix and the unit letter `unit` both optional; signed
// when allowSign, else "-1" is "must not be negative" and "+1" "takes no
// sign".  "3.3" -> 3.3, "500mV" -> 0.5 (unit 'V'), "-12V" -> -12 (signed).
Parsed<double> ParseQuantity(std::string_view text, char unit, bool allowSign);

// "1%" -> 0.01; 0 <= value < 100 %: "-1%" "must not be negative", "100%"
// "must be below 100%", "1" "a percentage needs its '%' sign".
Parsed<double> ParsePercent(std::string_view text);

// "50ppm" -> 5e-5, "50ppm/K" alike; not negative.
Parsed<double> ParsePpm(std::string_view text);

// A temperature in degrees Celsius, unit letter C optional: "-40" -> -40,
// "85C"; below absolute zero, "-300", is refused.
inline constexpr double kAbsoluteZeroCelsius = -273.15;
Parsed<double> ParseCelsius(std::string_view text);

// A whole number in low..high, digits only: "5" -> 5; "+1", "-1", "1.0",
// "1e3", "" and "x" -> "expected a whole number from 0 to 100".
Parsed<long long> ParseCount(std::string_view text, long long low, long long high);

// Either end may be missing; both missing ("..") is refused.
struct QuantityRange {
  std::optional<double> min;
  std::optional<double> max;
};
// Parses MIN..MAX with parseEnd (text -> Parsed<double>) for each end
// present; the reason names the end: "MIN '-10': a resistance must be above
// 0, not negative".  Refused: MIN > MAX, and one value without "..", which
// says how to write an open range ("100uA" -> "expected a range MIN..MAX,
// not one value: '100uA..' for at least 100uA, '..100uA' for at most").
template <typename ParseEnd>
Parsed<QuantityRange> ParseRange(std::string_view text, ParseEnd parseEnd);

// The RKM code of a resistance, exact: 4700 -> "4k7", 30000 -> "30k",
// 220 -> "220R", 0.22 -> "0R22", 1e6 -> "1M", 1.02e3 -> "1k02".
std::string RkmText(Decimal ohms);

template <typename ParseEnd>
Parsed<QuantityRange> ParseRange(std::string_view text, ParseEnd parseEnd) {
  Parsed<QuantityRange> result;
  size_t dots = text.find("..");
  if (dots == std::string_view::npos) {
    result.reason = "expected a range MIN..MAX";
    if (!text.empty() && parseEnd(text)) {
      std::string one(text);
      result.reason += ", not one value: '" + one + "..' for at least " + one + ", '.." + one + "' for at most";
    }
    return result;
  }
  std::string_view low = text.substr(0, dots);
  std::string_view high = text.substr(dots + 2);
  if (low.empty() && high.empty()) {
    result.reason = "a range needs at least one end";
    return result;
  }
  QuantityRange range;
  for (auto [end, slot, name] : {std::tuple{low, &range.min, "MIN"}, std::tuple{high, &range.max, "MAX"}}) {
    if (end.empty()) continue;
    auto parsed = parseEnd(end);
    if (!parsed) {
      result.reason = std::string(name) + " '" + std::string(end) + "': " + parsed.reason;
      return result;
    }
    *slot = *parsed.value;
  }
  if (range.min && range.max && *range.min > *range.max) {
    result.reason = "MIN is above MAX";
    return result;
  }
  result.value = range;
  return result;
}
