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
    char text[8];
    std::snprintf(text, sizeof text, "%g", value);
    return Copy(text, first, last);
  }
  // Step 1: the fewest significant digits that read back as the same double;
  // printf rounds the exact value, so these are also the nearest such digits.
  char sci[40];
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(sci, sizeof sci, "%.*e", digits - 1, value);
    if (std::strtod(sci, nullptr) == value) break;
  }
  // Step 2: "-1.25e-07" -> sign "-", digits "125", exponent -7.
  std::string text = sci;
  std::string sign = text[0] == '-' ? "-" : "";
  size_t e = text.find('e');
  int exponent = std::atoi(text.c_str() + e + 1);
  std::string digits;
  for (size_t i = sign.size(); i < e; ++i)
    if (text[i] != '.') digits += text[i];
  // Step 3: the shorter of the scientific and the fixed layout, fixed on a tie.
  int count = static_cast<int>(digits.size());
  std::string fixed;
  if (exponent >= count - 1) {
    fixed = digits + std::string(static_cast<size_t>(exponent - count + 1), '0');  // 125e3 -> 125000
  } else if (exponent >= 0) {
    fixed = digits.substr(0, static_cast<size_t>(exponent + 1)) + "." +
            digits.substr(static_cast<size_t>(exponent + 1));  // 1.25e1 -> 12.5
  } else {
    fixed = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;  // 1.25e-3 -> 0.00125
  }
  std::string scientific = sign + text.substr(sign.size());
  fixed = sign + fixed;
  return Copy(fixed.size() <= scientific.size() ? fixed : scientific, first, last);
}

char* FixedText(double value, int precision, char* first, char* last) {
  int size = std::snprintf(nullptr, 0, "%.*f", precision, value);
  std::string text(static_cast<size_t>(size) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%.*f", precision, value);
  text.resize(static_cast<size_t>(size));
  return Copy(text, first, last);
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
