// File bytes as messages show them.
#include "escaped_bytes.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

TEST(EscapedBytes, ControlAndHighBytesNeverPass) {
  struct Case {
    std::string_view bytes;
    std::string_view quoted;
    const char* shown;
  };
  using namespace std::string_view_literals;
  const Case cases[] = {
      {"a\x1b[2J", "", R"(a\x1b[2J)"},
      {"say \"hi\"\r\n", "\"", R"(say \"hi\"\r\n)"},
      {"say \"hi\"", "", R"(say "hi")"},  // a quote the message does not use stays
      {"\\ \xc3\xa9\t", "", R"(\\ \xc3\xa9\t)"},
      {"\0\x7f~ "sv, "", R"(\x00\x7f~ )"},
      {"'x'", "'", R"(\'x\')"},
      {"", "\"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapedBytes(c.bytes, c.quoted), c.shown) << c.shown;
}

}  // namespace
