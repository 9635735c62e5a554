// libc++ 13, which Debian's emscripten ships, has the integer std::to_chars
// but not the floating-point overloads; the page's
// build includes this header first in every source, so that the program's own
// code compiles unchanged.  The texts are those of C++17 to_chars:
//   ShortestText(0.1)            -> "0.1"     ShortestText(1e22)  -> "1e+22"
//   ShortestText(1.5e-5)         -> "1.5e-05" ShortestText(-0.0)  -> "-0"
//   FixedText(2.5, 0) -> "2"  (the exact binary value, ties to even, as printf)
// web/tests/charconv_compat_test.cpp holds them to libstdc++'s to_chars.
#pragma once

#include <charconv>
#include <cstddef>

namespace charconv_compat {
// Each writes into [first, last) and returns the end, or nullptr when the
// text does not fit.
char* ShortestText(double value, char* first, char* last);
char* FixedText(double value, int precision, char* first, char* last);
}  // namespace charconv_compat

#if defined(__EMSCRIPTEN__) && defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
namespace std {
// Only the forms the program uses: shortest, and fixed with a precision.
to_chars_result to_chars(char* first, char* last, double value);
to_chars_result to_chars(char* first, char* last, double value, chars_format format, int precision);
}  // namespace std
#endif
