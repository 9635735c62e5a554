/*
 * Builds the JSON document as one string, by appending text that is already valid JSON. Inputs
 * writes the options object, then FindJson writes one object per row: JsonMembers adds the row's
 * figures, and the joins and part lists of both legs follow. found.rows and found.legs are read
 * with the same index, and a leg's part indices hold only for the LegClasses of its own side. A
 * value that is absent or not finite becomes null, so the member stays in place.
 */
#include "find_json.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

namespace {

// JSON has no infinity or NaN, hence null. to_chars writes the shortest text that reads back as
// the same double, whatever the locale; it adds no terminator, so the string is built from the two
// pointers.
std::string Number(double value) {
  if (!std::isfinite(value)) return "null";
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string Optional(const std::optional<double>& value) { return value ? Number(*value) : "null"; }

std::string Text(std::string_view text) {
  std::string out;
  JsonString(text, out);
  return out;
}

std::string OptionalText(const std::optional<std::string>& text) { return text ? Text(*text) : "null"; }

// Appended piece by piece: GCC 12 warns falsely on "[" + text (-Wrestrict).
std::string Pair(const std::string& first, const std::string& second) {
  std::string s = "[";
  s.append(first).append(", ").append(second).append("]");
  return s;
}

// An open end becomes null: a range of ..10k is written [null, 10000].
std::string Pair(const std::optional<double>& min, const std::optional<double>& max) {
  return Pair(Optional(min), Optional(max));
}

const char* ByName(SortKey by) {
  switch (by) {
    case SortKey::kError: return "error";
    case SortKey::kWorst: return "worst";
    case SortKey::kParts: return "parts";
    case SortKey::kCurrent: return "current";
    case SortKey::kSize: return "size";
  }
  return "";
}

const char* FormatName(Format format) {
  switch (format) {
    case Format::kTable: return "table";
    case Format::kCsv: return "csv";
    case Format::kJson: return "json";
  }
  return "";
}

// Inputs indexes this by the numeric value of Series, so the order must follow the enumerators.
const char* kSeriesNames[] = {"E3", "E6", "E12", "E24", "E48", "E96", "E192"};

// A fixed leg as the output writes it ("30k+1k"), or null.
std::string FixedText(const std::optional<FixedLeg>& leg) {
  if (!leg) return "null";
  // OneLeg yields a single class, index 0, that holds either a single or a pair. It sorts the
  // parts and Name writes the larger first, so a leg given as 1k+30k comes out as "30k+1k".
  LegClasses c = LegClasses::OneLeg(leg->values, leg->kind);
  return Text(c.Name(c.MinParts(0) == 1 ? c.Single(0) : c.Pair(0)));
}

std::string Inputs(const FindOptions& o, int threads) {
  const Design& d = o.design;
  bool divider = d.mode == Mode::kDivider;
  std::string s = "{";
  // The value must already be JSON text, and the name goes in unescaped. A size above 1 means that
  // a member follows the brace, so a comma is due.
  auto add = [&s](const char* name, const std::string& value) {
    if (s.size() > 1) s += ", ";
    s += '"';
    s += name;
    s += "\": ";
    s += value;
  };
  add("mode", divider ? "\"divider\"" : "\"feedback\"");
  // d.source holds Vin or Vref depending on the mode; the other one is written as null.
  add("vin", divider ? Number(d.source) : "null");
  add("vref", divider ? "null" : Number(d.source));
  add("vout", Number(d.vout));
  add("accuracy_pct", Number(d.accuracy * 100));
  add("load_ohms", Optional(d.loadOhms));
  add("window", Text(d.windowWorst ? (d.windowBoth ? "both,worst" : "worst") : (d.windowBoth ? "both" : "loaded")));
  // o.series keeps its default when a stock file is used, so it must not be reported then.
  add("series", o.stock ? "null" : Text(kSeriesNames[static_cast<int>(o.series)]));
  add("stock", OptionalText(o.stock));
  add("range_ohms", Pair(o.range.min, o.range.max));
  add("max_parts", std::to_string(d.maxParts));
  add("upper", FixedText(o.upper));
  add("lower", FixedText(o.lower));
  add("resistance_ohms", o.resistance ? Number(o.resistance->ToDouble()) : "null");
  add("ri_ohms", Pair(d.ri.min, d.ri.max));
  add("current_a", Pair(d.current.min, d.current.max));
  add("pmax_w", Optional(d.pmax));
  add("vmax_v", Optional(d.vmax));
  add("tolerance_pct", Number(d.tolerance * 100));
  add("tempco_ppm", Number(d.tempco * 1e6));
  add("temp_c", Pair(Number(d.tempMin), Number(d.tempMax)));
  add("load_tolerance_pct", Number(d.loadTolerance * 100));
  add("vref_tolerance_pct", Number(d.vrefTolerance * 100));
  add("vin_tolerance_pct", divider ? Number(d.vinTolerance * 100) : "null");
  add("ifb_a", divider ? "null" : Pair(Number(d.ifbMin), Number(d.ifbMax)));
  add("top", std::to_string(o.listing.top));
  add("by", Text(ByName(o.listing.by)));
  add("rtotal_ohms", Number(o.listing.preferredOhms));
  add("resolution_pct", Number(o.listing.resolution * 100));
  add("format", Text(FormatName(o.format)));
  add("wide", o.wide ? "true" : "false");
  add("plot", OptionalText(o.plot));
  // The number passed in, since o.threads may still be 0 for the default.
  add("threads", std::to_string(threads));
  return s + "}";
}

const char* JoinName(LegKind kind) {
  switch (kind) {
    case LegKind::kSeries: return "series";
    case LegKind::kParallel: return "parallel";
    case LegKind::kSingle:
    case LegKind::kNone: break;
  }
  return "single";
}

// The parts in the order the leg's name writes them: "30k+1k2" is 30k, 1k2.
std::string Parts(const LegAlt& alt, const LegClasses& c) {
  std::string s = "[";
  auto part = [&](uint32_t i) {
    if (s.size() > 1) s += ", ";
    s += "{\"name\": " + Text(RkmText(c.parts[i])) + ", \"ohms\": " + Number(c.partOhms[i]) + "}";
  };
  // A pair keeps its smaller value in a, so b goes first to match the name. A single has a equal
  // to b and must be written once.
  if (alt.kind == LegKind::kSingle) {
    part(alt.a);
  } else {
    part(alt.b);
    part(alt.a);
  }
  return s + "]";
}

}  // namespace

std::string FindJson(const FindOptions& o, int threads, const Found& found, const LegClasses& uppers,
                     const LegClasses& lowers) {
  std::string s = "{\"inputs\": " + Inputs(o, threads) + ",\n \"dividers\": [";
  for (size_t i = 0; i < found.rows.size(); ++i) {
    s += i == 0 ? "\n  {" : ",\n  {";
    JsonMembers(i + 1, found.rows[i], FindLayout(), s);
    const RowLegs& legs = found.legs[i];
    s += std::string(", \"upper_join\": \"") + JoinName(legs.upper.kind) + "\", \"upper_parts\": " +
         Parts(legs.upper, uppers);
    s += std::string(", \"lower_join\": \"") + JoinName(legs.lower.kind) + "\", \"lower_parts\": " +
         Parts(legs.lower, lowers);
    s += "}";
  }
  // An empty list closes on its own line as []; otherwise the bracket goes below the last row.
  s += found.rows.empty() ? "]}\n" : "\n ]}\n";
  return s;
}
