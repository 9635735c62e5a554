#include "find_options.h"

#include <getopt.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace {

enum Id : int {
  kHelp = 'h',
  kVin = 256, kVout, kVref, kAccuracy, kLoad, kWindow, kSeries, kStock, kRange, kMaxParts, kTop, kRi, kCurrent,
  kPmax, kTolerance, kTempco, kTemp, kLoadTolerance, kVrefTolerance, kBy, kFormat, kPlot, kThreads, kVersion,
  kUpper, kLower, kResistance,
};

constexpr option kLongOptions[] = {
    {"vin", required_argument, nullptr, kVin},
    {"vout", required_argument, nullptr, kVout},
    {"vref", required_argument, nullptr, kVref},
    {"accuracy", required_argument, nullptr, kAccuracy},
    {"load", required_argument, nullptr, kLoad},
    {"window", required_argument, nullptr, kWindow},
    {"series", required_argument, nullptr, kSeries},
    {"stock", required_argument, nullptr, kStock},
    {"range", required_argument, nullptr, kRange},
    {"max-parts", required_argument, nullptr, kMaxParts},
    {"top", required_argument, nullptr, kTop},
    {"ri", required_argument, nullptr, kRi},
    {"current", required_argument, nullptr, kCurrent},
    {"pmax", required_argument, nullptr, kPmax},
    {"tolerance", required_argument, nullptr, kTolerance},
    {"tempco", required_argument, nullptr, kTempco},
    {"temp", required_argument, nullptr, kTemp},
    {"load-tolerance", required_argument, nullptr, kLoadTolerance},
    {"vref-tolerance", required_argument, nullptr, kVrefTolerance},
    {"by", required_argument, nullptr, kBy},
    {"format", required_argument, nullptr, kFormat},
    {"plot", required_argument, nullptr, kPlot},
    {"threads", required_argument, nullptr, kThreads},
    {"upper", required_argument, nullptr, kUpper},
    {"lower", required_argument, nullptr, kLower},
    {"resistance", required_argument, nullptr, kResistance},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

std::string NameOf(int id) {
  for (const option& o : kLongOptions)
    if (o.name != nullptr && o.val == id) return std::string("--") + o.name;
  return std::string("-") + static_cast<char>(id);
}

// A voltage: above 0, with an optional prefix and unit, "3.3", "500mV".
Parsed<double> Volts(std::string_view text) {
  Parsed<double> v = ParseQuantity(text, 'V', true);
  if (v && !(*v.value > 0)) return {std::nullopt, "must be above 0"};
  return v;
}

Parsed<double> Positive(std::string_view text, char unit) {
  Parsed<double> v = ParseQuantity(text, unit, false);
  if (v && !(*v.value > 0)) return {std::nullopt, "must be above 0"};
  return v;
}

Parsed<double> Celsius(std::string_view text) { return ParseQuantity(text, 'C', true); }

Parsed<double> Count(std::string_view text, long low, long high) {
  std::string s(text);
  char* end = nullptr;
  errno = 0;
  long n = s.empty() || s[0] < '0' || s[0] > '9' ? -1 : std::strtol(s.c_str(), &end, 10);
  if (n < 0 || *end != '\0' || errno != 0 || n < low || n > high)
    return {std::nullopt, "expected a whole number from " + std::to_string(low) + " to " + std::to_string(high)};
  return {static_cast<double>(n), ""};
}

template <typename T>
bool Take(Parsed<T> parsed, T& slot, std::string& reason) {
  if (!parsed) {
    reason = parsed.reason;
    return false;
  }
  slot = *parsed.value;
  return true;
}

template <typename T>
bool Take(Parsed<T> parsed, std::optional<T>& slot, std::string& reason) {
  T value{};
  if (!Take(std::move(parsed), value, reason)) return false;
  slot = value;
  return true;
}

bool Choice(std::string_view text, std::initializer_list<std::string_view> names, int& index, std::string& reason) {
  int i = 0;
  for (std::string_view n : names) {
    if (n == text) {
      index = i;
      return true;
    }
    ++i;
  }
  reason = "expected one of";
  for (std::string_view n : names) reason += " '" + std::string(n) + "'";
  return false;
}

struct Seen {
  bool vin = false, vref = false, vout = false, tempco = false, temp = false, loadTolerance = false,
       vrefTolerance = false, series = false;
};

// Applies one option's value; false with the reason when it is not acceptable.
bool Apply(int id, std::string_view value, FindOptions& o, Seen& seen, std::string& reason) {
  Design& d = o.design;
  double number = 0;
  int index = 0;
  switch (id) {
    case kVin: seen.vin = true; d.mode = Mode::kDivider; return Take(Volts(value), d.source, reason);
    case kVref: seen.vref = true; d.mode = Mode::kFeedback; return Take(Volts(value), d.source, reason);
    case kVout: seen.vout = true; return Take(Volts(value), d.vout, reason);
    case kAccuracy: return Take(ParsePercent(value), d.accuracy, reason);
    case kLoad: return Take(ParseOhms(value), d.loadOhms, reason);
    case kWindow:
      if (!Choice(value, {"loaded", "both"}, index, reason)) return false;
      d.windowBoth = index == 1;
      return true;
    case kSeries: {
      std::optional<Series> s = SeriesNamed(value);
      if (!s) {
        reason = "expected E3, E6, E12, E24, E48, E96 or E192";
        return false;
      }
      seen.series = true;
      o.series = *s;
      return true;
    }
    case kStock:
      if (value.empty()) return false;
      o.stock = std::string(value);
      return true;
    case kRange:
      o.rangeGiven = true;
      if (!Take(ParseRange(value, ParseOhms), o.range, reason)) return false;
      if (!o.range.min) o.range.min = 1.0;
      if (!o.range.max) o.range.max = 10e6;
      if (*o.range.min > *o.range.max) {
        reason = "MIN is above MAX";
        return false;
      }
      return true;
    case kMaxParts:
      if (!Take(Count(value, 1, kMaxDividerParts), number, reason)) return false;
      d.maxParts = static_cast<int>(number);
      return true;
    case kTop:
      // Every accepted divider would be hundreds of millions of rows over
      // E96: the list is always bounded.
      if (!Take(Count(value, 1, kMaxTop), number, reason)) return false;
      o.listing.top = static_cast<size_t>(number);
      return true;
    case kRi: return Take(ParseRange(value, ParseOhms), d.ri, reason);
    case kCurrent:
      return Take(ParseRange(value, [](std::string_view t) { return Positive(t, 'A'); }), d.current, reason);
    case kPmax: return Take(Positive(value, 'W'), d.pmax, reason);
    case kTolerance: return Take(ParsePercent(value), d.tolerance, reason);
    case kTempco: seen.tempco = true; return Take(ParsePpm(value), d.tempco, reason);
    case kTemp: {
      Range r;
      seen.temp = true;
      if (!Take(ParseRange(value, Celsius), r, reason)) return false;
      if (!r.min || !r.max) {
        reason = "a temperature range needs both ends";
        return false;
      }
      d.tempMin = *r.min;
      d.tempMax = *r.max;
      return true;
    }
    case kLoadTolerance: seen.loadTolerance = true; return Take(ParsePercent(value), d.loadTolerance, reason);
    case kVrefTolerance: seen.vrefTolerance = true; return Take(ParsePercent(value), d.vrefTolerance, reason);
    case kBy:
      if (!Choice(value, {"error", "worst", "parts", "current"}, index, reason)) return false;
      o.listing.by = static_cast<SortKey>(index);
      return true;
    case kFormat:
      if (!Choice(value, {"table", "csv", "json"}, index, reason)) return false;
      o.format = static_cast<Format>(index);
      return true;
    case kPlot:
      if (value.empty()) return false;
      o.plot = std::string(value);
      return true;
    case kUpper: return Take(ParseLeg(value), o.upper, reason);
    case kLower: return Take(ParseLeg(value), o.lower, reason);
    case kResistance: return Take(ParseResistance(value), o.resistance, reason);
    case kThreads:
      if (!Take(Count(value, 1, 256), number, reason)) return false;
      o.threads = static_cast<int>(number);
      return true;
    default: return false;
  }
}

// The options that only make sense together, checked once all are read.
bool Consistent(const FindOptions& o, const Seen& seen, std::string& message) {
  const Design& d = o.design;
  bool check = o.upper && o.lower;
  if (o.resistance) {
    for (auto [given, name] : {std::pair{seen.vin, "--vin"}, std::pair{seen.vref, "--vref"},
                               std::pair{seen.vout, "--vout"}, std::pair{o.upper.has_value(), "--upper"},
                               std::pair{o.lower.has_value(), "--lower"}, std::pair{d.loadOhms.has_value(), "--load"}})
      if (given && message.empty()) message = std::string("options '--resistance' and '") + name + "' exclude each other";
    if (message.empty() && seen.series && o.stock) message = "options '--series' and '--stock' exclude each other";
    if (message.empty() && o.plot) message = "options '--resistance' and '--plot' exclude each other";
    return message.empty();
  }
  if (seen.vin && seen.vref) message = "options '--vin' and '--vref' exclude each other";
  else if (!seen.vin && !seen.vref) message = "option '--vin' or '--vref' is required";
  else if (!seen.vout && !check) message = "option '--vout' is required";
  else if (seen.vout && d.mode == Mode::kDivider && !(d.vout < d.source)) message = "'--vout' must be below '--vin'";
  else if (seen.vout && d.mode == Mode::kFeedback && !(d.vout > d.source)) message = "'--vout' must be above '--vref'";
  else if (seen.series && o.stock) message = "options '--series' and '--stock' exclude each other";
  else if (seen.tempco != seen.temp) message = "options '--tempco' and '--temp' go together";
  else if (seen.loadTolerance && !d.loadOhms) message = "option '--load-tolerance' needs '--load'";
  else if (seen.vrefTolerance && d.mode != Mode::kFeedback) message = "option '--vref-tolerance' needs '--vref'";
  else if (check && o.format != Format::kTable) message = "a check of one divider is written as a table: '--format' does not apply";
  else if (check && o.plot) message = "a check of one divider draws no plot: '--plot' does not apply";
  return message.empty();
}

}  // namespace

