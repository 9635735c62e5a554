/*
 * Turns the arguments into a FindOptions, or into a message for a usage error. FindOptionTable
 * holds a handler for each option, and both the parser and the help text are made from that table.
 * The handlers check one value at a time and write it straight into the options, noting in
 * FindSeen what was given where the value alone would not tell. Rules that span several options
 * wait for Consistent, which ParseFindOptions calls once every argument is read, because options
 * may come in any order. The default resolution is filled in last, since it depends on the
 * tolerance.
 */
#include "find_options.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <utility>

#include "command_line.h"

namespace {

// A voltage: above 0, with an optional prefix and unit, "3.3", "500mV".
Parsed<double> Volts(std::string_view text) {
  Parsed<double> v = ParseQuantity(text, 'V', true);
  // Written as a negated comparison so that NaN is refused too; v <= 0 would let it through.
  if (v && !(*v.value > 0)) return {std::nullopt, "must be above 0"};
  return v;
}

// Serves the ratings and, through ParseRange, the bounds of --current, so a bound of 0 is refused
// there: leave that end open instead.
Parsed<double> Positive(std::string_view text, char unit) {
  Parsed<double> v = ParseQuantity(text, unit, false);
  if (v && !(*v.value > 0)) return {std::nullopt, "must be above 0"};
  return v;
}

// A rating: a positive quantity, or "none" for no limit.
bool Rating(std::string_view text, char unit, std::optional<double>& slot, std::string& reason) {
  if (text == "none") {
    // The slot may hold a default or the value of an earlier option, so "none" has to clear it. An
    // empty slot is what stands for no limit.
    slot.reset();
    return true;
  }
  return Take(Positive(text, unit), slot, reason);
}

// "loaded", "both", "worst", "both,worst": which outputs must lie in the
// window, and whether their nominal value or every worst-case corner.
bool Window(std::string_view text, Design& d, std::string& reason) {
  bool both = false, worst = false, loaded = false;
  size_t begin = 0;
  for (;;) {
    // Each pass takes the word up to the next comma, or the rest. "both,worst" has its comma at 4,
    // so the second word starts at 5. After a trailing comma the rest is an empty word, which
    // matches no flag and is refused.
    size_t comma = text.find(',', begin);
    std::string_view word = text.substr(begin, comma == std::string_view::npos ? std::string_view::npos : comma - begin);
    bool* flag = word == "both" ? &both : word == "worst" ? &worst : word == "loaded" ? &loaded : nullptr;
    // Refuses an unknown word, a word given twice, and "loaded" together with "both" in either
    // order. "loaded,worst" passes and means the same as "worst".
    if (flag == nullptr || *flag || (flag == &both && loaded) || (flag == &loaded && both)) {
      reason = "expected 'loaded', 'both', 'worst' or 'both,worst'";
      return false;
    }
    *flag = true;
    if (comma == std::string_view::npos) break;
    begin = comma + 1;
  }
  // Written only once the whole text has passed, so a refused value leaves the design as it was.
  // Both flags are set each time, so a later --window replaces an earlier one entirely; "loaded"
  // is simply both flags false.
  d.windowBoth = both;
  d.windowWorst = worst;
  return true;
}

// The feedback pin's current, one value or MIN..MAX with both ends: the
// output takes the middle, the worst case the ends.
bool FeedbackCurrent(std::string_view text, Design& d, std::string& reason) {
  auto amps = [](std::string_view t) { return ParseQuantity(t, 'A', true); };
  if (text.find("..") == std::string_view::npos) {
    if (!Take(amps(text), d.ifb, reason)) return false;
    // A single value has no spread, so the ends that the worst case takes equal the nominal
    // current.
    d.ifbMin = d.ifbMax = d.ifb;
    return true;
  }
  QuantityRange r;
  if (!Take(ParseRange(text, amps), r, reason)) return false;
  // ParseRange leaves an open end empty, which suits limits but not this: the middle below needs
  // both numbers.
  if (!r.min || !r.max) {
    reason = "a current range needs both ends";
    return false;
  }
  d.ifbMin = *r.min;
  d.ifbMax = *r.max;
  // -50n..50n gives a nominal current of 0, and 0..100n gives 50n.
  d.ifb = (d.ifbMin + d.ifbMax) / 2;
  return true;
}

// The options that only make sense together, checked once all are read.
bool Consistent(const FindOptions& o, const FindSeen& seen, std::string& message) {
  const Design& d = o.design;
  // A part at its lowest is (1 - tolerance) * (1 - drift) of its value: a
  // drift of 100 % or more makes it zero or negative.
  const double drift = d.tempco * std::max(std::fabs(d.tempMin - 25), std::fabs(d.tempMax - 25));
  // With both legs fixed there is nothing to search, which makes --vout optional and rules out
  // --plot and every format but the table.
  bool check = o.upper && o.lower;
  // A single resistance has no source and no output, so this branch returns before the chain
  // below, which would demand --vin or --vref.
  if (o.resistance) {
    // Pairs whether an option was given with its name. The voltages need their seen flags, being
    // plain numbers, while the others show it by holding a value. Only the first conflict is
    // reported, because message is no longer empty after it.
    for (auto [given, name] : {std::pair{seen.vin, "--vin"}, std::pair{seen.vref, "--vref"},
                               std::pair{seen.vout, "--vout"}, std::pair{o.upper.has_value(), "--upper"},
                               std::pair{o.lower.has_value(), "--lower"}, std::pair{d.loadOhms.has_value(), "--load"},
                               std::pair{o.plot.has_value(), "--plot"}})
      if (given && message.empty()) message = std::string("options '--resistance' and '") + name + "' exclude each other";
    if (message.empty() && seen.series && o.stock) message = "options '--series' and '--stock' exclude each other";
    return message.empty();
  }
  // One chain, so the first broken rule gives the message and later rules can rely on earlier
  // ones: --vout is compared with d.source only when exactly one of --vin and --vref is known to
  // be given. Equality is refused as well, so --vin 24 with --vout 24 is an error. A new rule
  // belongs after those it depends on.
  if (seen.vin && seen.vref) message = "options '--vin' and '--vref' exclude each other";
  else if (!seen.vin && !seen.vref) message = "option '--vin' or '--vref' is required";
  else if (!seen.vout && !check) message = "option '--vout' is required";
  else if (seen.vout && d.mode == Mode::kDivider && !(d.vout < d.source)) message = "'--vout' must be below '--vin'";
  else if (seen.vout && d.mode == Mode::kFeedback && !(d.vout > d.source)) message = "'--vout' must be above '--vref'";
  else if (seen.series && o.stock) message = "options '--series' and '--stock' exclude each other";
  else if (seen.tempco != seen.temp) message = "options '--tempco' and '--temp' go together";
  else if (!(drift < 1)) {
    // Drift is a fraction: a tempco of 0.01 per degree over -80..85 is at most 105 degrees away
    // from 25, giving 1.05, which is written as 105%. The negated test above also catches a drift
    // that is NaN.
    char text[160];
    std::snprintf(text, sizeof text,
                  "options '--tempco' and '--temp' drift a part by %.4g%%, which would take it to zero or below",
                  drift * 100);
    message = text;
  } else if (seen.loadTolerance && !d.loadOhms) message = "option '--load-tolerance' needs '--load'";
  else if (seen.vrefTolerance && d.mode != Mode::kFeedback) message = "option '--vref-tolerance' needs '--vref'";
  else if (seen.ifb && d.mode != Mode::kFeedback) message = "option '--ifb' needs '--vref'";
  else if (seen.vinTolerance && d.mode != Mode::kDivider) message = "option '--vin-tolerance' needs '--vin'";
  else if (check && o.format != Format::kTable) message = "a check of one divider is written as a table: '--format' does not apply";
  else if (check && o.plot) message = "a check of one divider draws no plot: '--plot' does not apply";
  // The message doubles as the result, so it must be empty when this function is called.
  return message.empty();
}

}  // namespace

