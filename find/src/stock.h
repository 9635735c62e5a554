// A stock file: the resistances at hand, one a line.
//
//   # E96 reel drawer 3
//   4k7
//   10e3      # a comment may follow a value
//   0R22
// Blank lines and comments are passed over; a line that is not one
// resistance is an error that names the file and the line:
//   "parts.txt:3: '4k7k': two multipliers"
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "quantity.h"

struct StockRead {
  std::vector<Decimal> values;  // in file order, duplicates kept
  std::string error;            // empty when the file was read
};

// Reading stops past this size ("/dev/zero" ends): a drawer of parts is a
// few kilobytes, and E192 over 1 ohm..10 Gohm is 1,921 lines.
inline constexpr size_t kMaxStockBytes = size_t{4} << 20;

StockRead ReadStockText(const std::string& name, const std::string& text);
// Opens and reads the file; an unreadable one is "NAME: No such file or directory",
// a larger one "NAME: larger than 4 MiB: not a list of parts at hand".
StockRead ReadStockFile(const std::string& path);
