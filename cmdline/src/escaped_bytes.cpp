/*
 * Escapes raw bytes one at a time for use in messages, optionally cutting long input first.
 */
#include "escaped_bytes.h"

std::string EscapedBytes(std::string_view bytes, std::string_view quoted) {
  std::string out;
  for (char c : bytes) {
    // Where char is signed, bytes from 0x80 up would compare as negative.
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '\\' || quoted.find(c) != std::string_view::npos) {
      out += '\\';
      out += c;
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 0x20 || u >= 0x7f) {
      constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  return out;
}

std::string ShownBytes(std::string_view bytes, std::string_view quoted, size_t most) {
  // The cut counts input bytes, so no escape sequence is split by it.
  std::string out = EscapedBytes(bytes.substr(0, most), quoted);
  if (bytes.size() > most) out += "...";
  return out;
}
