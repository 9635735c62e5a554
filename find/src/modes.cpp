/*
 * Checks one given divider against its limits, and finds the combinations of parts nearest to one
 * resistance. The check takes a single leg from each side, works out voltages, currents and part
 * loads, prints them as rows, then turns each limit that is set into a met or not met line. The
 * resistance search offers single classes first, then pairs of classes in series and in parallel,
 * to a short ranked list whose last entry decides how far each walk must go. Its rows are then
 * rendered as a table, CSV or JSON.
 */
#include "modes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <tuple>
#include <utility>

#include "find_text.h"
#include "ranking.h"

namespace {

// An end that is not set always passes. Each set end is widened by the relative kSlack, so a value
// on the limit is not refused for rounding.
bool Inside(double value, const QuantityRange& r) {
  return (!r.min || value >= *r.min * (1 - kSlack)) && (!r.max || value <= *r.max * (1 + kSlack));
}

// The voltage keeps the sign of the voltage across the leg, so a comparison with a rating has to
// take its magnitude.
struct PartLoad {
  std::string name;
  double volts;
  double watts;
};

// Each part of a leg at the voltage v across the leg: a series pair shares
// one current, a parallel pair one voltage.
std::vector<PartLoad> PartLoads(const LegClasses& c, const LegAlt& alt, double v) {
  // Both indices are read before the kind is looked at, so b must be a valid index even for a
  // single part, where its figures go unused.
  double ra = c.partOhms[alt.a];
  double rb = c.partOhms[alt.b];
  std::string a = RkmText(c.parts[alt.a]);
  std::string b = RkmText(c.parts[alt.b]);
  switch (alt.kind) {
    case LegKind::kSingle: return {{a, v, v * v / ra}};
    case LegKind::kSeries: {
      double i = v / (ra + rb);
      // The larger part b comes first. With 24 V across 10k+2k the current is 2 mA, giving 20 V
      // and 40 mW for 10k, then 4 V and 8 mW for 2k.
      return {{b, i * rb, i * i * rb}, {a, i * ra, i * i * ra}};
    }
    case LegKind::kParallel: return {{b, v, v * v / rb}, {a, v, v * v / ra}};
    case LegKind::kNone: break;
  }
  return {};
}

// Looks at class 0 alone, so it suits only sets made by OneLeg. A leg fixed as 10k+1k has no
// single part and is found by Pair.
LegAlt OnlyLeg(const LegClasses& c) {
  LegAlt single = c.Single(0);
  return single.kind != LegKind::kNone ? single : c.Pair(0);
}

// Text starts at column 13 for labels of up to 12 characters; a longer label still gets one space
// after it.
std::string Row(const std::string& label, const std::string& text) {
  std::string row = label;
  row.resize(std::max<size_t>(label.size() + 1, 13), ' ');
  return row + text + "\n";
}

}  // namespace

