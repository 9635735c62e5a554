#include "legs.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <tuple>
#include <utility>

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

// A divider has at most four parts: a value there are four of never runs out.
constexpr uint32_t kNeverShort = 4;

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

// A leg while the classes are built: 16 bytes, the kind in b's top bits.
struct PackedLeg {
  double ohms;
  uint32_t a;
  uint32_t bits;
  LegAlt Alt() const { return {a, bits & ((1u << 29) - 1), static_cast<LegKind>(bits >> 29)}; }
};

PackedLeg MakePackedLeg(double ohms, uint32_t a, uint32_t b, LegKind kind) {
  return {ohms, a, b | static_cast<uint32_t>(kind) << 29};
}

}  // namespace

double LegHeat(const LegAlt& alt, const std::vector<double>& partOhms) {
  double ra = partOhms[alt.a];
  double rb = partOhms[alt.b];
  double sum = ra + rb;
  return alt.kind == LegKind::kSeries ? rb / (sum * sum) : 1 / ra;
}

LegAlt LegClasses::Single(size_t k) const {
  if ((packed_[k].bits & kHasSingle) == 0) return {};
  auto at = std::lower_bound(singleClass_.begin(), singleClass_.end(), static_cast<uint32_t>(k));
  uint32_t part = static_cast<uint32_t>(at - singleClass_.begin());
  return {part, part, LegKind::kSingle};
}

LegAlt LegClasses::Pair(size_t k) const {
  const Packed& p = packed_[k];
  return {p.a, p.bits & kIndexMask, static_cast<LegKind>((p.bits & ~kHasSingle) >> kKindShift)};
}

std::span<const LegAlt> LegClasses::MorePairs(size_t k) const {
  if (more_.empty()) return {};
  auto at = std::lower_bound(moreClass_.begin(), moreClass_.end(), static_cast<uint32_t>(k));
  if (at == moreClass_.end() || *at != k) return {};
  size_t i = static_cast<size_t>(at - moreClass_.begin());
  return std::span<const LegAlt>(more_).subspan(moreBegin_[i], moreBegin_[i + 1] - moreBegin_[i]);
}

bool LegClasses::InStock(const LegAlt& upper, const LegAlt& lower) const {
  uint32_t used[4];
  int n = 0;
  for (const LegAlt* alt : {&upper, &lower}) {
    if (alt->kind == LegKind::kNone) continue;
    used[n++] = alt->a;
    if (alt->kind != LegKind::kSingle) used[n++] = alt->b;
  }
  for (int i = 0; i < n; ++i) {
    uint32_t times = 0;
    for (int j = 0; j < n; ++j) times += used[j] == used[i] ? 1 : 0;
    if (times > counts[used[i]]) return false;
  }
  return true;
}

ExactOhms LegClasses::Exact(size_t k) const {
  struct Exact e = ExactValue(MinParts(k) == 1 ? Single(k) : Pair(k), partUnits);
  return {e.num, e.den};
}

