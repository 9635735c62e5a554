// Stock files: values, comments, and errors that name the file and line.
#include "stock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

TEST(StockText, ValuesCommentsAndBlankLines) {
  StockRead r = ReadStockText("parts.txt", "# drawer 3\n4k7\r\n\n  10e3  # reel\n0R22\n4k7\n\t2.2k");
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.values, (std::vector<Decimal>{{47, 2}, {1, 4}, {22, -2}, {47, 2}, {22, 2}}));
}

TEST(StockText, ErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"4k7\n# x\n4k7k\n", "parts.txt:3: '4k7k': two multipliers"},
      {"k\n", "parts.txt:1: 'k': no digits"},
      {"1k\n1..2\n", "parts.txt:2: '1..2': expected digits on both sides of '.'"},
      {"10 20\n", "parts.txt:1: '10 20': unexpected ' 20'"},
      {"# only a comment\n\n", "parts.txt: no resistance in the file"},
      {"", "parts.txt: no resistance in the file"},
  };
  for (const Case& c : cases) {
    StockRead r = ReadStockText("parts.txt", c.text);
    EXPECT_EQ(r.error, c.error) << c.text;
    EXPECT_TRUE(r.values.empty());
  }
}

TEST(StockFile, UnreadableFiles) {
  EXPECT_EQ(ReadStockFile("/no/such/parts.txt").error, "/no/such/parts.txt: No such file or directory");
  std::string dir = std::filesystem::temp_directory_path().string();
  EXPECT_EQ(ReadStockFile(dir).error, dir + ": Is a directory");
  // A device without end, and a file one byte past the limit: reading stops.
  const std::string tooLarge = ": larger than 4 MiB: not a list of parts at hand";
  EXPECT_EQ(ReadStockFile("/dev/zero").error, "/dev/zero" + tooLarge);
  std::string big = (std::filesystem::temp_directory_path() / ("stock-limit-" + std::to_string(getpid()))).string();
  std::string line = "4k7\n";
  {
    std::ofstream out(big, std::ios::binary);
    for (size_t n = 0; n < (size_t{4} << 20) / line.size(); ++n) out << line;
  }
  EXPECT_EQ(ReadStockFile(big).error, "") << "exactly at the limit";
  EXPECT_EQ(ReadStockFile(big).values.size(), (size_t{4} << 20) / line.size());
  std::ofstream(big, std::ios::binary | std::ios::app) << "\n";
  EXPECT_EQ(ReadStockFile(big).error, big + tooLarge);
  std::filesystem::remove(big);
}

}  // namespace