// Reads class 0 of both sets, so neither may be empty. Text is appended to out and err, and what
// they already hold stays.
bool CheckDivider(const Design& d, const LegClasses& upper, const LegClasses& lower, std::string& out,
                  std::string& err) {
  LegAlt up = OnlyLeg(upper);
  LegAlt low = OnlyLeg(lower);
  double ru = upper.ohms[0];
  double rl = lower.ohms[0];
  // Every division by d.vout below depends on this test, because a vout of 0 stands for no target.
  bool target = d.vout > 0;
  int parts = up.parts() + low.parts();
  double vo = MonotoneValue(d, Monotone::kUnloaded, ru, rl);
  double voLoad = MonotoneValue(d, Monotone::kLoaded, ru, rl);
  double current = MonotoneValue(d, Monotone::kCurrent, ru, rl);
  double ri = MonotoneValue(d, Monotone::kRi, ru, rl);
  // Each leg at the higher of its voltages with and without the load.
  double upperVolts = d.mode == Mode::kDivider ? d.source - voLoad : voLoad - d.source;
  // A load pulls a divider's output down, so the lower leg sees most without it and the upper leg
  // most with it: with 24 V, 30k / 7k5 and a 10k load, 4.8 V and 24 - 3 = 21 V.
  double lowerVolts = d.mode == Mode::kDivider ? vo : d.source;
  std::vector<PartLoad> upperParts = PartLoads(upper, up, upperVolts);
  std::vector<PartLoad> lowerParts = PartLoads(lower, low, lowerVolts);
  Corners corners = WorstCorners(d, ru, rl);

  out += Row("divider", upper.Name(up) + " / " + lower.Name(low) + " (" + std::to_string(parts) + " parts)");
  out += Row("source", std::string(d.mode == Mode::kDivider ? "Vin " : "Vref ") + Number(d.source) + " V" +
                           (d.loadOhms ? ", load " + Si(*d.loadOhms, "ohm") : ""));
  out += Row("output", d.loadOhms ? Number(voLoad) + " V loaded, " + Number(vo) + " V unloaded" : Number(vo) + " V");
  // The error is that of the loaded output: 3 V against a 3.2 V target gives -0.2 * 31.25 =
  // -6.25%.
  if (target) out += Row("error", Signed((voLoad - d.vout) * (100 / d.vout)) + " of " + Number(d.vout) + " V");
  // The loaded figure is the current through the upper leg: 21 V across 30k is 700 uA, where the
  // unloaded chain of 37.5k at 24 V draws 640 uA.
  out += Row("current", Si(current, "A") + (d.loadOhms ? " unloaded, " + Si(upperVolts / ru, "A") + " loaded" : ""));
  out += Row("Ri", Si(ri, "ohm"));
  for (auto [leg, loads] : {std::pair{"upper ", &upperParts}, std::pair{"lower ", &lowerParts}})
    for (const PartLoad& p : *loads) out += Row(leg + p.name, Number(p.volts) + " V, " + Si(p.watts, "W"));
  std::string worst = Number(corners.low) + " V to " + Number(corners.high) + " V";
  if (target)
    worst += " (" + Signed((corners.low - d.vout) * (100 / d.vout)) + " to " +
             Signed((corners.high - d.vout) * (100 / d.vout)) + ")";
  out += Row("worst case", worst + ", parts within " + Number(d.tolerance * 100) + "%");

  struct Limit {
    std::string text;
    bool met;
    std::string value;  // the divider's figure, when not met
  };
  std::vector<Limit> limits;
  // The slack adds to the relative accuracy: 5 V at 0.01 accepts 4.95 V to 5.05 V and a trace more
  // on each side.
  auto inWindow = [&](double v) { return std::fabs(v - d.vout) <= d.vout * (d.accuracy + kSlack); };
  if (target) {
    limits.push_back({"window ±" + Number(d.accuracy * 100) + "% of " + Number(d.vout) + " V" +
                          (d.loadOhms ? " loaded" : ""),
                      inWindow(voLoad), "output " + Number(voLoad) + " V"});
    if (d.windowBoth)
      limits.push_back({"window ±" + Number(d.accuracy * 100) + "% of " + Number(d.vout) + " V unloaded",
                        inWindow(vo), "unloaded output " + Number(vo) + " V"});
    if (d.windowWorst) {
      // Testing the two extremes is enough, since the window is one unbroken interval and
      // everything between them then lies inside too.
      limits.push_back({"worst case within the window" + std::string(d.loadOhms ? ", loaded" : ""),
                        inWindow(corners.low) && inWindow(corners.high), "worst case " + worst});
      if (d.windowBoth && d.loadOhms) {
        Corners unloaded = WorstCorners(d, ru, rl, false);
        limits.push_back({"worst case within the window, unloaded", inWindow(unloaded.low) && inWindow(unloaded.high),
                          "unloaded worst case " + Number(unloaded.low) + " V to " + Number(unloaded.high) + " V"});
      }
    }
  }
  if (d.ri.min || d.ri.max) limits.push_back({"Ri " + RangeText(d.ri, "ohm"), Inside(ri, d.ri), "Ri " + Si(ri, "ohm")});
  // The limit applies to the unloaded current, not to the loaded one that may be printed beside
  // it.
  if (d.current.min || d.current.max)
    limits.push_back({"current " + RangeText(d.current, "A"), Inside(current, d.current), "current " + Si(current, "A")});
  if (d.pmax) {
    double hottest = 0;
    for (const auto* loads : {&upperParts, &lowerParts})
      for (const PartLoad& p : *loads) hottest = std::max(hottest, p.watts);
    limits.push_back({"power at most " + Si(*d.pmax, "W") + " a part", hottest <= *d.pmax * (1 + kSlack),
                      "hottest part " + Si(hottest, "W")});
  }
  if (d.vmax) {
    double most = 0;
    for (const auto* loads : {&upperParts, &lowerParts})
      for (const PartLoad& p : *loads) most = std::max(most, std::fabs(p.volts));
    limits.push_back({"voltage at most " + Number(*d.vmax) + " V a part", most <= *d.vmax * (1 + kSlack),
                      "part at " + Number(most) + " V"});
  }
  // This limit is added unconditionally, so at least one limit row is printed.
  limits.push_back({"at most " + std::to_string(d.maxParts) + " parts", parts <= d.maxParts,
                    std::to_string(parts) + " parts"});
  // The loop does not stop at the first failure, so one run reports each limit that is not met.
  bool all = true;
  for (const Limit& l : limits) {
    out += Row("limit", l.text + ": " + (l.met ? "met" : "not met"));
    if (!l.met) err += "resdiv-find: limit not met: " + l.text + ": " + l.value + "\n";
    all = all && l.met;
  }
  return all;
}

