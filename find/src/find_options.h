// The command line of resdiv-find, parsed with getopt_long: long options
// with "--name value" or "--name=value", unambiguous prefixes, -h.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "design.h"
#include "legs.h"
#include "eseries.h"
#include "output.h"
#include "quantity.h"
#include "search.h"

inline constexpr char kFindProgram[] = "resdiv-find";
inline constexpr long kMaxTop = 100000;

// A leg as the output writes it: "10k", "10k+1k", "10k||10k".
struct FixedLeg {
  std::vector<Decimal> values;  // 1 or 2
  LegKind kind = LegKind::kSingle;
};
Parsed<FixedLeg> ParseLeg(std::string_view text);

struct FindOptions {
  Design design;
  Series series = Series::kE96;
  std::optional<std::string> stock;
  Range range{1.0, 10e6};  // ohms, per part
  bool rangeGiven = false;  // a stock file's values are all used without --range
  std::optional<FixedLeg> upper;  // --upper: the search runs over the lower leg alone
  std::optional<FixedLeg> lower;  // --lower; with both, the one divider is checked
  std::optional<Decimal> resistance;  // --resistance: one resistance of several parts
  Listing listing;
  Format format = Format::kTable;
  std::optional<std::string> plot;
  int threads = 0;  // 0: one per processor this process may use
  bool help = false;
  bool version = false;
};

// Fills options from the arguments after the program name.  Returns false
// with a message for a usage error:
//   "unrecognized option '--foo'", "option '--top' requires an argument",
//   "invalid argument '1' for '--tolerance': a percentage needs its '%' sign",
//   "option '--vin' or '--vref' is required".
// --help and --version end the parse where they stand.
bool ParseFindOptions(const std::vector<std::string>& args, FindOptions& options, std::string& message);

std::string FindHelpText();
