/*
 * Feeds small tables of inputs to the report reader and checks what comes back: the splitting of a
 * file into lines, the two result line parsers, the parser of the first header line and the
 * escaping of text for messages. Only the line splitting goes through a real file and descriptor;
 * the others work on strings in memory. Refused inputs stand beside accepted ones that differ by a
 * character or so, so a parser that turns laxer or stricter fails here. ParseResultLine and
 * ParseResultLineGeneral get the same text, so a change to what one accepts has to be made in the
 * other too.
 */
#include "report_reader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "temp_dir.h"

namespace {

// Reads each case through a LineReader with a tiny buffer. A 4-byte buffer cannot hold "a\nbb\n\n"
// whole, so the reader must refill and still give "a", "bb" and an empty line. Only the LF is
// taken off; a CR stays in the line.
TEST(RankReportReader, LinesAcrossBufferRefills) {
  struct Case {
    std::string bytes;
    size_t buffer;
    std::vector<std::string> lines;
    // The status that ends the loop: kEnd when the bytes run out, kTooLong for a line that does
    // not fit.
    LineReader::Status last;
    // True when the last line has no LF. "de" is still handed out as a line, so this flag alone
    // tells it from an ended one; an empty file does not count as unended.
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
  harness::TempDir dir;
  for (const Case& c : cases) {
    std::string path = dir.File("lines.txt");
    harness::WriteFile(path, c.bytes);
    int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    LineReader reader(fd, c.buffer);
    std::vector<std::string> got;
    std::string_view line;
    LineReader::Status status;
    while ((status = reader.Next(line)) == LineReader::Status::kLine) {
      // Copied at once: the view does not own its bytes, and the next call may refill the buffer
      // under it.
      got.emplace_back(line);
      // The byte after a line stops a scan for digits.
      char after = line.data()[line.size()];
      // Reading one past the view relies on the reader keeping a byte there, the LF itself or a
      // zero, even when the file ends without a line end.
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
  // No outcome is listed, since the test asks only that both parsers agree, on refusals as well.
  // Beside plain, series and parallel names stand a nested one, a nine-digit value, a zero,
  // exponents and lines cut inside the last number.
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
    // The messages must match too, so a refusal reads the same whichever parser made it.
    EXPECT_EQ(m1, m2) << text;
    if (!ok) continue;
    EXPECT_EQ(fast.upperName, general.upperName) << text;
    EXPECT_EQ(fast.lowerName, general.lowerName) << text;
    // Compared without a tolerance: for (100||10), about 9.0909, both parsers must arrive at the
    // very same value.
    EXPECT_EQ(fast.upper.ohms, general.upper.ohms) << text;
    EXPECT_EQ(fast.lower.ohms, general.lower.ohms) << text;
    EXPECT_EQ(fast.upper.parts, general.upper.parts) << text;
    EXPECT_EQ(fast.lower.parts, general.lower.parts) << text;
  }
}

// Result lines that must be refused beside the forms that must be read: a
// sign, a case change, a missing or doubled separator.  Both parsers agree.
TEST(RankReportReader, ResultLineRefusalsNextToAcceptedForms) {
  // Split in two so that a case can spoil one half and keep the other valid.
  const std::string prefix = "UpperR1000 LowerR1000 ";
  const std::string numbers = "Vo=5.000V  Voload=4.930V  Id=5.000000 Ri:500.000";
  struct Case {
    std::string line;
    bool accepted;
  };
  // The rules pinned here: a number may start with a minus or a blank but not a plus, needs digits
  // on both sides of a point, and takes only a capital E with digits after its sign. Two blanks
  // stand before Voload and Id, one before Ri. One CR may end the line, and nothing else may
  // follow the last number.
  const Case cases[] = {
      {prefix + numbers + "\r", true},
      {prefix + numbers, true},  // LF alone
      {prefix + "Vo=-5.000V  Voload=-4.930V  Id=-5.000000 Ri:500.000\r", true},
      {prefix + "Vo= 1.3E+0036V  Voload= 1.3E+0036V  Id= 2.6E+0038 Ri:500.000\r", true},
      {prefix + "Vo=-1.3E-0036V  Voload=4.930V  Id=5.000000 Ri:500.000\r", true},
      {prefix + "Vo=5V  Voload=4.930V  Id=5.000000 Ri:500.000\r", true},
      {prefix + "Vo= 1.3e+0036V  Voload=4.930V  Id=5.000000 Ri:500.000\r", false},  // lower-case exponent
      {prefix + "Vo=1.3e36V  Voload=4.930V  Id=5.000000 Ri:500.000\r", false},
      {prefix + "Vo=+5.000V  Voload=4.930V  Id=5.000000 Ri:500.000\r", false},
      {prefix + "Vo=--5.000V  Voload=4.930V  Id=5.000000 Ri:500.000\r", false},
      {prefix + "Vo=5..000V  Voload=4.930V  Id=5.000000 Ri:500.000\r", false},
      {prefix + "Vo=5.000.0V  Voload=4.930V  Id=5.000000 Ri:500.000\r", false},
      {prefix + "Vo=.5V  Voload=4.930V  Id=5.000000 Ri:500.000\r", false},
      {prefix + "Vo=5.V  Voload=4.930V  Id=5.000000 Ri:500.000\r", false},
      {prefix + "Vo=1.3E+V  Voload=4.930V  Id=5.000000 Ri:500.000\r", false},
      {prefix + "Vo=1.3EE+0036V  Voload=4.930V  Id=5.000000 Ri:500.000\r", false},
      {prefix + "Vo=5,000V  Voload=4.930V  Id=5.000000 Ri:500.000\r", false},
      {"upperR1000 LowerR1000 " + numbers + "\r", false},
      {"UpperR1000 lowerR1000 " + numbers + "\r", false},
      {prefix + "vo=5.000V  Voload=4.930V  Id=5.000000 Ri:500.000\r", false},
      {prefix + "Vo=5.000v  Voload=4.930V  Id=5.000000 Ri:500.000\r", false},
      {prefix + "Vo=5.000V  VoLoad=4.930V  Id=5.000000 Ri:500.000\r", false},
      {prefix + "Vo=5.000V  Voload=4.930V  ID=5.000000 Ri:500.000\r", false},
      {prefix + "Vo=5.000V  Voload=4.930V  Id=5.000000 RI:500.000\r", false},
      {"UpperR1000LowerR1000 " + numbers + "\r", false},
      {"UpperR1000  LowerR1000 " + numbers + "\r", false},
      {prefix + "Vo5.000V  Voload=4.930V  Id=5.000000 Ri:500.000\r", false},
      {prefix + "Vo==5.000V  Voload=4.930V  Id=5.000000 Ri:500.000\r", false},
      {prefix + "Vo=5.000V Voload=4.930V  Id=5.000000 Ri:500.000\r", false},
      {prefix + "Vo=5.000V   Voload=4.930V  Id=5.000000 Ri:500.000\r", false},
      {prefix + "Vo=5.000VV  Voload=4.930V  Id=5.000000 Ri:500.000\r", false},
      {prefix + "Vo=5.000V  Voload=4.930V  Id=5.000000 Ri500.000\r", false},
      {prefix + "Vo=5.000V  Voload=4.930V  Id=5.000000 Ri::500.000\r", false},
      {prefix + "Vo=5.000V  Voload=4.930V  Id=5.000000  Ri:500.000\r", false},
      {prefix + numbers + " \r", false},
      {prefix + numbers + "\r\r", false},
  };
  for (const Case& c : cases) {
    ResultLine row;
    std::string message;
    EXPECT_EQ(ParseResultLine(c.line, row, message), c.accepted) << EscapedText(c.line) << ": " << message;
    // Row and message still hold what the first call left, so the general parser's verdict must
    // not depend on them.
    EXPECT_EQ(ParseResultLineGeneral(c.line, row, message), c.accepted) << EscapedText(c.line);
  }
}

// Numbers follow the result lines' rules, with three words added: +Inf and -Inf need their sign,
// Nan must have none, and the case must match exactly.
TEST(RankReportReader, HeaderRefusalsNextToAcceptedForms) {
  struct Case {
    std::string line;
    bool accepted;
    // The zeros of refused cases are never compared.
    double vin, vout;  // when accepted
  };
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"input voltage:10.00 output voltage:5.00\r", true, 10, 5},
      {"input voltage:-10.00 output voltage:-5.00", true, -10, -5},
      {"input voltage: 1.3E+0036 output voltage:-3.0E-0038\r", true, 1.3e36, -3.0e-38},
      {"input voltage:+Inf output voltage:-Inf\r", true, kInf, -kInf},
      {"input voltage:Nan output voltage:5.00\r", true, kNaN, 5},
      {"input voltage: 1.3e+0036 output voltage:5.00\r", false, 0, 0},  // lower-case exponent
      {"input voltage:10.00 output voltage:5e0\r", false, 0, 0},
      {"input voltage:+10.00 output voltage:5.00\r", false, 0, 0},
      {"input voltage:--10.00 output voltage:5.00\r", false, 0, 0},
      {"input voltage:Inf output voltage:5.00\r", false, 0, 0},
      {"input voltage:+inf output voltage:5.00\r", false, 0, 0},
      {"input voltage:+INF output voltage:5.00\r", false, 0, 0},
      {"input voltage:nan output voltage:5.00\r", false, 0, 0},
      {"input voltage:NaN output voltage:5.00\r", false, 0, 0},
      {"input voltage:-Nan output voltage:5.00\r", false, 0, 0},
      {"Input voltage:10.00 output voltage:5.00\r", false, 0, 0},
      {"input voltage:10.00 Output voltage:5.00\r", false, 0, 0},
      {"input voltage10.00 output voltage:5.00\r", false, 0, 0},
      {"input voltage::10.00 output voltage:5.00\r", false, 0, 0},
      {"input voltage:10.00output voltage:5.00\r", false, 0, 0},
      {"input voltage:10.00  output voltage:5.00\r", false, 0, 0},
      {"input  voltage:10.00 output voltage:5.00\r", false, 0, 0},
      {"input voltage:10,00 output voltage:5.00\r", false, 0, 0},
      {"input voltage:10.00 output voltage:5.00 \r", false, 0, 0},
  };
  for (const Case& c : cases) {
    Header header;
    std::string message;
    // A wrong verdict ends the test here, before the header's values are looked at.
    ASSERT_EQ(ParseHeader1(c.line, header, message), c.accepted) << EscapedText(c.line) << ": " << message;
    if (!c.accepted) continue;
    for (const auto& [got, expected] : {std::pair{header.vin, c.vin}, std::pair{header.vout, c.vout}}) {
      // NaN equals nothing, itself included, so an equality check would fail on a right answer.
      if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(got)) << EscapedText(c.line);
      } else {
        // Exact, infinities included: 1.3E+0036 must give the same double as the literal 1.3e36.
        EXPECT_EQ(got, expected) << EscapedText(c.line);
      }
    }
  }
}