namespace {

struct Candidate {
  double errorKey;
  int parts;
  std::string name;
  double ohms;
};

// Errors are compared as grid keys, so two values that differ only by rounding tie, and the part
// count and then the name decide.
bool Better(const Candidate& a, const Candidate& b) {
  return std::tie(a.errorKey, a.parts, a.name) < std::tie(b.errorKey, b.parts, b.name);
}

// The best rows so far, each value once.
class Best {
 public:
  // The target must be positive, as it scales the grid, and top at least 1, because Open reads the
  // last row once top rows are held.
  Best(double target, size_t top) : target_(target), top_(top) {}
  double Key(double ohms) const { return OnGrid(std::fabs(ohms - target_), target_); }
  // Whether a value with this key could still enter.
  bool Open(double key) const { return rows_.size() < top_ || key <= rows_.back().errorKey; }
  void Offer(Candidate c) {
    if (!Open(c.errorKey)) return;
    for (auto it = rows_.begin(); it != rows_.end(); ++it) {
      // Values within 10^-12 of the target's size count as one resistance: 11k and 10k+1k share a
      // row, and 11k keeps it with one part.
      if (std::fabs(it->ohms - c.ohms) > 1e-12 * target_) continue;
      if (!Better(c, *it)) return;
      // Erasing invalidates the iterator, so the loop must end here. The better candidate is then
      // inserted at its own rank.
      rows_.erase(it);
      break;
    }
    // std::move only casts here; c is emptied inside insert, after upper_bound has compared it.
    rows_.insert(std::upper_bound(rows_.begin(), rows_.end(), c, Better), std::move(c));
    // Trimming after the insert lets a candidate that ranks last drop out again without a special
    // case.
    if (rows_.size() > top_) rows_.pop_back();
  }
  const std::vector<Candidate>& rows() const { return rows_; }

 private:
  double target_;
  size_t top_;
  std::vector<Candidate> rows_;  // best first
};

std::string Joined(const LegClasses& c, const LegAlt& x, const LegAlt& y, LegKind op) {
  // A leg joined the same way as the two legs adds its parts; one joined
  // the other way is bracketed.  The largest value is written first.
  std::vector<std::pair<double, std::string>> items;
  for (const LegAlt* alt : {&x, &y}) {
    if (alt->kind == op) {
      items.emplace_back(c.partOhms[alt->a], RkmText(c.parts[alt->a]));
      items.emplace_back(c.partOhms[alt->b], RkmText(c.parts[alt->b]));
    } else if (alt->kind == LegKind::kSingle) {
      items.emplace_back(c.partOhms[alt->a], RkmText(c.parts[alt->a]));
    } else {
      // A bracketed leg is placed by its larger part, not by its total: (10k||10k) sorts as 10k.
      items.emplace_back(c.partOhms[alt->b], "(" + c.Name(*alt) + ")");
    }
  }
  std::stable_sort(items.begin(), items.end(), [](const auto& p, const auto& q) { return p.first > q.first; });
  std::string name;
  for (const auto& item : items) name += (name.empty() ? "" : op == LegKind::kSeries ? "+" : "||") + item.second;
  return name;
}

}  // namespace

