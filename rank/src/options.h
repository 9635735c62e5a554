// The command line, GNU style: long options with "--name value" or
// "--name=value", unambiguous prefixes ("--lo 35"), options and the operand in
// any order, "--" ending the options, "-" naming standard input.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "output.h"
#include "ranking.h"

inline constexpr char kProgramName[] = "resdiv-rank";

struct Options {
  std::string report = "rcon.txt";
  std::optional<double> vin;
  std::optional<double> vout;
  std::optional<double> loadKohm;
  double tolerancePct = 1;
  size_t top = 20;
  int maxParts = 4;
  SortKey by = SortKey::kError;
  Format format = Format::kTable;
  std::optional<std::string> plot;
  std::optional<double> accuracyPct;  // resdiv's accuracy, for the plot's window
  bool help = false;
  bool version = false;
};

// Fills options from the arguments after the program name.  Returns false with
// the message for a usage error, e.g. "unrecognized option '--foo'",
// "option '--top' requires an argument", "invalid argument 'x' for '--top'",
// "extra operand 'b'".  --help or --version stops the parse where it stands.
bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& message);

std::string HelpText();
