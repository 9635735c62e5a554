#include "report_reader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "rank_test_util.h"

namespace {

TEST(RankReportReader, LinesAcrossBufferRefills) {
  struct Case {
    std::string bytes;
    size_t buffer;
    std::vector<std::string> lines;
    LineReader::Status last;
    bool unended;
  };
  const std::string fifteen(15, 'x');
  const Case cases[] = {
      {"", 16, {}, LineReader::Status::kEnd, false},
      {"a\r\nbb\r\n", 16, {"a\r", "bb\r"}, LineReader::Status::kEnd, false},
      {"a\nbb\n\n", 4, {"a", "bb", ""}, LineReader::Status::kEnd, false},
      {"abc\nde", 4, {"abc", "de"}, LineReader::Status::kEnd, true},
      // 15 bytes fit a 16-byte buffer, 16 do not.
      {fifteen + "\n" + fifteen + "\n", 16, {fifteen, fifteen}, LineReader::Status::kEnd, false},
      {fifteen + "y\n", 16, {}, LineReader::Status::kTooLong, false},
  };
  ranktest::TempDir dir;
  for (const Case& c : cases) {
    std::string path = dir.File("lines.txt");
    ranktest::WriteFile(path, c.bytes);
    int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    LineReader reader(fd, c.buffer);
    std::vector<std::string> got;
    std::string_view line;
    LineReader::Status status;
    while ((status = reader.Next(line)) == LineReader::Status::kLine) {
      got.emplace_back(line);
      // The byte after a line stops a scan for digits.
      char after = line.data()[line.size()];
      EXPECT_TRUE(after == '\n' || after == '\0');
    }
    close(fd);
    EXPECT_EQ(got, c.lines) << c.bytes;
    EXPECT_EQ(status, c.last) << c.bytes;
    EXPECT_EQ(reader.unended(), c.unended) << c.bytes;
  }
}

// The fast path for resdiv's shapes and the general parser agree on every line.
TEST(RankReportReader, FastPathAgreesWithTheGeneralParser) {
  const char* const lines[] = {
      "UpperR1000 LowerR1000 Vo=5.000V  Voload=4.930V  Id=5.000000 Ri:500.000\r",
      "UpperR(100||10) LowerR(910000-910000) Vo=0.050V  Voload=0.049V  Id=0.005000 Ri:9.091\r",
      "UpperR(100000||100000) LowerR10 Vo=10.000V  Voload=9.999V  Id=12.345678 Ri:123456.789",
      "UpperR((10-10)||20) LowerR1000 Vo=5.000V  Voload=4.930V  Id=5.000000 Ri:500.000\r",
      "UpperR1000 LowerR1000 Vo= 1.3E+0036V  Voload=-4.930V  Id=5 Ri:500.000\r",
      "UpperR123456789 LowerR1000 Vo=5.000V  Voload=4.930V  Id=5.000000 Ri:500.000\r",
      "UpperR0 LowerR1000 Vo=5.000V  Voload=4.930V  Id=5.000000 Ri:500.000\r",
      "UpperR(10|10) LowerR1000 Vo=5.000V  Voload=4.930V  Id=5.000000 Ri:500.000\r",
      "UpperR1000 LowerR1000 Vo=5.V  Voload=4.930V  Id=5.000000 Ri:500.000\r",
      "UpperR1000 LowerR1000 Vo=5.000V  Voload=4.930V  Id=5.000000 Ri:500.000\r\r",
      "UpperR1000 LowerR1000 Vo=5.000V  Voload=4.930V  Id=5.000000 Ri:500.",
      "UpperR1000 LowerR1000 Vo=5.000V  Voload=4.930V  Id=5.000000 Ri:",
  };
  for (const char* text : lines) {
    std::string line = text;  // its terminator stands after it
    ResultLine fast;
    ResultLine general;
    std::string m1;
    std::string m2;
    bool ok = ParseResultLine(line, fast, m1);
    ASSERT_EQ(ok, ParseResultLineGeneral(line, general, m2)) << text;
    EXPECT_EQ(m1, m2) << text;
    if (!ok) continue;
    EXPECT_EQ(fast.upperName, general.upperName) << text;
    EXPECT_EQ(fast.lowerName, general.lowerName) << text;
    EXPECT_EQ(fast.upper.ohms, general.upper.ohms) << text;
    EXPECT_EQ(fast.lower.ohms, general.lower.ohms) << text;
    EXPECT_EQ(fast.upper.parts, general.upper.parts) << text;
    EXPECT_EQ(fast.lower.parts, general.lower.parts) << text;
  }
}

}  // namespace
