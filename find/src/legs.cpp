#include "legs.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <tuple>

namespace {

__extension__ typedef unsigned __int128 Wide;

// A value in a message: its RKM code, or four digits and an exponent where
// the code would run to dozens of digits (1e300 -> "1e+300 ohms").
std::string MessageValue(const Decimal& ohms) {
  std::string code = RkmText(ohms);
  if (code.size() <= 16) return code;
  char text[32];
  std::snprintf(text, sizeof text, "%.4g ohms", ohms.ToDouble());
  return text;
}

// Part values as integers of one decimal step below 2^40: products of two
// stay below 2^80, sums below 2^41, and the cross products of a comparison
// below 2^121, all exact in 128 bits.
constexpr uint64_t kMaxUnits = uint64_t{1} << 40;

struct Leg {
  double ohms;
  LegAlt alt;
};

// value = num / den exactly, in units of the finest step.
struct Exact {
  Wide num;
  Wide den;
};

Exact ExactValue(const LegAlt& alt, const std::vector<uint64_t>& units) {
  Wide a = units[alt.a];
  Wide b = units[alt.b];
  switch (alt.kind) {
    case LegKind::kSingle: return {a, 1};
    case LegKind::kSeries: return {a + b, 1};
    case LegKind::kParallel: return {a * b, a + b};
    case LegKind::kNone: break;
  }
  return {0, 1};
}

int CompareExact(const Exact& x, const Exact& y) {
  Wide left = x.num * y.den;
  Wide right = y.num * x.den;
  return left < right ? -1 : left > right ? 1 : 0;
}

// A fixed order for legs of one value: fewer parts, cooler, then by kind and parts.
bool PreferredAlt(const LegAlt& x, const LegAlt& y, const std::vector<double>& partOhms) {
  return std::tuple(x.parts(), LegHeat(x, partOhms), x.kind, x.a, x.b) <
         std::tuple(y.parts(), LegHeat(y, partOhms), y.kind, y.a, y.b);
}

}  // namespace

double LegHeat(const LegAlt& alt, const std::vector<double>& partOhms) {
  double ra = partOhms[alt.a];
  double rb = partOhms[alt.b];
  double sum = ra + rb;
  return alt.kind == LegKind::kSeries ? rb / (sum * sum) : 1 / ra;
}

ExactOhms LegClasses::Exact(size_t k) const {
  struct Exact e = ExactValue(single[k].kind != LegKind::kNone ? single[k] : pair[k], partUnits);
  return {e.num, e.den};
}

std::string LegClasses::Name(const LegAlt& alt) const {
  switch (alt.kind) {
    case LegKind::kSingle: return RkmText(parts[alt.a]);
    case LegKind::kSeries: return RkmText(parts[alt.b]) + "+" + RkmText(parts[alt.a]);
    case LegKind::kParallel: return RkmText(parts[alt.b]) + "||" + RkmText(parts[alt.a]);
    case LegKind::kNone: break;
  }
  return "";
}

LegsBuilt BuildLegClasses(std::vector<Decimal> values, int maxLegParts) {
  assert(maxLegParts == 1 || maxLegParts == 2);
  LegsBuilt built;
  LegClasses& c = built.classes;
  for (Decimal& v : values) v = Normalized(v);
  std::sort(values.begin(), values.end(), [](const Decimal& x, const Decimal& y) {
    return std::tuple(x.ToDouble(), x.exponent, x.mantissa) < std::tuple(y.ToDouble(), y.exponent, y.mantissa);
  });
  values.erase(std::unique(values.begin(), values.end()), values.end());
  c.parts = values;
  if (values.empty()) return built;

  // Step 1: every part as an integer count of the finest decimal step.
  int finest = values.front().exponent;
  for (const Decimal& v : values) finest = std::min(finest, v.exponent);
  std::vector<uint64_t>& units = c.partUnits;
  std::vector<double>& partOhms = c.partOhms;
  for (const Decimal& v : values) {
    uint64_t u = static_cast<uint64_t>(v.mantissa);
    for (int e = finest; e < v.exponent && u < kMaxUnits; ++e) u *= 10;
    if (u >= kMaxUnits) {
      built.error = "the resistances span too many digits (" + MessageValue(values.front()) + " to " +
                    MessageValue(values.back()) + "): at most 12 from the smallest step to the largest value";
      return built;
    }
    units.push_back(u);
    partOhms.push_back(v.ToDouble());
  }

  // Step 2: every leg, with its value in double: exact for a single part,
  // one rounding for a series leg, at most three for a parallel one.
  std::vector<Leg> legs;
  uint32_t n = static_cast<uint32_t>(values.size());
  legs.reserve(maxLegParts < 2 ? n : n + size_t{n} * (n + 1));
  for (uint32_t a = 0; a < n; ++a) {
    double ra = partOhms[a];
    legs.push_back({ra, {a, a, LegKind::kSingle}});
    if (maxLegParts < 2) continue;
    for (uint32_t b = a; b < n; ++b) {
      double rb = partOhms[b];
      double sum = ra + rb;
      legs.push_back({sum, {a, b, LegKind::kSeries}});
      legs.push_back({ra * rb / sum, {a, b, LegKind::kParallel}});
    }
  }

  // Step 3: the exact order.  Doubles that are out of exact order differ by
  // a few ulps, so sorting by double and then exactly within each run of
  // near-equal doubles (2^-40 apart or less) gives the exact order.
  std::sort(legs.begin(), legs.end(), [](const Leg& x, const Leg& y) {
    return std::tuple(x.ohms, x.alt.kind, x.alt.a, x.alt.b) < std::tuple(y.ohms, y.alt.kind, y.alt.a, y.alt.b);
  });
  auto exactLess = [&units, &partOhms](const Leg& x, const Leg& y) {
    int order = CompareExact(ExactValue(x.alt, units), ExactValue(y.alt, units));
    return order != 0 ? order < 0 : PreferredAlt(x.alt, y.alt, partOhms);
  };
  for (size_t begin = 0; begin < legs.size();) {
    size_t end = begin + 1;
    while (end < legs.size() && legs[end].ohms - legs[end - 1].ohms <= legs[end].ohms * 0x1p-40) ++end;
    if (end - begin > 1) std::sort(legs.begin() + static_cast<ptrdiff_t>(begin), legs.begin() + static_cast<ptrdiff_t>(end), exactLess);
    begin = end;
  }

  // Step 4: one class per exact value; its first single and first pair in
  // the preferred order are the ones kept.  The classes are counted first so
  // that each array is allocated once, at its size, beside the legs.
  auto sameAsPrevious = [&](size_t i) {
    return i > 0 && CompareExact(ExactValue(legs[i - 1].alt, units), ExactValue(legs[i].alt, units)) == 0;
  };
  size_t classes = 0;
  for (size_t i = 0; i < legs.size(); ++i) classes += sameAsPrevious(i) ? 0 : 1;
  c.ohms.reserve(classes);
  c.single.reserve(classes);
  c.pair.reserve(classes);
  for (size_t i = 0; i < legs.size(); ++i) {
    if (!sameAsPrevious(i)) {
      c.ohms.push_back(legs[i].ohms);
      c.single.emplace_back();
      c.pair.emplace_back();
    }
    LegAlt& slot = legs[i].alt.kind == LegKind::kSingle ? c.single.back() : c.pair.back();
    if (slot.kind == LegKind::kNone) slot = legs[i].alt;
  }
  return built;
}
