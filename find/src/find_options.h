// The command line of resdiv-find: one table of its options, parsed through
// the shared command line (getopt_long), --help written from the same table.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "design.h"
#include "legs.h"
#include "eseries.h"
#include "output.h"
#include "quantity.h"
#include "divider_search.h"

inline constexpr char kFindProgram[] = "resdiv-find";
inline constexpr long kMaxTop = 100000;
inline constexpr double kDefaultRangeMin = 1.0;   // ohms
inline constexpr double kDefaultRangeMax = 10e6;  // ohms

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
  QuantityRange range{kDefaultRangeMin, kDefaultRangeMax};  // ohms, per part
  bool rangeGiven = false;  // a stock file's values are all used without --range
  std::optional<FixedLeg> upper;  // --upper: the search runs over the lower leg alone
  std::optional<FixedLeg> lower;  // --lower; with both, the one divider is checked
  std::optional<Decimal> resistance;  // --resistance: one resistance of several parts
  Listing listing;
  Format format = Format::kTable;
  bool wide = false;  // the table with every column
  std::optional<std::string> plot;
  int threads = 0;  // 0: one per processor this process may use
  bool help = false;
  bool version = false;
};

// Which options were given, for the checks of those that only make sense
// together (Consistent in find_options.cpp).
struct FindSeen {
  bool vin = false, vref = false, vout = false, tempco = false, temp = false, loadTolerance = false,
       vrefTolerance = false, series = false, resolution = false, ifb = false, vinTolerance = false;
};

// The table: every option, its help, and its handler, which fills options
// and seen.  --help is written from it, and a test finds each of its options
// in --help and the manual page.
std::vector<Option> FindOptionTable(FindOptions& options, FindSeen& seen);

// Fills options from the arguments after the program name.  Returns false
// with a message for a usage error:
//   "unrecognized option '--foo'", "option '--top' requires an argument",
//   "invalid argument '1' for '--tolerance': a percentage needs its '%' sign",
//   "option '--vin' or '--vref' is required".
// --help and --version end the parse where they stand.
bool ParseFindOptions(const std::vector<std::string>& args, FindOptions& options, std::string& message);

std::string FindHelpText();