// Splits the text at its one joint and parses each side as a resistance. The values stay in the
// order typed, one for a single part and two for a joined leg, which is what LegClasses::OneLeg
// asserts.
Parsed<FixedLeg> ParseLeg(std::string_view text) {
  constexpr const char* kShape = "a leg is one part, or two in series (10k+1k) or in parallel (10k||10k)";
  FixedLeg leg;
  size_t parallel = text.find("||");
  size_t series = text.find('+');
  if (parallel != std::string_view::npos && series != std::string_view::npos) return {std::nullopt, kShape};
  // At most one of the two positions is set here. For "10k||1k" the cut is 3 and the width 2, so
  // the pieces are "10k" and the text from 5 on, "1k".
  size_t cut = parallel != std::string_view::npos ? parallel : series;
  size_t width = parallel != std::string_view::npos ? 2 : 1;
  leg.kind = cut == std::string_view::npos        ? LegKind::kSingle
             : parallel != std::string_view::npos ? LegKind::kParallel
                                                  : LegKind::kSeries;
  std::vector<std::string_view> pieces;
  if (cut == std::string_view::npos) {
    pieces.push_back(text);
  } else {
    pieces.push_back(text.substr(0, cut));
    pieces.push_back(text.substr(cut + width));
  }
  for (std::string_view piece : pieces) {
    // The cut is made at the first joint only, so "10k+1k+1k" leaves "1k+1k" as its second piece.
    // It is caught here to report the shape of a leg rather than a malformed number.
    if (piece.find('+') != std::string_view::npos || piece.find("||") != std::string_view::npos)
      return {std::nullopt, kShape};
    Parsed<Decimal> part = ParseResistance(piece);
    if (!part) return {std::nullopt, part.reason};
    leg.values.push_back(*part.value);
  }
  return {leg, ""};
}

