// Bytes read from a file, as a message may show them: no control byte and
// no byte of a broken character reaches the terminal the message goes to.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Printable ASCII as it is; a backslash, and each character of `quoted`
// (the quote the message puts around the bytes), escaped with a backslash;
// CR, LF and TAB as \r, \n and \t; every other byte as \xHH, lower case:
//   "a\x1b[2J", ""     -> "a\\x1b[2J"
//   "say \"hi\"\r\n", "\"" -> "say \\\"hi\\\"\\r\\n"
//   "\\ \xc3\xa9", ""  -> "\\\\ \\xc3\\xa9"
std::string EscapedBytes(std::string_view bytes, std::string_view quoted);

// The most of a file's bytes a message quotes: a few dozen, whatever the
// length of the line they come from.
inline constexpr size_t kShownBytes = 40;

// EscapedBytes of the first `most` bytes, and "..." where more were cut:
//   "1234567890", "", 4   -> "1234..."
//   "a\x1b[2J", "", 40     -> "a\\x1b[2J"
std::string ShownBytes(std::string_view bytes, std::string_view quoted, size_t most);
