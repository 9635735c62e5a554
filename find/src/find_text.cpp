/*
 * Formats figures for people to read, rounding to four or six significant digits. RangeText builds
 * on Si, and the percentage forms build on Number.
 */
#include "find_text.h"

#include <cmath>
#include <cstdio>
#include <iterator>

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

// Takes a value already in percent, unlike Percent, which takes a fraction.
std::string Signed(double pct) {
  std::string text = pct >= 0 ? "+" : "";
  text += Number(pct);
  text += '%';
  return text;
}

std::string Percent(double fraction) { return Number(fraction * 100) + "%"; }

std::string Si(double value, const char* unit) {
  struct Prefix {
    double scale;
    const char* name;
  };
  constexpr Prefix kPrefixes[] = {{1e9, "G"}, {1e6, "M"}, {1e3, "k"}, {1, ""}, {1e-3, "m"}, {1e-6, "u"}, {1e-9, "n"}};
  // The fallback when no scale fits: 0 and values below 1e-9 are written in n. The table must run
  // from large to small, as the first match wins.
  const Prefix* chosen = &kPrefixes[std::size(kPrefixes) - 1];
  for (const Prefix& p : kPrefixes) {
    if (std::fabs(value) >= p.scale) {
      chosen = &p;
      break;
    }
  }
  char text[48];
  std::snprintf(text, sizeof text, "%.4g %s%s", value / chosen->scale, chosen->name, unit);
  return text;
}

std::string RangeText(const QuantityRange& r, const char* unit) {
  // At least one end must be set.
  if (!r.min) return "at most " + Si(*r.max, unit);
  if (!r.max) return "at least " + Si(*r.min, unit);
  return Si(*r.min, unit) + " to " + Si(*r.max, unit);
}
