#include "charconv_compat.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace charconv_compat {
namespace {

char* Copy(const std::string& text, char* first, char* last) {
  if (text.size() > static_cast<size_t>(last - first)) return nullptr;
  std::memcpy(first, text.data(), text.size());
  return first + text.size();
}

}  // namespace

char* ShortestText(double value, char* first, char* last) {
  if (!std::isfinite(value) || value == 0) {
    char text[16];
    std::snprintf(text, sizeof text, "%g", value);
    return Copy(text, first, last);
  }
  // Step 1: the fewest significant digits that read back as the same double.
  // printf's digits are the nearest ones; where the value is a power of two
  // the gap below is half the gap above, and a neighbour of the nearest
  // digits may read back when they do not (6.189700196426902e+26 has 16).
  std::string sign = std::signbit(value) ? "-" : "";
  std::string digits;
  int exponent = 0;
  for (int count = 1; count <= 17 && digits.empty(); ++count) {
    char sci[40];
    std::snprintf(sci, sizeof sci, "%.*e", count - 1, std::fabs(value));
    std::string text = sci;
    size_t e = text.find('e');
    int exp10 = std::atoi(text.c_str() + e + 1);
    std::string nearest;
    for (size_t i = 0; i < e; ++i)
      if (text[i] != '.') nearest += text[i];
    long long mantissa = std::atoll(nearest.c_str());
    for (long long candidate : {mantissa, mantissa - 1, mantissa + 1}) {
      std::string m = std::to_string(candidate);
      if (candidate <= 0 || m.size() != nearest.size()) continue;
      std::string back = m + "e" + std::to_string(exp10 - count + 1);
      if (std::strtod(back.c_str(), nullptr) == std::fabs(value)) {
        digits = m;
        exponent = exp10;
        break;
      }
    }
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string scientific = sign + digits.substr(0, 1) + (digits.size() > 1 ? "." + digits.substr(1) : "") + "e" +
                           (exponent < 0 ? "-" : "+") + (std::abs(exponent) < 10 ? "0" : "") +
                           std::to_string(std::abs(exponent));
  // Step 2: the shorter of the scientific and the fixed layout, fixed on a tie.
  int count = static_cast<int>(digits.size());
  std::string fixed;
  if (exponent >= count - 1) {
    // A whole number: its exact digits, 2^55 -> 36028797018963968.
    char whole[400];
    std::snprintf(whole, sizeof whole, "%.0f", std::fabs(value));
    fixed = whole;
  } else if (exponent >= 0) {
    fixed = digits.substr(0, static_cast<size_t>(exponent + 1)) + "." +
            digits.substr(static_cast<size_t>(exponent + 1));  // 1.25e1 -> 12.5
  } else {
    fixed = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;  // 1.25e-3 -> 0.00125
  }
  fixed = sign + fixed;
  return Copy(fixed.size() <= scientific.size() ? fixed : scientific, first, last);
}

char* FixedText(double value, int precision, char* first, char* last) {
  int size = std::snprintf(nullptr, 0, "%.*f", precision, value);
  if (size < 0 || size >= last - first) return nullptr;
  std::snprintf(first, static_cast<size_t>(size) + 1, "%.*f", precision, value);
  return first + size;
}

}  // namespace charconv_compat

#if defined(__EMSCRIPTEN__) && defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
namespace std {

to_chars_result to_chars(char* first, char* last, double value) {
  char* end = charconv_compat::ShortestText(value, first, last);
  if (end == nullptr) return {last, errc::value_too_large};
  return {end, errc{}};
}

to_chars_result to_chars(char* first, char* last, double value, chars_format format, int precision) {
  char* end = format == chars_format::fixed ? charconv_compat::FixedText(value, precision, first, last) : nullptr;
  if (end == nullptr) return {last, errc::value_too_large};
  return {end, errc{}};
}

}  // namespace std
#endif
