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

// The cut counts the bytes as read, before escaping: an escaped byte is
// shown whole or not at all, and "..." only where bytes were left out.
TEST(ShownBytes, CutAfterTheMostBytesAsRead) {
  struct Case {
    std::string_view bytes;
    size_t most;
    const char* shown;
  };
  const Case cases[] = {
      {"1234567890", 4, "1234..."},
      {"1234", 4, "1234"},
      {"123", 4, "123"},
      {"", 4, ""},
      {"ab\x1b[2J", 3, R"(ab\x1b...)"},
      {"\"\"\"", 2, R"(\"\"...)"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShownBytes(c.bytes, "\"", c.most), c.shown) << c.shown;
}

}  // namespace
