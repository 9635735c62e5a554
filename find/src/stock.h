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

#include <string>
#include <vector>

#include "quantity.h"

struct StockRead {
  std::vector<Decimal> values;  // in file order, duplicates kept
  std::string error;            // empty when the file was read
};

StockRead ReadStockText(const std::string& name, const std::string& text);
// Opens and reads the file; an unreadable one is "NAME: No such file or directory".
StockRead ReadStockFile(const std::string& path);