std::vector<Option> FindOptionTable(FindOptions& o, FindSeen& seen) {
  // The handlers outlive this call, so they may capture only what the caller owns. d refers to
  // o.design, not to a local copy, and o and seen must stay alive as long as the table is used.
  Design& d = o.design;
  using R = std::string&;
  using V = std::string_view;
  // Each entry gives the long name, the short letter or 0, the argument's name, the help text, a
  // sample, the group heading and the handler. An empty argument name marks a plain switch. The
  // handlers return false with the reason in their second parameter.
  return {
      {"vin", 0, "V", "input voltage, divider mode", "--vin 24", "Target",
       [&](V v, R why) { seen.vin = true; d.mode = Mode::kDivider; return Take(Volts(v), d.source, why); }},
      {"vref", 0, "V", "reference of a regulator's feedback divider:\nVout = Vref * (1 + Rupper/Rlower)",
       "--vref 0.8", "Target",
       [&](V v, R why) { seen.vref = true; d.mode = Mode::kFeedback; return Take(Volts(v), d.source, why); }},
      {"vout", 0, "V", "wanted output voltage", "--vout 3.3", "Target",
       [&](V v, R why) { seen.vout = true; return Take(Volts(v), d.vout, why); }},
      {"accuracy", 0, "PCT", "window around Vout (default 1%)", "--accuracy 0.5%", "Target",
       [&](V v, R why) { return Take(PercentOption("--accuracy", v), d.accuracy, why); }},
      {"load", 0, "OHMS", "load across the lower leg", "--load 10k", "Target",
       [&](V v, R why) { return Take(ParseOhms(v), d.loadOhms, why); }},
      {"window", 0, "WHICH",
       "loaded (default): the loaded output in the window;\nboth: the unloaded output too; worst: every\n"
       "worst-case corner of the loaded output; both,worst:\nof both outputs",
       "--window worst", "Target", [&](V v, R why) { return Window(v, d, why); }},
      {"series", 0, "NAME", "E3 E6 E12 E24 E48 E96 (default) E192", "--series E24", "Candidates",
       [&](V v, R why) {
         std::optional<Series> s = SeriesNamed(v);
         if (!s) {
           why = "expected E3, E6, E12, E24, E48, E96 or E192";
           return false;
         }
         // The default is E96, so the value cannot tell whether --series was given; the conflict
         // with --stock needs this flag.
         seen.series = true;
         o.series = *s;
         return true;
       }},
      {"stock", 0, "FILE", "the parts of FILE instead: one value a line, and\nhow many after it (default any number)",
       "--stock parts.txt", "Candidates",
       [&](V v, R why) {
         // Only the name is checked and kept here; the file is not opened while parsing.
         if (v.empty()) why = "expected a file name";
         else o.stock = std::string(v);
         return !v.empty();
       }},
      {"range", 0, "MIN..MAX", "part values (default 1..10M; a stock file's values\nall, unless given)",
       "--range 10k..10M", "Candidates",
       [&](V v, R why) {
         // The range always holds numbers, so this flag is what separates the default from a range
         // asked for; without it a stock file's values are not cut.
         o.rangeGiven = true;
         QuantityRange r;
         if (!Take(ParseRange(v, ParseOhms), r, why)) return false;
         // An open end is the default's end.
         o.range = {r.min.value_or(kDefaultRangeMin), r.max.value_or(kDefaultRangeMax)};
         // Compared after the open ends are filled in, so --range 20M.. is refused: its upper end
         // is the default 10M.
         if (*o.range.min > *o.range.max) why = "MIN is above MAX";
         return why.empty();
       }},
      {"max-parts", 0, "N", "parts of the whole divider, 2 to 4 (default 4)", "--max-parts 2", "Candidates",
       [&](V v, R why) { return Take(ParseCount(v, kMinDividerParts, kMaxDividerParts), d.maxParts, why); }},
      {"upper", 0, "LEG", "the upper leg as given; the search runs over the\nlower one", "--upper 10k+1k",
       "Fixed legs and single resistances",
       [&](V v, R why) { return Take(ParseLeg(v), o.upper, why); }},
      {"lower", 0, "LEG", "the lower leg as given; with both, check that one\ndivider (--vout optional)",
       "--lower 10k||10k", "Fixed legs and single resistances",
       [&](V v, R why) { return Take(ParseLeg(v), o.lower, why); }},
      {"resistance", 0, "OHMS", "instead of a divider, the best single resistances\nof 1 to --max-parts parts",
       "--resistance 12.34k", "Fixed legs and single resistances",
       [&](V v, R why) { return Take(ParseResistance(v), o.resistance, why); }},
      {"ri", 0, "MIN..MAX", "source resistance, Rupper || Rlower", "--ri ..10k",
       "Limits (either end of a range may be left open)",
       [&](V v, R why) { return Take(ParseRange(v, ParseOhms), d.ri, why); }},
      {"current", 0, "MIN..MAX", "current of the unloaded divider", "--current 5u..20u",
       "Limits (either end of a range may be left open)",
       [&](V v, R why) {
         // Each end goes through Positive rather than a plain quantity, and the result keeps an
         // open end empty, meaning no limit on that side.
         return Take(ParseRange(v, [](V t) { return Positive(t, 'A'); }), d.current, why);
       }},
      {"pmax", 0, "W|none", "power in the hottest part (default 250mW, a 1206\nthick-film part; none: no limit)",
       "--pmax 125m", "Limits (either end of a range may be left open)",
       [&](V v, R why) { return Rating(v, 'W', d.pmax, why); }},
      {"vmax", 0, "V|none",
       "voltage across any one part (default 200V, the same\npart; a series pair splits by value)", "--vmax 500",
       "Limits (either end of a range may be left open)",
       [&](V v, R why) { return Rating(v, 'V', d.vmax, why); }},
      {"tolerance", 0, "PCT", "of every part (default 1%)", "--tolerance 0.1%", "Worst case",
       [&](V v, R why) { return Take(PercentOption("--tolerance", v), d.tolerance, why); }},
      {"tempco", 0, "PPM", "of every part, either sign, with --temp (default 0)", "--tempco 50ppm", "Worst case",
       [&](V v, R why) { seen.tempco = true; return Take(ParsePpm(v), d.tempco, why); }},
      {"temp", 0, "MIN..MAX", "temperature range in C, from 25 C", "--temp -40..85", "Worst case",
       [&](V v, R why) {
         QuantityRange r;
         seen.temp = true;
         // Both ends are needed here, so the hint on open ends would mislead.
         if (v.find("..") == std::string_view::npos) {
           why = "expected a range MIN..MAX, both ends";
           return false;
         }
         if (!Take(ParseRange(v, ParseCelsius), r, why)) return false;
         // Text such as "-40.." passes the test for the dots, so the ends themselves are checked
         // before they are read.
         if (!r.min || !r.max) {
           why = "a temperature range needs both ends";
           return false;
         }
         // Stored together, because Consistent takes the drift from whichever end lies further
         // from 25 C.
         d.tempMin = *r.min;
         d.tempMax = *r.max;
         return true;
       }},
      {"load-tolerance", 0, "PCT", "of the load", "--load-tolerance 5%", "Worst case",
       [&](V v, R why) {
         // Noted here and judged in Consistent, as --load may still follow on the command line.
         seen.loadTolerance = true;
         return Take(PercentOption("--load-tolerance", v), d.loadTolerance, why);
       }},
      {"vref-tolerance", 0, "PCT", "of Vref", "--vref-tolerance 2%", "Worst case",
       [&](V v, R why) {
         seen.vrefTolerance = true;
         return Take(PercentOption("--vref-tolerance", v), d.vrefTolerance, why);
       }},
      {"vin-tolerance", 0, "PCT", "of Vin (default 0%)", "--vin-tolerance 5%", "Worst case",
       [&](V v, R why) {
         seen.vinTolerance = true;
         return Take(PercentOption("--vin-tolerance", v), d.vinTolerance, why);
       }},
      {"ifb", 0, "A|MIN..MAX",
       "current into the feedback pin (default 0): Vout =\nVref*(1+Ru/Rl) + Ifb*Ru; a range's middle for the\n"
       "output, its ends for the worst case",
       "--ifb -50n..50n", "Worst case",
       [&](V v, R why) {
         // Needed because an explicit 0 looks the same as the default, yet --ifb without --vref
         // must be refused.
         seen.ifb = true;
         return FeedbackCurrent(v, d, why);
       }},
      {"top", 0, "N", "best N of each part count, 0 for every one\n(default 5, at most 100000)", "--top 10",
       "Output",
       [&](V v, R why) { return Take(ParseCount(v, 0, kMaxTop), o.listing.top, why); }},
      {"by", 0, "KEY",
       "error (default): the error in steps of --resolution,\nthen the size nearest --rtotal, then the exact\n"
       "error; or worst, parts, current, or size: the size\nalone; the size breaks the ties of every key",
       "--by worst", "Output",
       [&](V v, R why) { return TakeChoice(v, {"error", "worst", "parts", "current", "size"}, o.listing.by, why); }},
      {"rtotal", 0, "OHMS", "preferred Rupper + Rlower (default 100k)", "--rtotal 10k", "Output",
       [&](V v, R why) { return Take(ParseOhms(v), o.listing.preferredOhms, why); }},
      {"resolution", 0, "PCT", "errors closer than this count as equal\n(default a tenth of --tolerance)",
       "--resolution 0.05%", "Output",
       [&](V v, R why) {
         // Tells ParseFindOptions to keep this value. Otherwise it takes a tenth of the tolerance:
         // 1% gives 0.1%.
         seen.resolution = true;
         return Take(PercentOption("--resolution", v), o.listing.resolution, why);
       }},
      {"format", 0, "FORMAT", "table (default), csv or json", "--format csv", "Output",
       [&](V v, R why) { return TakeChoice(v, {"table", "csv", "json"}, o.format, why); }},
      {"wide", 0, "", "the table with every column, the exact ohms too", "--wide", "Output",
       [&](V, R) { return o.wide = true; }},
      {"plot", 0, "FILE.svg", "also draw every accepted divider (or an even sample),\nthe listed ones numbered",
       "--plot best.svg", "Output",
       [&](V v, R why) {
         // PlotNameOk supplies the reason, and the name is stored only if it passes.
         if (!PlotNameOk(v, why)) return false;
         o.plot = std::string(v);
         return true;
       }},
      {"threads", 0, "N", "worker threads (default: one per processor)", "--threads 2", "Output",
       [&](V v, R why) { return Take(ParseCount(v, 1, 256), o.threads, why); }},
      {"help", 'h', "", "show this help and exit", "", "Other",
       [&](V, R) { return o.help = true; }, true},
      {"version", 0, "", "show the version and exit", "", "Other",
       [&](V, R) { return o.version = true; }, true},
  };
}

