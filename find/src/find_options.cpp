#include "find_options.h"

#include <getopt.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace {

enum Id : int {
  kHelp = 'h',
  kVin = 256, kVout, kVref, kAccuracy, kLoad, kWindow, kSeries, kStock, kRange, kMaxParts, kTop, kRi, kCurrent,
  kPmax, kVmax, kIfb, kVinTolerance, kTolerance, kTempco, kTemp, kLoadTolerance, kVrefTolerance, kBy, kFormat, kPlot, kThreads, kVersion,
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
    {"vmax", required_argument, nullptr, kVmax},
    {"ifb", required_argument, nullptr, kIfb},
    {"vin-tolerance", required_argument, nullptr, kVinTolerance},
    {"tolerance", required_argument, nullptr, kTolerance},
    {"tempco", required_argument, nullptr, kTempco},
    {"temp", required_argument, nullptr, kTemp},
    {"load-tolerance", required_argument, nullptr, kLoadTolerance},
    {"vref-tolerance", required_argument, nullptr, kVrefTolerance},
    {"by", required_argument, nullptr, kBy},
    {"format", required_argument, nullptr, kFormat},
    {"plot", required_argument, nullptr, kPlot},
    {"threads", required_argument, nullptr, kThreads},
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

// A rating: a positive quantity, or "none" for no limit.
bool Rating(std::string_view text, char unit, std::optional<double>& slot, std::string& reason) {
  if (text == "none") {
    slot.reset();
    return true;
  }
  Parsed<double> v = Positive(text, unit);
  if (!v) {
    reason = v.reason;
    return false;
  }
  slot = *v.value;
  return true;
}

// "loaded", "both", "worst", "both,worst": which outputs must lie in the
// window, and whether their nominal value or every worst-case corner.
bool Window(std::string_view text, Design& d, std::string& reason) {
  bool both = false, worst = false, loaded = false;
  size_t begin = 0;
  for (;;) {
    size_t comma = text.find(',', begin);
    std::string_view word = text.substr(begin, comma == std::string_view::npos ? std::string_view::npos : comma - begin);
    bool* flag = word == "both" ? &both : word == "worst" ? &worst : word == "loaded" ? &loaded : nullptr;
    if (flag == nullptr || *flag || (flag == &both && loaded) || (flag == &loaded && both)) {
      reason = "expected 'loaded', 'both', 'worst' or 'both,worst'";
      return false;
    }
    *flag = true;
    if (comma == std::string_view::npos) break;
    begin = comma + 1;
  }
  d.windowBoth = both;
  d.windowWorst = worst;
  return true;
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
       vrefTolerance = false, series = false, ifb = false, vinTolerance = false;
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
    case kWindow: return Window(value, d, reason);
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
    case kPmax: return Rating(value, 'W', d.pmax, reason);
    case kVmax: return Rating(value, 'V', d.vmax, reason);
    case kIfb: {
      seen.ifb = true;
      Range r;
      auto amps = [](std::string_view t) { return ParseQuantity(t, 'A', true); };
      if (value.find("..") == std::string_view::npos) {
        if (!Take(amps(value), d.ifb, reason)) return false;
        d.ifbMin = d.ifbMax = d.ifb;
        return true;
      }
      if (!Take(ParseRange(value, amps), r, reason)) return false;
      if (!r.min || !r.max) {
        reason = "a current range needs both ends";
        return false;
      }
      d.ifbMin = *r.min;
      d.ifbMax = *r.max;
      d.ifb = (d.ifbMin + d.ifbMax) / 2;
      return true;
    }
    case kVinTolerance: seen.vinTolerance = true; return Take(ParsePercent(value), d.vinTolerance, reason);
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
  if (seen.vin && seen.vref) message = "options '--vin' and '--vref' exclude each other";
  else if (!seen.vin && !seen.vref) message = "option '--vin' or '--vref' is required";
  else if (!seen.vout) message = "option '--vout' is required";
  else if (d.mode == Mode::kDivider && !(d.vout < d.source)) message = "'--vout' must be below '--vin'";
  else if (d.mode == Mode::kFeedback && !(d.vout > d.source)) message = "'--vout' must be above '--vref'";
  else if (seen.series && o.stock) message = "options '--series' and '--stock' exclude each other";
  else if (seen.tempco != seen.temp) message = "options '--tempco' and '--temp' go together";
  else if (seen.loadTolerance && !d.loadOhms) message = "option '--load-tolerance' needs '--load'";
  else if (seen.vrefTolerance && d.mode != Mode::kFeedback) message = "option '--vref-tolerance' needs '--vref'";
  else if (seen.ifb && d.mode != Mode::kFeedback) message = "option '--ifb' needs '--vref'";
  else if (seen.vinTolerance && d.mode != Mode::kDivider) message = "option '--vin-tolerance' needs '--vin'";
  return message.empty();
}

}  // namespace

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
         "  --window WHICH       loaded (default): the loaded output in the window;\n"
         "                       both: the unloaded output too; worst: every\n"
         "                       worst-case corner of the loaded output; both,worst:\n"
         "                       of both outputs                        --window worst\n"
         "Candidates:\n"
         "  --series NAME        E3 E6 E12 E24 E48 E96 (default) E192   --series E24\n"
         "  --stock FILE         the values of FILE instead, one a line --stock parts.txt\n"
         "  --range MIN..MAX     part values (default 1..10M)           --range 10k..10M\n"
         "  --max-parts N        parts of the whole divider, 1 to 4 (default 4)\n"
         "                                                              --max-parts 2\n"
         "Limits (either end of a range may be left open):\n"
         "  --ri MIN..MAX        source resistance, Rupper || Rlower    --ri ..10k\n"
         "  --current MIN..MAX   current of the unloaded divider        --current 5u..20u\n"
         "  --pmax W|none        power in the hottest part (default 250mW, a 1206\n"
         "                       thick-film part; none: no limit)       --pmax 125m\n"
         "  --vmax V|none        voltage across any one part (default 200V, the same\n"
         "                       part; a series pair splits by value)   --vmax 500\n"
         "Worst case:\n"
         "  --tolerance PCT      of every part (default 1%)             --tolerance 0.1%\n"
         "  --tempco PPM         of every part, either sign, with --temp (default 0)\n"
         "                                                              --tempco 50ppm\n"
         "  --temp MIN..MAX      temperature range in C, from 25 C      --temp -40..85\n"
         "  --load-tolerance PCT of the load                            --load-tolerance 5%\n"
         "  --vref-tolerance PCT of Vref                                --vref-tolerance 1.5%\n"
         "  --vin-tolerance PCT  of Vin (default 0%)                    --vin-tolerance 5%\n"
         "  --ifb A|MIN..MAX     current into the feedback pin (default 0): Vout =\n"
         "                       Vref*(1+Ru/Rl) + Ifb*Ru; a range's middle for the\n"
         "                       output, its ends for the worst case    --ifb -50n..50n\n"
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
         "\n"
         "Exit status: 0 with a list, 1 when no divider meets the limits (the reason\n"
         "goes to standard error) or a file cannot be read or written, 2 for a\n"
         "usage error.\n";
}