std::vector<ResistanceRow> BestResistances(const LegClasses& c, double target, int maxParts, size_t top) {
  // A top of 0 is raised to 1 to keep the list's precondition.
  Best best(target, std::max<size_t>(top, 1));
  // No power or voltage limit applies here, so ChooseLegs is left to find the fewest parts that
  // the stock holds.
  auto always = [](const LegAlt&) { return true; };
  for (size_t k = 0; k < c.size(); ++k) {
    if (c.MinParts(k) > maxParts) continue;
    double key = best.Key(c.ohms[k]);
    // Tested before the name is built, which spares the string work for nearly hopeless classes
    // once the list is full.
    if (!best.Open(key)) continue;
    LegAlt alt = c.MinParts(k) == 1 ? c.Single(k) : c.Pair(k);
    best.Offer({key, alt.parts(), c.Name(alt), c.ohms[k]});
  }
  if (maxParts >= 3) {
    // Two legs x <= y: in series x + y, in parallel x * y / (x + y).  Along
    // y the value only grows, so from the y nearest the target each way the
    // walk ends once no later y could enter.
    for (LegKind op : {LegKind::kSeries, LegKind::kParallel}) {
      // Taking y from x upwards visits each unordered pair once, and includes a class joined with
      // itself.
      for (size_t i = 0; i < c.size(); ++i) {
        double x = c.ohms[i];
        auto value = [&](size_t j) { return op == LegKind::kSeries ? x + c.ohms[j] : x * c.ohms[j] / (x + c.ohms[j]); };
        // x + y >= 2x: past half the target, every later x only moves away.
        if (op == LegKind::kSeries && 2 * x > target && !best.Open(best.Key(2 * x))) break;
        // The first y >= x whose value reaches the target.
        size_t lo = i;
        // If no y reaches the target, the search ends at c.size(): the upward walk is then empty
        // and the downward one starts at the largest y.
        size_t hi = c.size();
        while (lo < hi) {
          size_t mid = lo + (hi - lo) / 2;
          if (value(mid) >= target) hi = mid;
          else lo = mid + 1;
        }
        auto visit = [&](size_t j) {
          double v = value(j);
          double key = best.Key(v);
          // Only a key too far off ends the walk. A pair without usable legs returns true, as the
          // next y may have some.
          if (!best.Open(key)) return false;
          // Passing the same set twice matters: ChooseLegs compares the addresses and, for a
          // limited stock, checks both legs against it together.
          std::optional<LegPair> legs = ChooseLegs(c, i, c, j, always, always);
          // Two single parts make a value that is already a class of its own and was offered
          // above, so only 3 or 4 parts are new.
          if (legs && legs->parts() >= 3 && legs->parts() <= maxParts)
            best.Offer({key, legs->parts(), Joined(c, legs->upper, legs->lower, op), v});
          return true;
        };
        for (size_t j = lo; j < c.size() && visit(j); ++j) {
        }
        // Starts just below the upward walk's first y, so no y is visited twice. The bound j > i
        // keeps y >= x and the index from wrapping below zero.
        for (size_t j = lo; j > i && visit(j - 1); --j) {
        }
      }
    }
  }
  std::vector<ResistanceRow> rows;
  for (const Candidate& k : best.rows())
    rows.push_back({k.name, k.parts, k.ohms, (k.ohms - target) * (100 / target)});
  return rows;
}

std::string ResistanceText(const std::vector<ResistanceRow>& rows, double target, Format format) {
  std::string text;
  // A formatted row has to fit in 159 characters and the terminator, as snprintf cuts off anything
  // longer; widen this before adding fields.
  char line[160];
  if (format == Format::kTable) {
    text = "resistances nearest ";
    text += Number(target);
    text += " ohm\n";
    std::snprintf(line, sizeof line, "%4s  %-28s %5s %14s %12s\n", "rank", "resistance", "parts", "ohms", "error");
    text += line;
  } else if (format == Format::kCsv) {
    text = "rank,resistance,parts,ohms,error_pct\r\n";
  } else {
    text.push_back('[');
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    const ResistanceRow& r = rows[i];
    if (format == Format::kTable) {
      std::snprintf(line, sizeof line, "%4zu  %-28s %5d %14.10g %11.6f%%\n", i + 1, r.name.c_str(), r.parts, r.ohms,
                    r.errorPct);
    } else if (format == Format::kCsv) {
      // 17 significant digits let a reader recover the exact double, while the table rounds for
      // the eye.
      std::snprintf(line, sizeof line, "%zu,%s,%d,%.17g,%.17g\r\n", i + 1, r.name.c_str(), r.parts, r.ohms, r.errorPct);
    } else {
      // The comma leads every object but the first, so none trails the last one; with no rows the
      // result is still a valid empty array.
      std::snprintf(line, sizeof line, "%s\n  {\"rank\": %zu, \"resistance\": \"%s\", \"parts\": %d, \"ohms\": %.17g, "
                    "\"error_pct\": %.17g}", i == 0 ? "" : ",", i + 1, r.name.c_str(), r.parts, r.ohms, r.errorPct);
    }
    text += line;
  }
  if (format == Format::kJson) text += "\n]\n";
  return text;
}
