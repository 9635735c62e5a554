// The command line of resdiv-rank: one table of its options, parsed through
// the shared command line (getopt_long), --help written from the same table.
// Values take the units resdiv-find takes: "--load 35k", "--tolerance 1%".
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "output.h"
#include "ranking.h"

inline constexpr char kProgramName[] = "resdiv-rank";
inline constexpr long long kMaxRankTop = 1000000000;

struct RankOptions {
  std::string report = "rcon.txt";
  std::optional<double> vin;
  std::optional<double> vout;
  std::optional<double> loadOhms;
  double tolerance = 0.01;  // of every part, a fraction
  size_t top = 20;          // 0 for every divider
  int maxParts = 4;
  SortKey by = SortKey::kError;
  Format format = Format::kTable;
  std::optional<std::string> plot;
  std::optional<double> accuracy;  // resdiv's accuracy, a fraction, for the plot's window
  bool help = false;
  bool version = false;
};

// The table: every option, its help and its handler, which fills options.
std::vector<Option> RankOptionTable(RankOptions& options);

// Fills options from the arguments after the program name.  Returns false
// with the message for a usage error, e.g. "unrecognized option '--foo'",
// "option '--top' requires an argument", "extra operand 'b'",
// "invalid argument '35' for '--load': a bare number is ohms, where
// resdiv-rank took kilohms: '--load 35k' for 35 kilohms, '--load 35R' for 35 ohms".
// --help or --version stops the parse where it stands.
bool ParseRankOptions(const std::vector<std::string>& args, RankOptions& options, std::string& message);

std::string RankHelpText();
