// Stock files: values, comments, and errors that name the file and line.
#include "stock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(StockText, ValuesCommentsAndBlankLines) {
  // One text mixes the line forms: CRLF, an empty line, leading blanks and a tab, a comment after
  // a value, and a last line without a newline. 4k7 appears twice and must come back twice, as the
  // reader does not merge equal values.
  StockRead r = ReadStockText("parts.txt", "# drawer 3\n4k7\r\n\n  10e3  # reel\n0R22\n4k7\n\t2.2k");
  ASSERT_EQ(r.error, "");
  std::vector<Decimal> values;
  for (const StockPart& p : r.parts) {
    values.push_back(p.value);
    // A line without a number sets no limit, which differs from a count of 0.
    EXPECT_EQ(p.count, kAnyNumber);
  }
  EXPECT_EQ(values, (std::vector<Decimal>{{47, 2}, {1, 4}, {22, -2}, {47, 2}, {22, 2}}));
}

// A number after the value, and the forms a spreadsheet or a catalogue writes.
TEST(StockText, NumbersUnitsAndColumnNames) {
  struct Case {
    const char* text;
    std::vector<StockPart> parts;
  };
  // A count of 0 is kept as a part with none at hand, not dropped. Column names are skipped even
  // when a comment line comes before them.
  const Case cases[] = {
      {"10k 5\n10k,5\n10k;5\n10k\t5\n", {{{1, 4}, 5}, {{1, 4}, 5}, {{1, 4}, 5}, {{1, 4}, 5}}},
      {"10kΩ\n10k Ω\n10 kOhm\n10KOHMS 2\n4k7ohm\n2.2 MΩ, 1\n100 \xe2\x84\xa6\n",
       {{{1, 4}, kAnyNumber}, {{1, 4}, kAnyNumber}, {{1, 4}, kAnyNumber}, {{1, 4}, 2}, {{47, 2}, kAnyNumber},
        {{22, 5}, 1}, {{1, 2}, kAnyNumber}}},
      {"\xef\xbb\xbfValue,Quantity\r\n4k7,0\r\n", {{{47, 2}, 0}}},
      {"\xef\xbb\xbf" "1k\n", {{{1, 3}, kAnyNumber}}},
      {"# drawer\nR (ohm); count\n1R0 3 # reel\n", {{{10, -1}, 3}}},
  };
  for (const Case& c : cases) {
    StockRead r = ReadStockText("parts.txt", c.text);
    ASSERT_EQ(r.error, "") << c.text;
    ASSERT_EQ(r.parts.size(), c.parts.size()) << c.text;
    for (size_t i = 0; i < c.parts.size(); ++i) {
      // Both sides are normalized because one value has several forms: 10 with exponent -1 and 1
      // with exponent 0 are both one ohm.
      EXPECT_EQ(Normalized(r.parts[i].value), Normalized(c.parts[i].value)) << c.text << " " << i;
      EXPECT_EQ(r.parts[i].count, c.parts[i].count) << c.text << " " << i;
    }
  }
}

TEST(StockText, ErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"4k7\n# x\n4k7k\n", "parts.txt:3: '4k7k': two multipliers"},
      {"1k\nk\n", "parts.txt:2: 'k': no digits"},
      {"1k\n1..2\n", "parts.txt:2: '1..2': expected digits on both sides of '.'"},
      {"10 20 30\n", "parts.txt:1: '30': expected a resistance and a number of parts, no more"},
      {"10k -1\n", "parts.txt:1: '-1': a number of parts is a whole number from 0 to 1000000000"},
      {"10k 2.5\n", "parts.txt:1: '2.5': a number of parts is a whole number from 0 to 1000000000"},
      {"10k 9999999999999999999999\n",
       "parts.txt:1: '9999999999999999999999': a number of parts is a whole number from 0 to 1000000000"},
      // Column names only on the first line, and only without digits.
      {"10k\nvalue,qty\n", "parts.txt:2: 'value': no digits"},
      {"R1,qty\n", "parts.txt:1: 'qty': a number of parts is a whole number from 0 to 1000000000"},
      // Bytes of the file are escaped and cut: no control byte reaches the terminal.
      {"\x1b[2J\n", "parts.txt:1: '\\x1b[2J': no digits"},
      {"12345678901234567890123456789012345678901234567890k\n",
       "parts.txt:1: '1234567890123456789012345678901234567890...': too many digits"},
      {"# only a comment\n\n", "parts.txt: no resistance in the file"},
      {"", "parts.txt: no resistance in the file"},
  };
  for (const Case& c : cases) {
    StockRead r = ReadStockText("parts.txt", c.text);
    EXPECT_EQ(r.error, c.error) << c.text;
    // One bad line discards the parts read before it, so no caller gets half a list.
    EXPECT_TRUE(r.parts.empty());
  }
}

TEST(StockFile, UnreadableFiles) {
  EXPECT_EQ(ReadStockFile("/no/such/parts.txt").error, "/no/such/parts.txt: No such file or directory");
  std::string dir = std::filesystem::temp_directory_path().string();
  EXPECT_EQ(ReadStockFile(dir).error, dir + ": Is a directory");
  // A device without end, and a file one byte past the limit: reading stops.
  const std::string tooLarge = ": larger than 4 MiB: not a list of parts at hand";
  // The device never reports an end, so the limit has to act on the bytes read.
  EXPECT_EQ(ReadStockFile("/dev/zero").error, "/dev/zero" + tooLarge);
  // The process id keeps test runs at the same time from writing to one file.
  std::string big = (std::filesystem::temp_directory_path() / ("stock-limit-" + std::to_string(getpid()))).string();
  std::string line = "4k7\n";
  {
    // The inner block closes the stream, which flushes the file before it is read back.
    std::ofstream out(big, std::ios::binary);
    // A line is 4 bytes, so 1048576 lines make exactly 4 MiB.
    for (size_t n = 0; n < (size_t{4} << 20) / line.size(); ++n) out << line;
  }
  EXPECT_EQ(ReadStockFile(big).error, "") << "exactly at the limit";
  EXPECT_EQ(ReadStockFile(big).parts.size(), (size_t{4} << 20) / line.size());
  // Binary mode adds exactly one byte, and the temporary stream is closed at the end of the
  // statement.
  std::ofstream(big, std::ios::binary | std::ios::app) << "\n";
  EXPECT_EQ(ReadStockFile(big).error, big + tooLarge);
  std::filesystem::remove(big);
}

}  // namespace
