#include "rank_app.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "figures.h"
#include "names.h"
#include "options.h"
#include "output_file.h"
#include "output.h"
#include "plot.h"
#include "ranking.h"
#include "report_format.h"
#include "report_reader.h"
#include "scan.h"

#ifndef RESDIV_RANK_VERSION
#define RESDIV_RANK_VERSION "0"
#endif

namespace {

std::string Prefixed(const std::string& message) { return std::string(kProgramName) + ": " + message + "\n"; }

// Closes a descriptor it opened, never standard input.
class InputFile {
 public:
  explicit InputFile(const std::string& path) {
    if (path == "-") {
      fd_ = STDIN_FILENO;
    } else {
      fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      owned_ = fd_ >= 0;
      if (owned_) posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
  }
  ~InputFile() {
    if (owned_) close(fd_);
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  bool owned_ = false;
};

// Which voltages come from the header, as it writes them: two decimals, so
// 4.999 stands there as 5.00.  Empty when the options give both.
std::string HeaderNote(const RankOptions& options, const Header& header) {
  std::string vin = "Vin " + std::string(header.vinText) + " V";
  std::string vout = "target " + std::string(header.voutText) + " V";
  if (!options.vin && !options.vout)
    return vin + " and " + vout + " as the report's header rounds them; give --vin and --vout for the exact values";
  if (!options.vin) return vin + " as the report's header rounds it; give --vin for the exact value";
  if (!options.vout) return vout + " as the report's header rounds it; give --vout for the exact value";
  return "";
}

// Why the voltages in use cannot be ranked against; empty when they can.
std::string RefusedVoltage(const Circuit& circuit) {
  auto shown = [](double v) { return std::isnan(v) ? std::string("Nan") : v > 0 ? "+Inf" : "-Inf"; };
  if (!std::isfinite(circuit.vin)) return "input voltage " + shown(circuit.vin) + " gives no figures; give --vin";
  if (!std::isfinite(circuit.vout)) return "output voltage " + shown(circuit.vout) + " cannot be a target; give --vout";
  if (circuit.vout == 0) return "output voltage 0 cannot be a target; give --vout";
  return "";
}

// Why the voltages in use would give some divider figures beyond double
// precision; empty when every divider a report can name stays finite.  Parts
// are whole ohms, at least 1, and a leg has at most kMaxLegParts of them, so
// Ru + Rl is at least 2 / kMaxLegParts ohm: the current is at most
// |Vin| * kMaxLegParts / 2 A, and |Vo - Vout| at most |Vin| + |Vout|, which
// the error in % and the ranking's grid divide by |Vout|.
std::string BeyondDouble(const Circuit& circuit) {
  double vin = std::fabs(circuit.vin);
  double vout = std::fabs(circuit.vout);
  // Twice the bound, for the roundings on the way.
  bool currentFinite = std::isfinite(vin * (kMaxLegParts / 2.0) * 1000 * 2);
  bool errorFinite = std::isfinite((vin + vout) * (1e12 / vout) * 2);
  if (currentFinite && errorFinite) return "";
  char text[200];
  std::snprintf(text, sizeof text, "input voltage %g V and target %g V give %s beyond double precision; give %s", circuit.vin,
                circuit.vout, currentFinite ? "errors" : "currents", currentFinite ? "--vin and --vout closer in magnitude" : "a smaller --vin");
  return text;
}

std::string NothingMatched(uint64_t dividers, int maxParts) {
  if (dividers == 0) return "nothing matched: the report holds no divider";
  std::string limit = std::to_string(maxParts) + " parts (--max-parts " + std::to_string(maxParts) + ")";
  if (dividers == 1) return "nothing matched: the one divider read has more than " + limit;
  return "nothing matched: none of the " + std::to_string(dividers) + " dividers read has at most " + limit;
}

}  // namespace

int RunRank(const std::vector<std::string>& args, std::string& out, std::string& err) {
  StringSink sink(out);
  return RunRank(args, sink, err);
}

int RunRank(const std::vector<std::string>& args, TextSink& out, std::string& err) {
  RankOptions options;
  std::string message;
  if (!ParseRankOptions(args, options, message)) {
    err += UsageError(kProgramName, message);
    return kExitUsage;
  }
  if (options.help) {
    out.Write(RankHelpText());
    return kExitOk;
  }
  if (options.version) {
    out.Write(std::string(kProgramName) + " " + RESDIV_RANK_VERSION + "\n");
    return kExitOk;
  }

  // Step 1: the file and its two header lines.
  const std::string label = options.report == "-" ? "(standard input)" : options.report;
  InputFile input(options.report);
  if (input.fd() < 0) {
    err += Prefixed(label + ": " + std::strerror(errno));
    return kExitBadData;
  }
  // Nothing written may replace the report being read.
  if (options.plot && SameFile(input.fd(), *options.plot)) {
    err += Prefixed(*options.plot + ": --plot names the report being read; give another file");
    return kExitBadData;
  }
  if (dynamic_cast<StdoutSink*>(&out) != nullptr && WritesIntoInput(STDOUT_FILENO, input.fd())) {
    err += Prefixed(label + ": input file is output file");
    return kExitBadData;
  }
  // The header lines through a reader of its own; what it read beyond them
  // goes on to the scan.
  LineReader reader(input.fd(), size_t{1} << 17);
  auto badData = [&](const std::string& what) {
    err += Prefixed(label + ":" + std::to_string(reader.lineNumber()) + ": " + what);
    return kExitBadData;
  };
  std::string_view line;
  // Reads one line; false with the message already given at the end or a failure.
  auto next = [&](bool required, const std::string& missing, int& code) {
    LineReader::Status status = reader.Next(line);
    if (status == LineReader::Status::kLine) {
      if (!reader.unended()) return true;
      code = badData("truncated line: no line end");
      return false;
    }
    if (status == LineReader::Status::kReadError) {
      err += Prefixed(label + ": " + std::strerror(reader.error()));
      code = kExitBadData;
    } else if (status == LineReader::Status::kTooLong) {
      code = badData("line longer than " + std::to_string(kMaxLineBytes) + " bytes");
    } else if (required) {
      err += Prefixed(label + ":" + std::to_string(reader.lineNumber() + 1) + ": " + missing);
      code = kExitBadData;
    } else {
      code = kExitOk;
    }
    return false;
  };
  int code = kExitOk;
  Header header;
  auto expected = [](const char* what, std::string_view piece) {
    std::string text = what;
    text.append(" \"").append(piece).append("\"");
    return text;
  };
  if (!next(true, expected("empty file: expected the header line", report_format::kVinLabel), code)) return code;
  if (!ParseHeader1(line, header, message)) return badData(message);
  // The header's text lives in the reader's buffer only until the next line.
  std::string note = HeaderNote(options, header);
  if (!next(true, expected("truncated file: expected", report_format::kBaselineLine), code)) return code;
  if (!ParseHeader2(line, message)) return badData(message);

  Circuit circuit;
  circuit.vin = options.vin.value_or(header.vin);
  circuit.vout = options.vout.value_or(header.vout);
  if (std::string refused = RefusedVoltage(circuit); !refused.empty() || !(refused = BeyondDouble(circuit)).empty()) {
    err += Prefixed(label + ":1: " + refused);
    return kExitBadData;
  }
  circuit.loaded = options.loadOhms.has_value();
  circuit.loadOhms = options.loadOhms.value_or(0);
  circuit.tolerance = options.tolerance;

  // Step 2: every result line, streamed: the list and the sample are bounded.
  ScanSettings settings;
  settings.circuit = circuit;
  settings.maxParts = options.maxParts;
  settings.top = options.top;
  settings.by = options.by;
  settings.plot = options.plot.has_value();
  ScanOutcome scanned = ScanResultLines(input.fd(), reader.buffered(), reader.ended(), reader.lineNumber() + 1, settings);
  if (scanned.failure == ScanOutcome::Failure::kReadError) {
    err += Prefixed(label + ": " + std::strerror(scanned.readErrno));
    return kExitBadData;
  }
  if (scanned.failure == ScanOutcome::Failure::kTooMany) {
    err += Prefixed(label + ": " + scanned.message);
    return kExitBadData;
  }
  if (scanned.failure == ScanOutcome::Failure::kBadLine) {
    err += Prefixed(label + ":" + std::to_string(scanned.line) + ": " + scanned.message);
    return kExitBadData;
  }

  // Step 3: the plot, what the ranking assumed, and the list.
  const ListedRows& listed = scanned.listed;
  if (options.plot) {
    char title[160];
    std::snprintf(title, sizeof title, "Dividers of %s: Vin %g V, target %g V%s", label.c_str(), circuit.vin, circuit.vout,
                  circuit.loaded ? ", loaded" : ", unloaded");
    PlotSettings plot;
    plot.title = title;
    plot.points = "dividers of at most " + std::to_string(options.maxParts) + " parts";
    plot.window = options.accuracy.has_value();
    plot.windowPct = options.accuracy.value_or(0) * 100;
    if (!ReplaceFile(*options.plot, PlotSvg(scanned.sample, listed, plot), message)) {
      err += Prefixed(message);
      return kExitBadData;
    }
  }
  if (!note.empty()) err += Prefixed(note);
  if (!circuit.loaded) err += Prefixed("no --load given: the ranking assumes no load, since the report does not record one");
  if (listed.size() == 0) err += Prefixed(NothingMatched(scanned.dividers, options.maxParts));
  WriteList(listed, options.format, out);
  return kExitOk;
}
