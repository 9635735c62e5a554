#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace {

enum class Id { kHelp, kVersion, kVin, kVout, kLoad, kTolerance, kTop, kMaxParts, kBy, kFormat, kPlot, kAccuracy };

struct LongOption {
  const char* name;
  Id id;
  bool takesValue;
};

constexpr LongOption kLongOptions[] = {
    {"help", Id::kHelp, false},         {"version", Id::kVersion, false},   {"vin", Id::kVin, true},
    {"vout", Id::kVout, true},          {"load", Id::kLoad, true},          {"tolerance", Id::kTolerance, true},
    {"top", Id::kTop, true},            {"max-parts", Id::kMaxParts, true}, {"by", Id::kBy, true},
    {"format", Id::kFormat, true},      {"plot", Id::kPlot, true},          {"accuracy", Id::kAccuracy, true},
};

bool ToDouble(const std::string& text, double& value) {
  if (text.empty() || text.find_first_of(" \t\n") != std::string::npos) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text.c_str(), &end);
  return *end == '\0' && errno == 0 && std::isfinite(value);
}

bool ToCount(const std::string& text, long long low, long long high, long long& value) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtoll(text.c_str(), &end, 10);
  return *end == '\0' && errno == 0 && value >= low && value <= high;
}

// Applies one option's value; false when the value is not acceptable.
bool Apply(Id id, const std::string& value, Options& o) {
  double number = 0;
  long long count = 0;
  switch (id) {
    case Id::kVin:
      if (!ToDouble(value, number)) return false;
      o.vin = number;
      return true;
    case Id::kVout:
      // The error is relative to the target, so the target cannot be 0.
      if (!ToDouble(value, number) || number == 0) return false;
      o.vout = number;
      return true;
    case Id::kLoad:
      if (!ToDouble(value, number) || !(number > 0)) return false;
      o.loadKohm = number;
      return true;
    case Id::kTolerance:
      if (!ToDouble(value, number) || number < 0 || number >= 100) return false;
      o.tolerancePct = number;
      return true;
    case Id::kTop:
      if (!ToCount(value, 0, 1000000000, count)) return false;
      o.top = static_cast<size_t>(count);
      return true;
    case Id::kMaxParts:
      if (!ToCount(value, 2, 4, count)) return false;
      o.maxParts = static_cast<int>(count);
      return true;
    case Id::kBy:
      if (value == "error") o.by = SortKey::kError;
      else if (value == "worst") o.by = SortKey::kWorst;
      else if (value == "parts") o.by = SortKey::kParts;
      else if (value == "current") o.by = SortKey::kCurrent;
      else return false;
      return true;
    case Id::kFormat:
      if (value == "table") o.format = Format::kTable;
      else if (value == "csv") o.format = Format::kCsv;
      else if (value == "json") o.format = Format::kJson;
      else return false;
      return true;
    case Id::kPlot:
      if (value.empty()) return false;
      o.plot = value;
      return true;
    case Id::kAccuracy:
      if (!ToDouble(value, number) || !(number > 0)) return false;
      o.accuracyPct = number;
      return true;
    case Id::kHelp:
    case Id::kVersion:
      break;
  }
  return false;
}

}  // namespace

bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& message) {
  bool haveOperand = false;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string operand;
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      operand = arg;
    } else if (arg == "--") {
      optionsEnded = true;
      continue;
    } else if (arg[1] != '-') {
      // The one short option is -h; GNU reports the first unknown letter.
      if (arg == "-h") {
        options.help = true;
        return true;
      }
      message = std::string("invalid option -- '") + (arg[1] == 'h' ? arg[2] : arg[1]) + "'";
      return false;
    } else {
      // Step 1: the name, exact or an unambiguous prefix.
      std::string_view body = std::string_view(arg).substr(2);
      size_t eq = body.find('=');
      std::string_view name = body.substr(0, eq);
      const LongOption* found = nullptr;
      int matches = 0;
      for (const LongOption& o : kLongOptions) {
        std::string_view full = o.name;
        if (full == name) {
          found = &o;
          matches = 1;
          break;
        }
        if (full.substr(0, name.size()) == name) {
          found = &o;
          ++matches;
        }
      }
      if (matches == 0 || name.empty()) {
        message = "unrecognized option '" + arg + "'";
        return false;
      }
      if (matches > 1) {
        message = "option '--" + std::string(name) + "' is ambiguous";
        return false;
      }
      std::string shown = std::string("--") + found->name;
      // Step 2: its value, from "=value" or the next argument.
      if (!found->takesValue) {
        if (eq != std::string_view::npos) {
          message = "option '" + shown + "' doesn't allow an argument";
          return false;
        }
        if (found->id == Id::kHelp) options.help = true;
        if (found->id == Id::kVersion) options.version = true;
        return true;
      }
      std::string value;
      if (eq != std::string_view::npos) {
        value = std::string(body.substr(eq + 1));
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        message = "option '" + shown + "' requires an argument";
        return false;
      }
      if (!Apply(found->id, value, options)) {
        message = "invalid argument '" + value + "' for '" + shown + "'";
        return false;
      }
      continue;
    }
    if (haveOperand) {
      message = "extra operand '" + operand + "'";
      return false;
    }
    options.report = operand;
    haveOperand = true;
  }
  return true;
}

std::string HelpText() {
  return "Usage: resdiv-rank [OPTION]... [REPORT]\n"
         "Rank the dividers of a resdiv report (default: rcon.txt) and list the best.\n"
         "With REPORT '-', read standard input.\n"
         "\n"
         "  --vin V            input voltage (default: the report's header)\n"
         "  --vout V           target output voltage, not 0 (default: the report's header)\n"
         "  --load KOHM        load across the output in kilohms (default: no load)\n"
         "  --tolerance PCT    tolerance of every part in percent, 0 to below 100\n"
         "                     (default 1), for the worst-case output\n"
         "  --top N            list the best N dividers, 0 for all (default 20)\n"
         "  --max-parts N      list only dividers of at most N resistors, 2 to 4 (default 4)\n"
         "  --by KEY           rank by error (default), worst, parts or current\n"
         "  --format FORMAT    table (default), csv or json\n"
         "  --plot FILE.svg    also draw the dividers of at most --max-parts parts:\n"
         "                     Ri against the error, the listed ones numbered\n"
         "  --accuracy PCT     shade the accuracy window resdiv was given, in percent\n"
         "                     (its answer 0.02 is 2); the report does not record it\n"
         "  -h, --help         show this help and exit\n"
         "      --version      show the version and exit\n"
         "\n"
         "Ranking by error: the smallest error of the loaded output, then fewer\n"
         "parts, then the narrower worst-case range, then the smaller current.\n"
         "The worst case puts every part at its lowest or highest value.  The current\n"
         "is the unloaded divider's, in mA; Ri is the divider's internal resistance.\n"
         "\n"
         "Exit status: 0 on success, 1 for bad data or an unreadable file, 2 for a\n"
         "usage error.\n";
}
