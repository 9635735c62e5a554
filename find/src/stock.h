// A stock file: the resistances at hand, one a line, each with an optional
// number of parts after it (without one, any number may be used).
//
//   Value,Qty               a first line of column names is passed over
//   # E96 reel drawer 3
//   4k7 5                   five of 4k7
//   10k,2                   a comma, semicolon, tab or blanks between
//   10e3      # a comment may follow
//   0R22
//   2.2 kOhm  10            a unit after the value: ohm, ohms or Ω in any
//   100Ω;3                  case, with or without a blank before it
// A UTF-8 byte order mark and CR LF line ends are allowed.  A value listed
// twice has the numbers of both lines; a number of 0 lists a value not at hand.
// Blank lines and comments are passed over; a line that is not one
// resistance and a number is an error that names the file and the line,
// with the field in question quoted, escaped (\x1b for a control byte) and
// cut after 40 bytes:
//   "parts.txt:3: '4k7k': two multipliers"
#pragma once

#include <cstdint>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "legs.h"
#include "quantity.h"

struct StockRead {
  std::vector<StockPart> parts;  // in file order, duplicates kept
  std::string error;             // empty when the file was read
};

// Reading stops past this size ("/dev/zero" ends): a drawer of parts is a
// few kilobytes, and E192 over 1 ohm..10 Gohm is 1,921 lines.
inline constexpr size_t kMaxStockBytes = size_t{4} << 20;

StockRead ReadStockText(const std::string& name, const std::string& text);
// Opens and reads the file; an unreadable one is "NAME: No such file or directory",
// a larger one "NAME: larger than 4 MiB: not a list of parts at hand".
StockRead ReadStockFile(const std::string& path);