Parsed<FixedLeg> ParseLeg(std::string_view text) {
  FixedLeg leg;
  size_t parallel = text.find("||");
  size_t series = text.find('+');
  size_t cut = parallel != std::string_view::npos ? parallel : series;
  size_t width = parallel != std::string_view::npos ? 2 : 1;
  leg.kind = cut == std::string_view::npos ? LegKind::kSingle
             : parallel != std::string_view::npos ? LegKind::kParallel
                                                   : LegKind::kSeries;
  if (parallel != std::string_view::npos && series != std::string_view::npos)
    return {std::nullopt, "a leg is one part, or two in series (10k+1k) or in parallel (10k||10k)"};
  std::vector<std::string_view> pieces;
  if (cut == std::string_view::npos) {
    pieces.push_back(text);
  } else {
    pieces.push_back(text.substr(0, cut));
    pieces.push_back(text.substr(cut + width));
  }
  for (std::string_view piece : pieces) {
    if (piece.find('+') != std::string_view::npos || piece.find("||") != std::string_view::npos)
      return {std::nullopt, "a leg is one part, or two in series (10k+1k) or in parallel (10k||10k)"};
    Parsed<Decimal> part = ParseResistance(piece);
    if (!part) return {std::nullopt, part.reason};
    leg.values.push_back(*part.value);
  }
  return {leg, ""};
}