bool ParseFindOptions(const std::vector<std::string>& args, FindOptions& options, std::string& message) {
  FindSeen seen;
  // The handlers run inside this call and fill options and seen as they go, so after a failure
  // options may be partly filled and should not be used.
  CommandLine line = ParseCommandLine(FindOptionTable(options, seen), args);
  if (!line.ok) {
    message = line.message;
    return false;
  }
  // Set when --help or --version ended the parse. Returning here skips the checks below, so --help
  // alone is not refused for lacking --vin.
  if (line.ended) return true;
  // The program takes no operands; only the first one is named in the message.
  if (!line.operands.empty()) {
    message = "extra operand '" + line.operands.front() + "'";
    return false;
  }
  // Must come after all handlers have run, and with message still empty.
  if (!Consistent(options, seen, message)) return false;
  // Defaults that follow other options: the resolution is a tenth of the
  // parts' tolerance.
  if (!seen.resolution) options.listing.resolution = options.design.tolerance / 10;
  return true;
}

std::string FindHelpText() {
  // The table needs something to refer to, but no handler runs when help is written, so these two
  // stay at their defaults. They must live until HelpText returns.
  FindOptions unused;
  FindSeen seen;
  HelpPage page;
  page.usage = {"resdiv-find --vin V --vout V [OPTION]...", "resdiv-find --vref V --vout V [OPTION]...",
                "resdiv-find --vin V --upper LEG --lower LEG [OPTION]...",
                "resdiv-find --resistance OHMS [OPTION]..."};
  page.about =
      "Search every divider of two legs, each one part or two in series or in\n"
      "parallel, and list the best of each part count.\n";
  page.closing =
      "Resistances: 4k7, 0R22, 1M0, 2.2k, 10e3; a bare number is in ohms.\n"
      "A leg: 10k, 10k+1k (series) or 10k||10k (parallel).\n"
      "Percentages need their '%', a tempco its 'ppm'.\n"
      "\n"
      "Exit status: 0 with a list, 1 when no divider meets the limits (the reason\n"
      "goes to standard error) or a file cannot be read or written, 2 for a\n"
      "usage error.  A check: 0 when the divider meets every limit, 1 when not,\n"
      "with each failing limit on standard error.\n";
  return HelpText(page, FindOptionTable(unused, seen));
}
