// Reading the report "rcon.txt" as a stream of lines, and the shape of its
// lines (reportformat/report_format.h, the format resdiv writes them in):
//
//   input voltage:10.00 output voltage:5.00
//   baseline set: R(-E12 <100,8k2>
//   UpperR1000 LowerR(100||10) Vo=5.000V  Voload=4.930V  Id=5.000000 Ri:500.000
// Lines end in CR LF; LF alone is accepted.  A last line without its line
// end is a cut line, bad data even when its text looks complete ("Ri:18" may
// have been "Ri:18.500").  Numbers are "-"?digits["."digits]
// after optional blanks, or the exponent form " 1.3E+0036" of huge values;
// the header's voltages may also be "+Inf", "-Inf" or "Nan", as resdiv writes
// an infinite answer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "names.h"
#include "report_format.h"

inline constexpr size_t kMaxLineBytes = 65536;

// Lines of a file descriptor through one fixed buffer: memory does not grow
// with the file, and a line never costs an allocation.
class LineReader {
 public:
  // bufferBytes >= 2; lines longer than kMaxLineBytes (or than the buffer
  // less one byte) give kTooLong.
  explicit LineReader(int fd, size_t bufferBytes = size_t{1} << 20);
  enum class Status { kLine, kEnd, kReadError, kTooLong };
  // On kLine, line holds the text without its LF (a CR before it is kept);
  // the byte after it is readable and is a LF or a NUL.
  Status Next(std::string_view& line);
  int64_t lineNumber() const { return lineNumber_; }  // of the last line given
  int error() const { return error_; }                 // errno after kReadError
  // The last line given ended the input without a LF: resdiv ends every line,
  // so such a line is what a stopped run leaves behind.
  bool unended() const { return unended_; }
  // The bytes read but not yet given as lines, and whether the input has
  // ended after them: where another reader can take over.
  std::string_view buffered() const { return std::string_view(buffer_.data() + begin_, end_ - begin_); }
  bool ended() const { return eof_; }

 private:
  int fd_;
  std::vector<char> buffer_;
  size_t maxLine_;
  size_t begin_ = 0;
  size_t end_ = 0;
  bool eof_ = false;
  bool unended_ = false;
  int64_t lineNumber_ = 0;
  int error_ = 0;
};

// Header line 1's two voltages, as values and as the header writes them.
struct Header {
  double vin = 0;
  double vout = 0;
  std::string_view vinText;  // "10.00", "+Inf"
  std::string_view voutText;
};
// On failure, message says why, e.g. "expected \" output voltage:\"" or
// "truncated line: expected \"input voltage:\"".
bool ParseHeader1(std::string_view line, Header& header, std::string& message);
bool ParseHeader2(std::string_view line, std::string& message);

// Report bytes as a message may show them: printable ASCII as it is, a
// backslash and a quote escaped, every other byte as \r, \n, \t or \xHH, so
// that no control byte reaches a terminal.  "a\x1b[2J" -> "a\\x1b[2J".
std::string EscapedText(std::string_view bytes);

struct ResultLine {
  std::string_view upperName;
  std::string_view lowerName;
  Leg upper;
  Leg lower;
};

// One result line; the numbers are checked for their shape only, since every
// figure is computed again from the names.  The byte after the line must be
// readable and no digit (a std::string's terminator, or as LineReader gives).
bool ParseResultLine(std::string_view line, ResultLine& row, std::string& message);
// The same without the fast path for resdiv's own shapes; for differential tests.
bool ParseResultLineGeneral(std::string_view line, ResultLine& row, std::string& message);
