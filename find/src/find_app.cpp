#include "find_app.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>

#include "budget.h"
#include "find_json.h"
#include "find_options.h"
#include "find_text.h"
#include "legs.h"
#include "modes.h"
#include "nearest.h"
#include "output_file.h"
#include "plot.h"
#include "divider_search.h"
#include "stock.h"

namespace {

struct Candidates {
  LegClasses classes;
  std::string error;
  std::string note;  // stock values the range left out, counted
  uint64_t legs = 0;
};

// The parts of the fixed leg, if one is fixed.
const FixedLeg* OneFixedLeg(const FindOptions& o) {
  if (o.upper && o.lower) return nullptr;
  return o.upper ? &*o.upper : o.lower ? &*o.lower : nullptr;
}

// The candidate legs for the leg or legs the search runs over: of at most
// maxParts less the other leg's parts (at least one), two at the most.
Candidates MakeCandidates(const FindOptions& o, int maxParts) {
  std::vector<StockPart> stock;
  double low = *o.range.min;
  double high = *o.range.max;
  size_t dropped = 0;
  if (o.stock) {
    StockRead read = ReadStockFile(*o.stock);
    if (!read.error.empty()) return {{}, read.error, "", 0};
    // A stock file is the parts at hand: all of them, unless a range is asked for.
    for (const StockPart& p : read.parts) {
      if (!o.rangeGiven || (p.value.ToDouble() >= low && p.value.ToDouble() <= high)) stock.push_back(p);
      else ++dropped;
    }
  } else {
    for (const Decimal& v : SeriesValues(o.series, low, high)) stock.push_back({v, kAnyNumber});
  }
  std::string note;
  if (dropped > 0)
    note = std::string(kFindProgram) + ": " + std::to_string(dropped) + " stock value" + (dropped == 1 ? "" : "s") +
           " outside --range " + RangeText(o.range, "ohm") + " left out\n";
  if (stock.empty()) {
    if (o.stock && !o.rangeGiven) return {{}, *o.stock + ": no part at hand (every number is 0)", note, 0};
    return {{}, "no part value from " + RangeText(o.range, "ohm"), note, 0};
  }
  int otherParts = o.resistance ? 0 : 1;  // a resistance has no other leg
  if (const FixedLeg* fixed = OneFixedLeg(o)) {
    otherParts = static_cast<int>(fixed->values.size());
    // The fixed leg takes its parts from the stock first, where it lists them.
    for (Decimal v : fixed->values) {
      for (StockPart& p : stock) {
        if (Normalized(p.value) == Normalized(v) && p.count != kAnyNumber && p.count > 0) {
          --p.count;
          break;
        }
      }
    }
  }
  int legParts = std::clamp(maxParts - otherParts, 1, 2);
  uint64_t legs = LegCount(stock.size(), legParts >= 2 ? 3 : 2);
  if (legs * kBytesPerLeg > kMemoryBudgetBytes) {
    std::string from = o.stock ? "of " + *o.stock : std::string("of the series");
    std::string text = "the " + std::to_string(stock.size()) + " part values " + from + " from " +
                       RangeText(o.range, "ohm") + " make " + std::to_string(legs) + " legs of up to " +
                       (legParts >= 2 ? "two parts" : "one part") + " (" + Bytes(legs * kBytesPerLeg) +
                       " to build); at most " + std::to_string(kMemoryBudgetBytes / kBytesPerLeg) + " fit in " +
                       Bytes(kMemoryBudgetBytes) + ": narrow --range";
    if (o.stock) text += " or the file";
    if (legParts >= 2) text += ", or give --max-parts 2 for legs of one part";
    return {{}, text, note, legs};
  }
  LegsBuilt built = BuildStockLegClasses(std::move(stock), legParts);
  if (built.error.empty() && built.classes.size() == 0)
    return {{}, *o.stock + ": no part at hand once the fixed leg has its parts", note, legs};
  return {std::move(built.classes), built.error, note, legs};
}

// The sets the search pairs: the candidates for both legs, or a fixed leg
// on one side.
struct Sides {
  const LegClasses* uppers;
  const LegClasses* lowers;
};

Sides SidesOf(const std::optional<LegClasses>& fixed, bool fixedIsUpper, const LegClasses& candidates) {
  if (!fixed) return {&candidates, &candidates};
  return fixedIsUpper ? Sides{&*fixed, &candidates} : Sides{&candidates, &*fixed};
}

// The window is widened this far, not removed, to find the nearest divider:
// beyond it a divider is no answer to the target.
constexpr double kWidestWindow = 0.5;

// One limit taken away, to say what it excluded.
struct Relaxation {
  std::string limit;       // "no divider within 1% of 3 V loaded"
  Design relaxed;
  std::optional<Nearness> nearness;  // none: the part limit, by the ranking
  bool morePartsNeeded = false;
};

std::string WindowText(const Design& d) {
  return "within " + Percent(d.accuracy) + " of " + Number(d.vout) + " V";
}

std::vector<Relaxation> Relaxations(const Design& d) {
  std::vector<Relaxation> all;
  std::string corners = "no divider whose every worst-case corner lies " + WindowText(d) +
                        (d.windowBoth && d.loadOhms ? " loaded and unloaded" : d.loadOhms ? " loaded" : "");
  // With --window worst the corners come first: the nearest of the dividers
  // whose nominal output is in the window; only when there is none, the
  // window widened, measured on the corners too.
  if (d.windowWorst) {
    Relaxation r{corners, d, Nearness::kWorst};
    r.relaxed.windowWorst = false;
    all.push_back(r);
  }
  Relaxation window{d.windowWorst ? corners : "no divider " + WindowText(d) + (d.loadOhms ? " loaded" : ""), d,
                    Nearness::kLoaded};
  window.relaxed.accuracy = std::max(d.accuracy, kWidestWindow);
  all.push_back(window);
  if (d.windowBoth) {
    Relaxation r{"no divider " + WindowText(d) + " unloaded as well", d, Nearness::kUnloaded};
    r.relaxed.windowBoth = false;
    all.push_back(r);
  }
  if (d.ri.min || d.ri.max) {
    Relaxation r{"no divider with Ri " + RangeText(d.ri, "ohm"), d, Nearness::kRi};
    r.relaxed.ri = {};
    all.push_back(r);
  }
  if (d.current.min || d.current.max) {
    Relaxation r{"no divider drawing " + RangeText(d.current, "A"), d, Nearness::kCurrent};
    r.relaxed.current = {};
    all.push_back(r);
  }
  if (d.pmax) {
    Relaxation r{"no divider keeps every part at or below " + Si(*d.pmax, "W"), d, Nearness::kPower};
    r.relaxed.pmax.reset();
    all.push_back(r);
  }
  if (d.vmax) {
    Relaxation r{"no divider keeps every part at or below " + Si(*d.vmax, "V"), d, Nearness::kVoltage};
    r.relaxed.vmax.reset();
    all.push_back(r);
  }
  if (d.maxParts < kMaxDividerParts) {
    Relaxation r{"no divider of at most " + std::to_string(d.maxParts) + " parts", d, std::nullopt};
    r.relaxed.maxParts = kMaxDividerParts;
    r.morePartsNeeded = d.maxParts < 3;
    all.push_back(r);
  }
  return all;
}

std::string Describe(const Design& d, const Ranked& row) {
  const Figures& f = row.figures;
  std::string text = row.upper + " / " + row.lower + " at " + Number(f.voLoad) + " V (" +
                     (f.errorPct >= 0 ? "+" : "") + Number(f.errorPct) + "%";
  if (d.loadOhms) text += ", unloaded " + Number(f.vo) + " V";
  if (d.windowWorst) text += ", worst " + Number(f.worstLow) + " to " + Number(f.worstHigh) + " V";
  return text + ", Ri " + Si(f.riOhms, "ohm") + ", " + Si(f.currentMa / 1000, "A") + ")";
}

// What a divider over a rating would need: for each leg whose part carries
// too much, the number of equal parts that would share it.
//   "the upper leg carries 397.5 V: 2 parts of 200 V in series would carry it"
std::string RatingNeed(const Design& d, const LegClasses& c, const NearestDivider& n, Nearness which) {
  LegVolts v = RatedVolts(d, c.ohms[n.upper], c.ohms[n.lower]);
  std::string text;
  struct RatedLeg {
    const char* name;
    double volts;
    double ohms;
    const LegAlt& alt;
  };
  for (const RatedLeg& leg : {RatedLeg{"upper", v.upper, c.ohms[n.upper], n.accepted.upper},
                              RatedLeg{"lower", v.lower, c.ohms[n.lower], n.accepted.lower}}) {
    double volts = std::fabs(leg.volts);
    if (which == Nearness::kVoltage) {
      if (volts * LargestShare(c, leg.alt) <= *d.vmax * (1 + kSlack)) continue;
      double parts = std::ceil(volts / *d.vmax * (1 - kSlack));
      text += std::string(", the ") + leg.name + " leg carries " + Si(volts, "V") + ": " + Number(parts) +
              " parts of " + Si(*d.vmax, "V") + " in series would carry it";
    } else {
      if (volts * volts * c.Heat(leg.alt) <= *d.pmax * (1 + kSlack)) continue;
      double watts = volts * volts / leg.ohms;
      double parts = std::ceil(watts / *d.pmax * (1 - kSlack));
      text += std::string(", the ") + leg.name + " leg dissipates " + Si(watts, "W") + ": " + Number(parts) +
              " parts of " + Si(*d.pmax, "W") + " would share it";
    }
  }
  return text;
}

// Why no divider lies near the target at all: the load, or the parts' reach,
// or nothing within the widest window tried.
std::string OutOfReach(const Design& d, const LegClasses& c) {
  std::string lead = std::string(kFindProgram) + ": no divider " + WindowText(d) + (d.loadOhms ? " loaded" : "");
  Reach loaded = OutputReach(d, c, true);
  auto pair = [&](size_t u, size_t l) { return " (" + c.Name(c.MinParts(u) == 1 ? c.Single(u) : c.Pair(u)) + " / " +
                                               c.Name(c.MinParts(l) == 1 ? c.Single(l) : c.Pair(l)) + ")"; };
  bool below = d.vout < loaded.low;
  bool above = d.vout > loaded.high;
  if (below || above) {
    std::string bound = above ? "at most " + Number(loaded.high) + " V" + pair(loaded.highUpper, loaded.highLower)
                              : "at least " + Number(loaded.low) + " V" + pair(loaded.lowUpper, loaded.lowLower);
    Reach unloaded = OutputReach(d, c, false);
    if (d.loadOhms && d.vout >= unloaded.low && d.vout <= unloaded.high)
      return lead + ": with the " + Si(*d.loadOhms, "ohm") + " load the loaded output is " + bound + "\n";
    return lead + ": the parts give an output of " + bound + "\n";
  }
  if (std::isfinite(loaded.nearDistance) && loaded.nearDistance > d.vout * kWidestWindow)
    return lead + ": the nearest the parts give is " + Number(loaded.nearest) + " V" +
           pair(loaded.nearUpper, loaded.nearLower) + ", beyond the widest window tried, " +
           Percent(kWidestWindow) + "\n";
  return "";
}

// Why nothing was found: for every limit that, taken away alone, lets some
// divider through, the divider of each part count nearest to that limit.
std::string Explain(const FindOptions& o, const LegClasses& classes, const std::optional<LegClasses>& fixed,
                    int threads) {
  const Design& d = o.design;
  // The closest by the run's own preferred size and resolution.
  Listing closest = o.listing;
  closest.top = 1;
  closest.by = SortKey::kError;
  closest.plotPoints = 0;
  std::string text;
  std::optional<LegClasses> moreParts;
  bool cornersExplained = false;
  for (const Relaxation& r : Relaxations(d)) {
    if (cornersExplained && r.nearness == Nearness::kLoaded) continue;
    std::vector<Ranked> rows;
    std::vector<std::string> needs;
    // With a fixed leg, the closest divider of the relaxed limits alone.
    if (r.nearness && !fixed) {
      for (const NearestDivider& n : FindNearest(r.relaxed, d, classes, *r.nearness)) {
        Ranked row;
        row.figures = DividerFigures(d, classes.ohms[n.upper], classes.ohms[n.lower], n.accepted.parts);
        row.upper = classes.Name(n.accepted.upper);
        row.lower = classes.Name(n.accepted.lower);
        rows.push_back(row);
        bool rating = *r.nearness == Nearness::kPower || *r.nearness == Nearness::kVoltage;
        needs.push_back(rating ? RatingNeed(d, classes, n, *r.nearness) : "");
      }
    } else {
      const LegClasses* c = &classes;
      if (r.morePartsNeeded) {
        if (!moreParts) moreParts = MakeCandidates(o, kMaxDividerParts).classes;
        if (fixed && !moreParts->UseUnitExponent(fixed->unitExponent)) continue;
        c = &*moreParts;
      }
      Sides sides = SidesOf(fixed, o.upper.has_value(), *c);
      rows = FindDividers(r.relaxed, *sides.uppers, *sides.lowers, closest, threads).rows;
      needs.resize(rows.size());
    }
    if (rows.empty()) {
      if (r.nearness == Nearness::kLoaded && !fixed) text += OutOfReach(d, classes);
      continue;
    }
    cornersExplained = cornersExplained || r.nearness == Nearness::kWorst;
    text += std::string(kFindProgram) + ": " + r.limit;
    const char* lead = "; closest with ";
    for (size_t i = 0; i < rows.size(); ++i) {
      text += lead + std::to_string(rows[i].figures.parts) + " parts: " + Describe(d, rows[i]) + needs[i];
      lead = "; with ";
    }
    text += "\n";
  }
  if (text.empty())
    text = std::string(kFindProgram) + ": no divider meets the limits, nor all of them but any one\n";
  return text;
}

// What the plot's points are: the dividers every limit allows, all of them
// or an even sample.
PlotSettings PlotText(const Design& d, const Found& found) {
  PlotSettings settings;
  settings.title = std::string(d.mode == Mode::kDivider ? "Dividers for " : "Feedback dividers for ") +
                   Number(d.vout) + " V from " + (d.mode == Mode::kDivider ? "Vin " : "Vref ") + Number(d.source) +
                   " V" + (d.loadOhms ? ", load " + Si(*d.loadOhms, "Ω") : "");
  settings.window = true;
  settings.windowPct = 100 * d.accuracy;
  settings.worstBars = true;
  std::string which = "accepted dividers of at most " + std::to_string(d.maxParts) + " parts (within ±" +
                      Percent(d.accuracy) + " of " + Number(d.vout) + " V" + (d.loadOhms ? " loaded" : "") +
                      ", every limit met)";
  std::string count = std::to_string(found.sample.size()) + " points: ";
  settings.drawn = found.sampleStride == 1 ? count + "all the " + which
                                           : count + "the " + which + ", an even sample of 1 in " +
                                                 std::to_string(found.sampleStride);
  return settings;
}

bool WritePlot(const std::string& path, const Found& found, const ListedRows& listed, const PlotSettings& settings,
               std::string& err) {
  PlotSample sample(kMaxPlotPoints, found.sample.size(), found.sampleStride, found.sample);
  std::string error;
  if (ReplaceFile(path, PlotSvg(sample, listed, settings), error)) return true;
  err += std::string(kFindProgram) + ": " + error + "\n";
  return false;
}

// Why the plot or standard output would replace the stock file being read;
// empty when neither does.
std::string OutputIntoStock(const FindOptions& o, bool toStdout) {
  if (!o.stock) return "";
  int fd = open(o.stock->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";  // the read says why
  std::string refused;
  if (o.plot && SameFile(fd, *o.plot)) refused = *o.plot + ": --plot names the stock file being read; give another file";
  else if (toStdout && WritesIntoInput(STDOUT_FILENO, fd)) refused = *o.stock + ": input file is output file";
  close(fd);
  return refused;
}

// A line for each part count up to --max-parts with no divider listed, and
// why: none of that count reaches the window, or none that does meets the
// other limits.
std::string EmptyGroups(const Design& d, const LegClasses& uppers, const LegClasses& lowers, const Found& found,
                        int threads) {
  std::vector<int> missing;
  for (int parts = kMinDividerParts; parts <= d.maxParts; ++parts) {
    bool listed = std::any_of(found.rows.begin(), found.rows.end(),
                              [parts](const Ranked& r) { return r.figures.parts == parts; });
    if (!listed) missing.push_back(parts);
  }
  if (missing.empty()) return "";
  Design window = d;
  window.ri = {};
  window.current = {};
  window.pmax.reset();
  Found reach = FindDividers(window, uppers, lowers, Listing{1, SortKey::kError}, threads);
  std::string text;
  for (int parts : missing) {
    bool reaches = std::any_of(reach.rows.begin(), reach.rows.end(),
                               [parts](const Ranked& r) { return r.figures.parts == parts; });
    text += std::string(kFindProgram) + ": no " + std::to_string(parts) + "-part divider within " +
            Percent(d.accuracy) + " of " + Number(d.vout) + " V" + (d.loadOhms ? " loaded" : "") +
            (d.windowBoth ? " and unloaded" : "") + (reaches ? " meets the other limits" : "") + "\n";
  }
  return text;
}

}  // namespace

int AvailableProcessors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

int RunFind(const std::vector<std::string>& args, TextSink& out, std::string& err) {
  FindOptions o;
  std::string message;
  if (!ParseFindOptions(args, o, message)) {
    err += UsageError(kFindProgram, message);
    return kFindUsage;
  }
  if (o.help) {
    out.Write(FindHelpText());
    return kFindOk;
  }
  if (o.version) {
    out.Write(std::string(kFindProgram) + " " RESDIV_FIND_VERSION "\n");
    return kFindOk;
  }
  if (std::string refused = OutputIntoStock(o, dynamic_cast<StdoutSink*>(&out) != nullptr); !refused.empty()) {
    err += std::string(kFindProgram) + ": " + refused + "\n";
    return kFindFailure;
  }
  if (o.upper && o.lower) {
    std::string report;
    bool met = CheckDivider(o.design, LegClasses::OneLeg(o.upper->values, o.upper->kind),
                            LegClasses::OneLeg(o.lower->values, o.lower->kind), report, err);
    out.Write(report);
    return met ? kFindOk : kFindFailure;
  }
  Candidates candidates = MakeCandidates(o, o.design.maxParts);
  err += candidates.note;
  if (!candidates.error.empty()) {
    err += std::string(kFindProgram) + ": " + candidates.error + "\n";
    return kFindFailure;
  }
  if (o.resistance) {
    double target = o.resistance->ToDouble();
    std::vector<ResistanceRow> rows =
        BestResistances(candidates.classes, target, o.design.maxParts, o.listing.top == 0 ? kMaxTop : o.listing.top);
    if (rows.empty()) {
      err += std::string(kFindProgram) + ": no resistance of at most " + std::to_string(o.design.maxParts) +
             " parts from the candidates\n";
      return kFindFailure;
    }
    out.Write(ResistanceText(rows, target, o.format));
    return kFindOk;
  }
  std::optional<LegClasses> fixed;
  if (const FixedLeg* leg = OneFixedLeg(o)) {
    fixed = LegClasses::OneLeg(leg->values, leg->kind);
    // Exact values of both sides in one unit: the finer step of the two.
    int unit = std::min(fixed->unitExponent, candidates.classes.unitExponent);
    if (!fixed->UseUnitExponent(unit) || !candidates.classes.UseUnitExponent(unit)) {
      err += std::string(kFindProgram) + ": the fixed leg and the candidates span too many digits: at most 12 "
             "from the smallest step to the largest value\n";
      return kFindFailure;
    }
  }
  Sides sides = SidesOf(fixed, o.upper.has_value(), candidates.classes);
  int threads = o.threads > 0 ? o.threads : AvailableProcessors();
  Listing listing = o.listing;
  if (o.plot) listing.plotPoints = kMaxPlotPoints;
  // Each thread keeps lists of its own: as many threads as the budget holds.
  int partCounts = std::min(kMaxDividerParts, std::max(kMinDividerParts, o.design.maxParts)) - kMinDividerParts + 1;
  threads = ThreadsWithinBudget(threads, candidates.legs, listing.top, partCounts);
  if (threads == 0) {
    uint64_t rows = listing.top * static_cast<uint64_t>(partCounts);
    err += std::string(kFindProgram) + ": --top " + std::to_string(listing.top) + " keeps up to " +
           std::to_string(rows) + " dividers three times over (" + Bytes(3 * rows * kBytesPerKeptRow) +
           "), more than the " + Bytes(kMemoryBudgetBytes) + " a search may take beside its " +
           std::to_string(candidates.legs) + " legs: give a smaller --top\n";
    return kFindFailure;
  }
  // Every row of --top 0 is held by a thread's list, the merge and the result.
  if (listing.top == 0) listing.keptRowsLimit = KeptRowsBudget(candidates.legs) / 3;
  Found found = FindDividers(o.design, *sides.uppers, *sides.lowers, listing, threads);
  if (found.overBudget) {
    err += std::string(kFindProgram) + ": more than " + std::to_string(listing.keptRowsLimit) +
           " dividers meet the limits, more than --top 0 lists within " + Bytes(kMemoryBudgetBytes) +
           ": give --top N, or narrow --accuracy, --range or --max-parts\n";
    return kFindFailure;
  }
  if (found.rows.empty()) {
    err += Explain(o, candidates.classes, fixed, threads);
    return kFindFailure;
  }
  err += EmptyGroups(o.design, *sides.uppers, *sides.lowers, found, threads);
  if (o.format == Format::kJson) {
    out.Write(FindJson(o, threads, found, *sides.uppers, *sides.lowers));
  }
  ListedRows listed(std::vector<Ranked>(found.rows));
  if (o.format != Format::kJson)
    WriteList(listed, o.format, out, o.format == Format::kTable && !o.wide ? FindTableLayout() : FindLayout());
  if (o.plot && !WritePlot(*o.plot, found, listed, PlotText(o.design, found), err)) return kFindFailure;
  return kFindOk;
}