// Every byte as a message shows it: printable ASCII as it is, but for the
// backslash and the quote; every other byte named or in hexadecimal.
TEST(RankReportReader, EscapedTextOfEveryByte) {
  // An int, so that the count can reach 256 and stop; an unsigned char would wrap from 255 to 0.
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    // The byte itself is the default expectation, ended by the zeros after it. The longest form,
    // such as \x7f, takes five bytes with its terminator.
    char expected[8] = {c, '\0'};
    if (c == '\\' || c == '"') {
      std::snprintf(expected, sizeof expected, "\\%c", c);
    } else if (c == '\r' || c == '\n' || c == '\t') {
      // Must come before the range test below: CR is 13, under 0x20, and would otherwise be
      // expected as \x0d.
      std::snprintf(expected, sizeof expected, "\\%c", c == '\r' ? 'r' : c == '\n' ? 'n' : 't');
    } else if (b < 0x20 || b > 0x7e) {
      // Uses b rather than c: where char is signed, byte 0x80 is negative as c and would print as
      // ffffff80.
      std::snprintf(expected, sizeof expected, "\\x%02x", b);
    }
    // Built from a count and a character, so byte 0 arrives as a string of length one instead of
    // an empty one.
    EXPECT_EQ(EscapedText(std::string(1, c)), std::string(expected)) << "byte " << b;
  }
}

}  // namespace