bool LegClasses::UseUnitExponent(int exponent) {
  std::vector<uint64_t> scaled = partUnits;
  for (uint64_t& u : scaled) {
    if (u >= kMaxUnits) return false;
    for (int e = exponent; e < unitExponent; ++e) {
      u *= 10;
      if (u >= kMaxUnits) return false;
    }
  }
  if (exponent < unitExponent) {
    partUnits = std::move(scaled);
    unitExponent = exponent;
  }
  return true;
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

LegClasses LegClasses::OneLeg(std::vector<Decimal> values, LegKind kind) {
  assert(!values.empty() && values.size() <= 2 && (kind == LegKind::kSingle) == (values.size() == 1));
  LegClasses c;
  for (Decimal& v : values) v = Normalized(v);
  std::sort(values.begin(), values.end(), [](const Decimal& x, const Decimal& y) { return x.ToDouble() < y.ToDouble(); });
  uint32_t b = values.size() == 2 && !(values[0] == values[1]) ? 1 : 0;
  c.parts.push_back(values[0]);
  if (b == 1) c.parts.push_back(values[1]);
  c.unitExponent = std::min(c.parts.front().exponent, c.parts.back().exponent);
  for (const Decimal& v : c.parts) {
    c.partOhms.push_back(v.ToDouble());
    c.counts.push_back(kAnyNumber);
    uint64_t u = static_cast<uint64_t>(v.mantissa);
    for (int e = c.unitExponent; e < v.exponent; ++e) u *= 10;
    c.partUnits.push_back(u);
  }
  double ra = c.partOhms[0];
  double rb = c.partOhms[b];
  double sum = ra + rb;
  Packed p;
  if (kind == LegKind::kSingle) {
    c.ohms.push_back(ra);
    p.bits = kHasSingle;
    c.singleClass_.push_back(0);
  } else {
    c.ohms.push_back(kind == LegKind::kSeries ? sum : ra * rb / sum);
    p.a = 0;
    p.bits = b | static_cast<uint32_t>(kind) << kKindShift;
  }
  c.packed_.push_back(p);
  return c;
}

struct LegBuilder {
  static LegsBuilt Build(std::vector<StockPart> stock, int maxLegParts);
};

LegsBuilt LegBuilder::Build(std::vector<StockPart> stock, int maxLegParts) {
  assert(maxLegParts == 1 || maxLegParts == 2);
  LegsBuilt built;
  LegClasses& c = built.classes;
  for (StockPart& p : stock) p.value = Normalized(p.value);
  std::erase_if(stock, [](const StockPart& p) { return p.count == 0; });
  std::sort(stock.begin(), stock.end(), [](const StockPart& x, const StockPart& y) {
    return std::tuple(x.value.ToDouble(), x.value.exponent, x.value.mantissa) <
           std::tuple(y.value.ToDouble(), y.value.exponent, y.value.mantissa);
  });
  // One entry per value: the numbers of a value listed twice add up.
  for (const StockPart& p : stock) {
    if (!c.parts.empty() && c.parts.back() == p.value) {
      uint32_t& n = c.counts.back();
      n = n == kAnyNumber || p.count == kAnyNumber
              ? kAnyNumber
              : static_cast<uint32_t>(std::min<uint64_t>(kAnyNumber - 1, uint64_t{n} + p.count));
      continue;
    }
    c.parts.push_back(p.value);
    c.counts.push_back(p.count);
  }
  if (c.parts.empty()) return built;
  c.limited_ = std::any_of(c.counts.begin(), c.counts.end(), [](uint32_t n) { return n < kNeverShort; });

  // Step 1: every part as an integer count of the finest decimal step.
  int finest = c.parts.front().exponent;
  for (const Decimal& v : c.parts) finest = std::min(finest, v.exponent);
  std::vector<uint64_t>& units = c.partUnits;
  std::vector<double>& partOhms = c.partOhms;
  c.unitExponent = finest;
  for (const Decimal& v : c.parts) {
    uint64_t u = static_cast<uint64_t>(v.mantissa);
    for (int e = finest; e < v.exponent && u < kMaxUnits; ++e) u *= 10;
    if (u >= kMaxUnits) {
      built.error = "the resistances span too many digits (" + MessageValue(c.parts.front()) + " to " +
                    MessageValue(c.parts.back()) + "): at most 12 from the smallest step to the largest value";
      return built;
    }
    units.push_back(u);
    partOhms.push_back(v.ToDouble());
  }

  // Step 2: every leg, with its value in double: exact for a single part,
  // one rounding for a series leg, at most three for a parallel one.  Two of
  // one value only where there are two.
  std::vector<PackedLeg> legs;
  uint32_t n = static_cast<uint32_t>(c.parts.size());
  legs.reserve(maxLegParts < 2 ? n : n + size_t{n} * (n + 1));
  for (uint32_t a = 0; a < n; ++a) {
    double ra = partOhms[a];
    legs.push_back(MakePackedLeg(ra, a, a, LegKind::kSingle));
    if (maxLegParts < 2) continue;
    for (uint32_t b = c.counts[a] >= 2 ? a : a + 1; b < n; ++b) {
      double rb = partOhms[b];
      double sum = ra + rb;
      legs.push_back(MakePackedLeg(sum, a, b, LegKind::kSeries));
      legs.push_back(MakePackedLeg(ra * rb / sum, a, b, LegKind::kParallel));
    }
  }

  // Step 3: the exact order.  Doubles that are out of exact order differ by
  // a few ulps, so sorting by double and then exactly within each run of
  // near-equal doubles (2^-40 apart or less) gives the exact order.
  std::sort(legs.begin(), legs.end(), [](const PackedLeg& x, const PackedLeg& y) {
    return std::tuple(x.ohms, x.bits >> 29, x.a, x.bits) < std::tuple(y.ohms, y.bits >> 29, y.a, y.bits);
  });
  auto exactLess = [&units, &partOhms](const PackedLeg& x, const PackedLeg& y) {
    int order = CompareExact(ExactValue(x.Alt(), units), ExactValue(y.Alt(), units));
    return order != 0 ? order < 0 : PreferredAlt(x.Alt(), y.Alt(), partOhms);
  };
  for (size_t begin = 0; begin < legs.size();) {
    size_t end = begin + 1;
    while (end < legs.size() && legs[end].ohms - legs[end - 1].ohms <= legs[end].ohms * 0x1p-40) ++end;
    if (end - begin > 1) std::sort(legs.begin() + static_cast<ptrdiff_t>(begin), legs.begin() + static_cast<ptrdiff_t>(end), exactLess);
    begin = end;
  }

  // Step 4: one class per exact value; its first single and first pair in
  // the preferred order are the ones kept, and with a limited stock the
  // further pairs it may need.  The classes are counted first so that each
  // array is allocated once, at its size, beside the legs.
  auto sameAsPrevious = [&](size_t i) {
    return i > 0 && CompareExact(ExactValue(legs[i - 1].Alt(), units), ExactValue(legs[i].Alt(), units)) == 0;
  };
  auto short4 = [&c](const LegAlt& alt) { return c.counts[alt.a] < kNeverShort || c.counts[alt.b] < kNeverShort; };
  size_t classes = 0;
  for (size_t i = 0; i < legs.size(); ++i) classes += sameAsPrevious(i) ? 0 : 1;
  c.ohms.reserve(classes);
  c.packed_.reserve(classes);
  c.singleClass_.resize(n);
  bool wantMore = false;  // the class's pairs so far all use a value that may run out
  for (size_t i = 0; i < legs.size(); ++i) {
    if (!sameAsPrevious(i)) {
      c.ohms.push_back(legs[i].ohms);
      c.packed_.emplace_back();
      wantMore = false;
    }
    uint32_t k = static_cast<uint32_t>(c.ohms.size() - 1);
    LegClasses::Packed& slot = c.packed_.back();
    LegAlt alt = legs[i].Alt();
    if (alt.kind == LegKind::kSingle) {
      slot.bits |= LegClasses::kHasSingle;
      c.singleClass_[alt.a] = k;
    } else if (((slot.bits & ~LegClasses::kHasSingle) >> LegClasses::kKindShift) == 0) {
      slot.a = alt.a;
      slot.bits |= alt.b | static_cast<uint32_t>(alt.kind) << LegClasses::kKindShift;
      wantMore = c.limited_ && short4(alt);
    } else if (wantMore) {
      if (c.moreClass_.empty() || c.moreClass_.back() != k) {
        c.moreClass_.push_back(k);
        c.moreBegin_.push_back(static_cast<uint32_t>(c.more_.size()));
      }
      c.more_.push_back(alt);
      wantMore = short4(alt);
    }
  }
  if (!c.moreClass_.empty()) c.moreBegin_.push_back(static_cast<uint32_t>(c.more_.size()));
  return built;
}

LegsBuilt BuildStockLegClasses(std::vector<StockPart> stock, int maxLegParts) {
  return LegBuilder::Build(std::move(stock), maxLegParts);
}

LegsBuilt BuildLegClasses(const std::vector<Decimal>& values, int maxLegParts) {
  std::vector<StockPart> stock;
  stock.reserve(values.size());
  for (const Decimal& v : values) stock.push_back({v, kAnyNumber});
  return BuildStockLegClasses(std::move(stock), maxLegParts);
}