bool ParseFindOptions(const std::vector<std::string>& args, FindOptions& options, std::string& message) {
  std::vector<std::string> words = args;
  words.insert(words.begin(), kFindProgram);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(words.size());
  Seen seen;
  // getopt keeps its place in globals: 0 starts a fresh parse.  Its own
  // messages are off, so that every message takes one form.
  optind = 0;
  opterr = 0;
  for (;;) {
    int index = -1;
    int id = getopt_long(argc, argv.data(), "+:h", kLongOptions, &index);
    if (id == -1) break;
    const std::string arg = argv[static_cast<size_t>(optind - 1)];
    if (id == ':') {
      message = "option '" + NameOf(optopt) + "' requires an argument";
      return false;
    }
    if (id == '?') {
      if (optopt != 0 && arg.starts_with("--")) message = "option '" + NameOf(optopt) + "' doesn't allow an argument";
      else if (optopt != 0) message = std::string("invalid option -- '") + static_cast<char>(optopt) + "'";
      else message = "unrecognized or ambiguous option '" + arg.substr(0, arg.find('=')) + "'";
      return false;
    }
    if (id == kHelp) {
      options.help = true;
      return true;
    }
    if (id == kVersion) {
      options.version = true;
      return true;
    }
    std::string value = optarg != nullptr ? optarg : "";
    std::string reason;
    if (!Apply(id, value, options, seen, reason)) {
      message = "invalid argument '" + value + "' for '" + NameOf(id) + "'";
      if (!reason.empty()) message += ": " + reason;
      return false;
    }
  }
  if (optind < argc) {
    message = std::string("extra operand '") + argv[static_cast<size_t>(optind)] + "'";
    return false;
  }
  return Consistent(options, seen, message);
}

