/*
 * Turns the arguments of resdiv-rank into RankOptions and prints its help, both from one option
 * table. ParseRankOptions hands the table to the shared command line parser; the handler of each
 * option checks its text and stores the value straight into the caller's options, or gives the
 * reason for refusing it. The operand, the report's name, is dealt with after the options.
 * RankHelpText builds the same table over options it discards, so the help and the parser cannot
 * name different options.
 */
#include "options.h"

#include <string_view>

#include "command_line.h"
#include "quantity.h"

namespace {

// Digits, a point and an exponent only: no multiplier, no unit.
bool Bare(std::string_view text) { return text.find_first_not_of("0123456789.eE+-") == std::string_view::npos; }

// The load, a resistance.  Before the units were shared, a bare number here
// was kilohms; it would be ohms now, so it is refused rather than read
// 1000 times smaller.
Parsed<double> Load(std::string_view text) {
  // Parsed first, so that malformed text keeps its own error; the refusal below is for numbers
  // that are valid but have no unit. '35' is refused with '35k' and '35R' as the two ways to write
  // it, and '1e3' is bare too, while '4k7' and '35R' pass.
  Parsed<double> ohms = ParseOhms(text);
  if (ohms && Bare(text)) {
    std::string t(text);
    return {std::nullopt, "a bare number was kilohms in resdiv-rank and would be ohms now: '--load " + t +
                              "k' for " + t + " kilohms, '--load " + t + "R' for " + t + " ohms"};
  }
  return ohms;
}

}  // namespace

// The handlers hold a reference to the options, which must therefore outlive the returned table. A
// handler returns whether the value was taken; those of help and version return the value of their
// assignment, which is true.
std::vector<Option> RankOptionTable(RankOptions& o) {
  using R = std::string&;
  using V = std::string_view;
  return {
      {"vin", 0, "V", "input voltage (default: the report's header)", "--vin 12", "Circuit",
       [&](V v, R why) { return Take(ParseQuantity(v, 'V', true), o.vin, why); }},
      {"vout", 0, "V", "target output voltage, not 0\n(default: the report's header)", "--vout 3.3", "Circuit",
       [&](V v, R why) {
         // A failed parse holds no value, so it has to be ruled out before the comparison with 0;
         // its own error is then passed on by Take.
         Parsed<double> volts = ParseQuantity(v, 'V', true);
         // The error is relative to the target, so the target cannot be 0.
         if (volts && *volts.value == 0) volts = {std::nullopt, "the target cannot be 0"};
         return Take(volts, o.vout, why);
       }},
      {"load", 0, "OHMS", "load across the output (default: none)", "--load 35k", "Circuit",
       [&](V v, R why) { return Take(Load(v), o.loadOhms, why); }},
      {"tolerance", 0, "PCT", "tolerance of every part (default 1%)", "--tolerance 5%", "Circuit",
       [&](V v, R why) { return Take(PercentOption("--tolerance", v), o.tolerance, why); }},
      {"top", 0, "N", "list the best N dividers, 0 for every one\n(default 20)", "--top 10", "Output",
       [&](V v, R why) { return Take(ParseCount(v, 0, kMaxRankTop), o.top, why); }},
      {"max-parts", 0, "N", "list only dividers of at most N resistors,\n2 to 4 (default 4)", "--max-parts 2",
       "Output", [&](V v, R why) { return Take(ParseCount(v, 2, 4), o.maxParts, why); }},
      {"by", 0, "KEY", "rank by error (default), worst, parts\nor current", "--by worst", "Output",
       [&](V v, R why) { return TakeChoice(v, {"error", "worst", "parts", "current"}, o.by, why); }},
      {"format", 0, "FORMAT", "table (default), csv or json", "--format csv", "Output",
       [&](V v, R why) { return TakeChoice(v, {"table", "csv", "json"}, o.format, why); }},
      {"plot", 0, "FILE.svg",
       "also draw the dividers of at most --max-parts\nparts: Ri against the error, the listed ones\nnumbered",
       "--plot best.svg", "Output",
       [&](V v, R why) {
         if (!PlotNameOk(v, why)) return false;
         // Copied, because the view does not own its text.
         o.plot = std::string(v);
         return true;
       }},
      {"accuracy", 0, "PCT",
       "shade in the plot the accuracy window resdiv\nwas given (its answer 0.02 is 2%), which the\nreport does not "
       "record",
       "--accuracy 2%", "Output",
       [&](V v, R why) { return Take(PercentOption("--accuracy", v), o.accuracy, why); }},
      {"help", 'h', "", "show this help and exit", "", "Other", [&](V, R) { return o.help = true; }, true},
      {"version", 0, "", "show the version and exit", "", "Other", [&](V, R) { return o.version = true; }, true},
  };
}

bool ParseRankOptions(const std::vector<std::string>& args, RankOptions& options, std::string& message) {
  // The handlers write while the line is parsed, so after a failure the options may already hold
  // some of the values; callers should not use them then.
  CommandLine line = ParseCommandLine(RankOptionTable(options), args);
  if (!line.ok) {
    message = line.message;
    return false;
  }
  // Once parsing has ended early, the operands are not examined, and an extra one is no error.
  if (line.ended) return true;
  // At most one report is taken, and the message names the second operand, the first one too many.
  if (line.operands.size() > 1) {
    message = "extra operand '" + line.operands[1] + "'";
    return false;
  }
  // Without an operand, the report's name stays as RankOptions set it.
  if (!line.operands.empty()) options.report = line.operands.front();
  return true;
}

std::string RankHelpText() {
  RankOptions unused;
  HelpPage page;
  page.usage = {"resdiv-rank [OPTION]... [REPORT]"};
  page.about =
      "Rank the dividers of a resdiv report (default: rcon.txt) and list the best.\n"
      "With REPORT '-', read standard input.\n";
  page.closing =
      "Resistances: 35k, 4k7, 1M0, 220R; a bare number is in ohms.\n"
      "Percentages need their '%'.\n"
      "\n"
      "Ranking by error: the smallest error of the loaded output, then fewer\n"
      "parts, then the narrower worst-case range, then the smaller current.\n"
      "The worst case puts every part at its lowest or highest value.  The current\n"
      "is the unloaded divider's, in mA; Ri is the divider's internal resistance.\n"
      "\n"
      "Exit status: 0 on success, 1 for bad data or an unreadable file, 2 for a\n"
      "usage error.\n";
  // The options are there for the handlers to refer to; this function reads nothing back from
  // them.
  return HelpText(page, RankOptionTable(unused));
}