std::string FindHelpText() {
  return "Usage: resdiv-find --vin V --vout V [OPTION]...\n"
         "  or:  resdiv-find --vref V --vout V [OPTION]...\n"
         "Search every divider of two legs, each one part or two in series or in\n"
         "parallel, and list the best of each part count.\n"
         "\n"
         "Target:\n"
         "  --vin V              input voltage, divider mode           --vin 24\n"
         "  --vref V             reference of a regulator's feedback divider:\n"
         "                       Vout = Vref * (1 + Rupper/Rlower)      --vref 0.8\n"
         "  --vout V             wanted output voltage                  --vout 3.3\n"
         "  --accuracy PCT       window around Vout (default 1%)        --accuracy 0.5%\n"
         "  --load OHMS          load across the lower leg              --load 10k\n"
         "  --window WHICH       loaded (default), or both: the unloaded output\n"
         "                       must be in the window too              --window both\n"
         "Candidates:\n"
         "  --series NAME        E3 E6 E12 E24 E48 E96 (default) E192   --series E24\n"
         "  --stock FILE         the parts of FILE instead: one value a line, and\n"
         "                       how many after it (default any number) --stock parts.txt\n"
         "  --range MIN..MAX     part values (default 1..10M; a stock file's values\n"
         "                       all, unless given)                     --range 10k..10M\n"
         "  --max-parts N        parts of the whole divider, 1 to 4 (default 4)\n"
         "                                                              --max-parts 2\n"
         "Fixed legs:\n"
         "  --upper LEG          the upper leg as given; the search runs over the\n"
         "                       lower one                              --upper 10k+1k\n"
         "  --lower LEG          the lower leg as given                 --lower 10k||10k\n"
         "                       with both: check that one divider (--vout optional)\n"
         "  --resistance OHMS    instead of a divider, the best single resistances\n"
         "                       of 1 to --max-parts parts              --resistance 12.34k\n"
         "Limits (either end of a range may be left open):\n"
         "  --ri MIN..MAX        source resistance, Rupper || Rlower    --ri ..10k\n"
         "  --current MIN..MAX   current of the unloaded divider        --current 5u..20u\n"
         "  --pmax W             power in the hottest part of a leg     --pmax 125m\n"
         "Worst case:\n"
         "  --tolerance PCT      of every part (default 1%)             --tolerance 0.1%\n"
         "  --tempco PPM         of every part, with --temp             --tempco 50ppm\n"
         "  --temp MIN..MAX      temperature range in C, from 25 C      --temp -40..85\n"
         "  --load-tolerance PCT of the load                            --load-tolerance 5%\n"
         "  --vref-tolerance PCT of Vref                                --vref-tolerance 1.5%\n"
         "Output:\n"
         "  --top N              best N of each part count, 1 to 100000 (default 5)\n"
         "                                                              --top 10\n"
         "  --by KEY             error (default), worst, parts or current\n"
         "                                                              --by worst\n"
         "  --format FORMAT      table (default), csv or json           --format csv\n"
         "  --plot FILE.svg      also draw every accepted divider (or an even sample),\n"
         "                       the listed ones numbered               --plot best.svg\n"
         "  --threads N          worker threads (default: one per processor)\n"
         "                                                              --threads 2\n"
         "  -h, --help           show this help and exit\n"
         "      --version        show the version and exit\n"
         "\n"
         "Resistances: 4k7, 0R22, 1M0, 2.2k, 10e3.  Percentages need their '%'.\n"
         "A leg: 10k, 10k+1k (series) or 10k||10k (parallel).\n"
         "\n"
         "Exit status: 0 with a list, 1 when no divider meets the limits (the reason\n"
         "goes to standard error) or a file cannot be read or written, 2 for a\n"
         "usage error.  A check: 0 when the divider meets every limit, 1 when not,\n"
         "with each failing limit on standard error.\n";
}
