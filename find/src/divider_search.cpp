#include "divider_search.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <exception>
#include <limits>
#include <optional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// Widening of the bisection bounds and of the early stop, relative to the
// bound: far above the few ulps of rounding, far below any tolerance.
constexpr double kWiden = 1e-9;
// The same margin on the ranking's grid of 10^-12 of the target.
constexpr double kStopMarginSteps = kWiden * 1e12;
// Upper classes handed to a thread at a time.
constexpr size_t kChunk = 512;

// The rows every thread keeps for --top 0, counted against the limit.
struct KeptCount {
  uint64_t limit = 0;  // 0: no bound
  std::atomic<uint64_t> rows{0};
  std::atomic<bool> over{false};
};

FindOrder OrderOf(const Listing& listing) { return {listing.by, listing.resolution, listing.preferredOhms}; }

class PartLists {
 public:
  PartLists(const Listing& listing, KeptCount* count = nullptr)
      : order_(OrderOf(listing)),
        lists_(kMaxDividerParts + 1, BestList(listing.top, order_)),
        count_(listing.top == 0 && listing.keptRowsLimit != 0 ? count : nullptr) {}
  BestList& operator[](int parts) { return lists_[static_cast<size_t>(parts)]; }
  const BestList& operator[](int parts) const { return lists_[static_cast<size_t>(parts)]; }
  const FindOrder& order() const { return order_; }
  // One more row kept.
  void Kept() {
    if (count_ != nullptr && count_->rows.fetch_add(1, std::memory_order_relaxed) + 1 > count_->limit)
      count_->over.store(true, std::memory_order_relaxed);
  }
  bool OverBudget() const { return count_ != nullptr && count_->over.load(std::memory_order_relaxed); }

 private:
  FindOrder order_;
  std::vector<BestList> lists_;  // indexed by the part count
  KeptCount* count_;
};

// Whether the output depends on the legs' ratio alone, so that dividers of
// one ratio are one divider at different sizes.  A load across the lower leg
// makes it depend on the size too.
// A current into the feedback pin adds Ifb * Ru: the output then depends on
// the size as well as the ratio.
bool RatioOnly(const Design& d) { return !d.loadOhms && d.ifbMin == 0 && d.ifbMax == 0; }

// The voltages of f from the ratio in lowest terms instead of the ohms: the
// same bits for every divider of that ratio.
void RatioVoltages(const Design& d, const Ratio& ratio, Figures& f) {
  Figures r = DividerFigures(d, static_cast<double>(ratio.num), static_cast<double>(ratio.den), f.parts);
  f.vo = r.vo;
  f.voLoad = r.voLoad;
  f.errorPct = r.errorPct;
  f.worstLow = r.worstLow;
  f.worstHigh = r.worstHigh;
}

void WorstPercent(const Design& d, Figures& f) {
  f.worstLowPct = (f.worstLow - d.vout) * (100 / d.vout);
  f.worstHighPct = (f.worstHigh - d.vout) * (100 / d.vout);
}

// A fixed scramble of the upper class (splitmix64's finaliser), so that the
// sampled lower legs of neighbouring upper legs do not line up.
uint64_t Spread(size_t u) {
  uint64_t z = static_cast<uint64_t>(u) + 0x9e3779b97f4a7c15;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
  z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
  return z ^ (z >> 31);
}

// One thread's share of the plot's sample: the accepted pairs on its stride.
class Sampler {
 public:
  Sampler(size_t capacity, size_t classes) : capacity_(capacity), classes_(classes) {}
  bool active() const { return capacity_ > 0; }
  // The first lower class at or after l on the stride for upper class u.
  size_t NextOnStride(size_t u, size_t l) const {
    uint64_t off = (l + Spread(u)) & (stride_ - 1);
    return l + static_cast<size_t>((stride_ - off) & (stride_ - 1));
  }
  bool OnStride(size_t u, size_t l) const { return NextOnStride(u, l) == l; }
  // An accepted pair on the stride.
  void Add(const Design& d, const LegClasses& uppers, const LegClasses& c, size_t u, size_t l, int parts) {
    Figures f = DividerFigures(d, uppers.ohms[u], c.ohms[l], parts);
    kept_.push_back({u * classes_ + l, {f.riOhms, f.errorPct, parts}});
    if (kept_.size() > capacity_) Thin(2 * stride_);
  }
  // The union of every thread's sample, thinned to the capacity, in pair order.
  static void Merge(const std::vector<Sampler>& all, Found& found) {
    if (all.empty() || !all.front().active()) return;
    Sampler merged(all.front().capacity_, all.front().classes_);
    uint64_t stride = 1;
    for (const Sampler& s : all) {
      stride = std::max(stride, s.stride_);
      merged.kept_.insert(merged.kept_.end(), s.kept_.begin(), s.kept_.end());
    }
    merged.Thin(stride);
    std::sort(merged.kept_.begin(), merged.kept_.end(), [](const Kept& a, const Kept& b) { return a.pair < b.pair; });
    for (const Kept& k : merged.kept_) found.sample.push_back(k.point);
    found.sampleStride = merged.stride_;
  }

 private:
  struct Kept {
    uint64_t pair;  // u * classes + l
    PlotPoint point;
  };
  // Raises the stride to at least `least`, then doubles it while too many are kept.
  void Thin(uint64_t least) {
    stride_ = std::max(stride_, least);
    for (;;) {
      std::erase_if(kept_, [this](const Kept& k) {
        return ((k.pair % classes_ + Spread(k.pair / classes_)) & (stride_ - 1)) != 0;
      });
      if (kept_.size() <= capacity_) return;
      stride_ *= 2;
    }
  }
  size_t capacity_;
  size_t classes_;
  uint64_t stride_ = 1;
  std::vector<Kept> kept_;
};

// Offers an accepted pair to the list of its part count; the ratio, the
// figures and the names are made only for a pair the list may take.
void Offer(const Design& d, const LegClasses& uppers, const LegClasses& c, size_t u, size_t l, const Accepted& a, PartLists& lists) {
  BestList& list = lists[a.parts];
  if (list.Excludes(ErrorKey(a.voLoad, d.vout), SizeKey(uppers.ohms[u] + c.ohms[l], lists.order()))) return;
  uint64_t pair = u * c.size() + l;
  FindRow row;
  Figures& f = row.ranked.figures;
  f = DividerFigures(d, uppers.ohms[u], c.ohms[l], a.parts);
  f.partPowerMax = a.partPowerMax;
  f.partVoltageMax = a.partVoltageMax;
  row.keys = MakeFindKeys(f, d.vout, lists.order(), pair);
  if (RatioOnly(d)) {
    // The ratio's gcd only for a pair whose keys from its ohms may enter.
    if (list.Excludes(row.keys)) return;
    row.ratio = ExactRatio(uppers.Exact(u), c.Exact(l));
    RatioVoltages(d, *row.ratio, f);
    row.keys = MakeFindKeys(f, d.vout, lists.order(), pair);
  }
  if (!list.Wants(row.keys)) return;
  WorstPercent(d, f);
  row.ranked.keys = MakeKeys(row.ranked.figures, d.vout, static_cast<int64_t>(pair));
  row.ranked.upper = uppers.Name(a.upper);
  row.ranked.lower = c.Name(a.lower);
  row.upper = a.upper;
  row.lower = a.lower;
  if (list.Offer(std::move(row))) lists.Kept();
}

// The lower classes [begin, end) of one upper class worth testing.
struct Span {
  size_t begin;
  size_t end;
};

// First index in s whose quantity lies past bound in the direction of growth
// along the index (at or past when inclusive); the predicate is monotone in
// exact arithmetic and may waver only within rounding of the bound.
size_t FirstPast(const Design& d, const LegClasses& c, Monotone q, double upper, Span s, double bound, bool rising,
                 bool inclusive) {
  auto past = [&](size_t i) {
    double v = MonotoneValue(d, q, upper, c.ohms[i]);
    if (rising) return inclusive ? v >= bound : v > bound;
    return inclusive ? v <= bound : v < bound;
  };
  size_t lo = s.begin;
  size_t hi = s.end;
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (past(mid)) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

// Narrows s to the lower classes whose quantity may lie in [min, max].
Span Narrow(const Design& d, const LegClasses& c, Monotone q, double upper, Span s, std::optional<double> min,
            std::optional<double> max) {
  bool rising = Rises(d, q);
  std::optional<double> first = rising ? min : max;   // the bound met first along the index
  std::optional<double> second = rising ? max : min;
  auto widened = [](double bound, bool up) { return bound + (up ? 1 : -1) * std::fabs(bound) * kWiden; };
  if (first) s.begin = FirstPast(d, c, q, upper, s, widened(*first, !rising), rising, true);
  if (second) s.end = FirstPast(d, c, q, upper, s, widened(*second, rising), rising, false);
  s.end = std::max(s.begin, s.end);
  return s;
}

Span Candidates(const Design& d, const LegClasses& c, double upper) {
  Span s{0, c.size()};
  double low = d.vout * (1 - d.accuracy);
  double high = d.vout * (1 + d.accuracy);
  s = Narrow(d, c, Monotone::kLoaded, upper, s, low, high);
  if (d.windowBoth) s = Narrow(d, c, Monotone::kUnloaded, upper, s, low, high);
  if (d.ri.min || d.ri.max) s = Narrow(d, c, Monotone::kRi, upper, s, d.ri.min, d.ri.max);
  if (d.current.min || d.current.max) s = Narrow(d, c, Monotone::kCurrent, upper, s, d.current.min, d.current.max);
  // Each corner moves with the output: the window on the corners narrows too.
  if (d.windowWorst) {
    s = Narrow(d, c, Monotone::kWorstLow, upper, s, low, std::nullopt);
    s = Narrow(d, c, Monotone::kWorstHigh, upper, s, std::nullopt, high);
    if (d.windowBoth && d.loadOhms) {
      s = Narrow(d, c, Monotone::kWorstLowUnloaded, upper, s, low, std::nullopt);
      s = Narrow(d, c, Monotone::kWorstHighUnloaded, upper, s, std::nullopt, high);
    }
  }
  return s;
}

// What a walk knows of every pair left in its direction: lower bounds of
// its keys.
struct WalkBounds {
  double error;      // the error key; the bucket follows it
  double size;       // the size key
  double worst;      // the worst key; see FarCorner
  double currentMa;
};

// A lower bound of the worst key that grows along a walk: the distance of the
// corner on the side the walk moves the output to.  Both corners move with the
// nominal output (each is the output of the same legs scaled by fixed factors),
// so on a walk raising the output the high corner minus the target only grows,
// and on one lowering it the target minus the low corner; the worst key, the
// farther corner's distance, is at least either.  A bound from the error alone
// (the nominal output lies between the corners) never ends a walk, since every
// worst key within the window exceeds the best ones by the tolerance spread.
double FarCorner(const Design& d, double upper, double lower, bool outputRises) {
  Corners corners = WorstCorners(d, upper, lower);
  return OnGrid(outputRises ? corners.high - d.vout : d.vout - corners.low, d.vout);
}

// The least size key of a total in [low, high]: 0 when the preferred size
// lies inside, else that of the nearer end (the key grows with the distance
// from the preferred size on either side).
double SizeBound(const FindOrder& order, double low, double high) {
  if (order.preferredOhms < low) return SizeKey(low, order);
  if (order.preferredOhms > high) return SizeKey(high, order);
  return 0;
}

// By error (and by parts), the lower classes of one upper leg whose pairs
// might still enter a list of fewest..most parts: a pair ranks after a bar
// once its error's bucket passes the bar's, so only an output within the
// largest bar bucket's errors (widened by the margin) can enter, and the
// loaded output is monotone in the lower leg.  None while a list has no bar.
std::optional<Span> BarBand(const Design& d, const LegClasses& c, double upper, const PartLists& lists, int fewest,
                            int most) {
  const FindOrder& order = lists.order();
  if (order.by != SortKey::kError && order.by != SortKey::kParts) return std::nullopt;
  double steps = 0;  // the largest error, in grid steps, of a pair in some bar's bucket
  for (int parts = fewest; parts <= most; ++parts) {
    const FindKeys* bar = lists[parts].Bar();
    if (bar == nullptr) return std::nullopt;
    steps = std::max(steps, order.resolution > 0 ? (bar->bucket + 1) * order.resolution * 1e12 : bar->bucket);
  }
  double error = (steps + kStopMarginSteps) * 1e-12 * std::fabs(d.vout);
  return Narrow(d, c, Monotone::kLoaded, upper, Span{0, c.size()}, d.vout - error, d.vout + error);
}

// Whether every list of fewest..most parts has a bar in the first bucket:
// then no pair ranks before a bar by its bucket alone, and one that lies
// farther in size than every bar cannot enter.
bool EveryBarInFirstBucket(const PartLists& lists, int fewest, int most) {
  for (int parts = fewest; parts <= most; ++parts) {
    const FindKeys* bar = lists[parts].Bar();
    if (bar == nullptr || bar->bucket != 0) return false;
  }
  return true;
}

// Whether a total lies farther from the preferred size than every bar of
// fewest..most parts, by the margin.
bool FartherThanEveryBar(const PartLists& lists, int fewest, int most, double totalOhms) {
  double size = SizeKey(totalOhms, lists.order());
  for (int parts = fewest; parts <= most; ++parts) {
    const FindKeys* bar = lists[parts].Bar();
    if (bar == nullptr || !(size - kStopMarginSteps > bar->size)) return false;
  }
  return true;
}

// Whether a larger upper leg needs a larger lower one for the same loaded
// output: the output moves one way with Ru and the other with Rl.  So in a
// divider; in feedback mode while Ifb does not pull the output down as Ru
// grows.  The bar band's ends then only rise with the upper leg.
bool BandRisesWithUpper(const Design& d) { return d.mode == Mode::kDivider || d.ifb >= 0; }

// The upper classes no pair of which can enter a list: those below `below`
// and those from `above` on.  A thread's lists prove it (their rows all reach
// the merge, each better than any pair excluded), so every thread may skip
// them; each only narrows what is left.
struct UpperEnds {
  std::atomic<size_t> below{0};
  std::atomic<size_t> above{SIZE_MAX};
  bool Excludes(size_t u) const {
    return u < below.load(std::memory_order_relaxed) || u >= above.load(std::memory_order_relaxed);
  }
  void RaiseBelow(size_t v) {
    for (size_t now = below.load(); now < v && !below.compare_exchange_weak(now, v);) {}
  }
  void LowerAbove(size_t v) {
    for (size_t now = above.load(); now > v && !above.compare_exchange_weak(now, v);) {}
  }
};

// With every bar in the first bucket, only pairs in the bar band [b, e) of
// upper class u could enter a list, by size; this closes the upper classes
// beyond u on a side where every such pair lies farther than every bar:
//   above: class b-1 gives an output short of the band with Ru, so with any
//   larger Ru too, and a pair of a larger upper leg in the band has a lower
//   leg of at least c[b], a total above Ru + c[b];
//   below: class e is past the band with Ru, so with any smaller Ru too, and
//   a pair of a smaller upper leg in the band totals below Ru + c[e-1].
// A bound on the far side of the preferred size and past every bar holds for
// every class beyond; the bars, and so the band, only tighten later on.
void CloseSides(const Design& d, const LegClasses& uppers, const LegClasses& c, size_t u, Span band,
                const PartLists& lists, UpperEnds& ends) {
  if (!BandRisesWithUpper(d) || !EveryBarInFirstBucket(lists, kMinDividerParts, d.maxParts)) return;
  double upper = uppers.ohms[u];
  double preferred = lists.order().preferredOhms;
  auto past = [&](double total) { return FartherThanEveryBar(lists, kMinDividerParts, d.maxParts, total); };
  if (band.begin == c.size() || (upper + c.ohms[band.begin] > preferred && past(upper + c.ohms[band.begin])))
    ends.LowerAbove(u);
  if (band.end == 0 || (upper + c.ohms[band.end - 1] < preferred && past(upper + c.ohms[band.end - 1])))
    ends.RaiseBelow(u + 1);
}

// Whether no list of parts fewest..most could take a pair further along a
// walk: a bound of the pair's keys is past every list's bar by the margin.
// By error and by parts, the bucket's bound past the bar's, or equal to it
// with the size's bound past the bar's: within the bar's bucket a nearer
// size still ranks first, so those pairs are all visited.
bool Hopeless(const PartLists& lists, int fewest, int most, const WalkBounds& b) {
  const FindOrder& order = lists.order();
  for (int parts = fewest; parts <= most; ++parts) {
    const FindKeys* bar = lists[parts].Bar();
    if (bar == nullptr) return false;
    switch (order.by) {
      case SortKey::kError:
      case SortKey::kParts: {
        double bucket = Bucket(std::max(0.0, b.error - kStopMarginSteps), order);
        if (bucket < bar->bucket) return false;
        if (bucket == bar->bucket && !(b.size - kStopMarginSteps > bar->size)) return false;
        break;
      }
      case SortKey::kSize:
        if (!(b.size - kStopMarginSteps > bar->size)) return false;
        break;
      case SortKey::kWorst:
        if (!(b.worst - kStopMarginSteps > bar->worst)) return false;
        break;
      case SortKey::kCurrent:
        if (!(b.currentMa > bar->current * (1 + kWiden))) return false;
        break;
    }
  }
  return true;
}

// Step 1: the candidate span, and by error the bar band: an upper leg whose
// band lies wholly past every bar by size has no pair to offer.  Step 2: the
// walks, along which the ranking's first key only grows: outwards from the
// target for the error (and its bucket), downwards from the largest lower
// leg for the current (it falls with the lower leg in both modes).  Along
// either walk the total Ru + Rl moves one way, so the size bound of what is
// left in the band is that of its nearer end.  Step 3: each walk ends where
// no list could take a pair further on.
uint64_t SearchUpper(const Design& d, const LegClasses& uppers, const LegClasses& c, size_t u, SortKey by,
                     PartLists& lists, Sampler& sampler, UpperEnds& ends) {
  int fewest = uppers.MinParts(u) + 1;
  if (fewest > d.maxParts) return 0;
  double upper = uppers.ohms[u];
  // Pairs outside the band rank after every bar: the band bounds the sizes
  // left, and the walks, which end by the bucket, never leave it early.
  std::optional<Span> band = BarBand(d, c, upper, lists, kMinDividerParts, d.maxParts);
  // A plot's sample needs every upper leg's span, so none is skipped then.
  if (band && !sampler.active()) {
    CloseSides(d, uppers, c, u, *band, lists, ends);
    if (band->begin == band->end) return 0;
    // The walks' first test, before the candidate span: the least error lies
    // beside the target, and every pair of its bucket or the bar's lies in
    // the band, whose size bound is that of its nearer end.
    size_t target = FirstPast(d, c, Monotone::kLoaded, upper, *band, d.vout, Rises(d, Monotone::kLoaded), true);
    double least = std::numeric_limits<double>::infinity();
    for (size_t l : {target - 1, target})
      if (l >= band->begin && l < band->end)
        least = std::min(least, ErrorKey(MonotoneValue(d, Monotone::kLoaded, upper, c.ohms[l]), d.vout));
    double size = SizeBound(lists.order(), upper + c.ohms[band->begin], upper + c.ohms[band->end - 1]);
    if (Hopeless(lists, fewest, d.maxParts, WalkBounds{least, size, 0, 0})) return 0;
  }
  Span s = Candidates(d, c, upper);
  if (s.begin < s.end && !UpperMayKeepRatings(d, uppers, u, c.ohms[s.begin], c.ohms[s.end - 1])) s.end = s.begin;
  if (s.begin == s.end) return 0;
  // The classes whose sizes bound what a walk has left.
  Span sized = band ? Span{std::max(s.begin, band->begin), std::min(s.end, band->end)} : s;
  uint64_t evaluated = 0;
  bool rises = Rises(d, Monotone::kLoaded);
  auto visit = [&](size_t l) {
    ++evaluated;
    std::optional<Accepted> a = Evaluate(d, uppers, u, c, l);
    if (a) Offer(d, uppers, c, u, l, *a, lists);
  };
  auto hopeless = [&](size_t l, bool upwards) {
    double lower = c.ohms[l];
    // Past the band's end in this direction nothing is left that could enter.
    size_t first = upwards ? std::max(l, sized.begin) : sized.begin;
    size_t last = upwards ? sized.end : std::min(l + 1, sized.end);
    double size = first < last ? SizeBound(lists.order(), upper + c.ohms[first], upper + c.ohms[last - 1])
                               : std::numeric_limits<double>::infinity();
    WalkBounds b{ErrorKey(MonotoneValue(d, Monotone::kLoaded, upper, lower), d.vout), size,
                 by == SortKey::kWorst ? FarCorner(d, upper, lower, upwards == rises) : 0,
                 MonotoneValue(d, Monotone::kCurrent, upper, lower) * 1000};
    return lists.OverBudget() || Hopeless(lists, fewest, d.maxParts, b);
  };
  size_t target = by == SortKey::kCurrent ? s.end : FirstPast(d, c, Monotone::kLoaded, upper, s, d.vout, rises, true);
  for (size_t l = target; l < s.end && !hopeless(l, true); ++l) visit(l);
  for (size_t l = target; l > s.begin && !hopeless(l - 1, false); --l) visit(l - 1);
  if (!sampler.active()) return evaluated;
  for (size_t l = sampler.NextOnStride(u, s.begin); l < s.end; l = sampler.NextOnStride(u, l + 1)) {
    ++evaluated;
    if (std::optional<Accepted> a = Evaluate(d, uppers, u, c, l)) sampler.Add(d, uppers, c, u, l, a->parts);
  }
  return evaluated;
}

// The kept rows of every thread's lists, merged into the final lists.
Found Merge(std::vector<PartLists>& perThread, const std::vector<Sampler>& samplers, const Listing& listing,
            uint64_t evaluated) {
  Found found;
  Sampler::Merge(samplers, found);
  found.evaluated = evaluated;
  PartLists merged(listing);
  for (PartLists& lists : perThread)
    for (int parts = kMinDividerParts; parts <= kMaxDividerParts; ++parts)
      for (FindRow& row : lists[parts].Take()) merged[parts].Offer(std::move(row));
  for (int parts = kMinDividerParts; parts <= kMaxDividerParts; ++parts) {
    for (FindRow& row : merged[parts].Take()) {
      found.rows.push_back(std::move(row.ranked));
      found.legs.push_back({row.upper, row.lower});
    }
  }
  return found;
}

// The lower leg that gives the target with upper leg Ru, loaded: Rle =
// Ru * Vout / (Vin - Vout) in a divider, Ru / ((Vout - Ifb * Ru) / Vref - 1)
// in feedback mode, and Rl = Rle * L / (L - Rle) with a load L; infinite
// where no lower leg gives the target.
double LowerForTarget(const Design& d, double upper) {
  double inf = std::numeric_limits<double>::infinity();
  double loaded = inf;
  if (d.mode == Mode::kDivider) {
    loaded = upper * d.vout / (d.source - d.vout);
  } else {
    double gain = (d.vout - d.ifb * upper) / d.source - 1;
    if (gain > 0) loaded = upper / gain;
  }
  if (!d.loadOhms) return loaded;
  return loaded < *d.loadOhms ? loaded * *d.loadOhms / (*d.loadOhms - loaded) : inf;
}

// The first upper class of a divider of at least the preferred size at the
// target: the lower leg for the target grows with the upper one, so does the
// total.  Where it does not (Ifb pulling the output down), merely a start.
size_t PreferredUpper(const Design& d, const LegClasses& c, double preferredOhms) {
  auto at = std::partition_point(c.ohms.begin(), c.ohms.end(),
                                 [&](double upper) { return upper + LowerForTarget(d, upper) < preferredOhms; });
  return std::min(static_cast<size_t>(at - c.ohms.begin()), c.size() - 1);
}

// The i-th of n classes taken outwards from `from`: from, from+1, from-1,
// from+2, ..., then the rest of the longer side.
size_t OutwardFrom(size_t from, size_t n, size_t i) {
  size_t right = n - from;
  size_t left = from;
  size_t both = 2 * std::min(left, right);
  if (i < both) return i % 2 == 0 ? from + i / 2 : from - 1 - i / 2;
  size_t rest = i - both;
  return right > left ? from + left + rest : from - 1 - right - rest;
}

}  // namespace

LowerSpan CandidateLowers(const Design& design, const LegClasses& classes, size_t u) {
  Span s = Candidates(design, classes, classes.ohms[u]);
  return {s.begin, s.end};
}

Figures ListedFigures(const Design& design, const LegClasses& uppers, const LegClasses& lowers, size_t u, size_t l,
                      int parts) {
  Figures f = DividerFigures(design, uppers.ohms[u], lowers.ohms[l], parts);
  if (RatioOnly(design)) RatioVoltages(design, ExactRatio(uppers.Exact(u), lowers.Exact(l)), f);
  WorstPercent(design, f);
  return f;
}

Found FindDividers(const Design& design, const LegClasses& uppers, const LegClasses& lowers, const Listing& listing,
                   int threads) {
  size_t workers = static_cast<size_t>(std::max(1, threads));
  KeptCount kept;
  kept.limit = listing.keptRowsLimit;
  std::vector<PartLists> perThread;
  perThread.reserve(workers);
  for (size_t w = 0; w < workers; ++w) perThread.emplace_back(listing, &kept);
  std::vector<Sampler> samplers(workers, Sampler(listing.plotPoints, lowers.size()));
  std::atomic<size_t> next{0};
  std::atomic<uint64_t> evaluated{0};
  UpperEnds ends;
  size_t from = uppers.size() == 0 ? 0 : PreferredUpper(design, uppers, listing.preferredOhms);
  // The first failure of any thread (memory, mostly), raised again here once
  // every thread has ended; the others stop taking work.
  std::mutex failedMutex;
  std::exception_ptr failed;
  auto work = [&](size_t w) {
    uint64_t mine = 0;
    try {
      for (size_t begin; !perThread[w].OverBudget() && (begin = next.fetch_add(kChunk)) < uppers.size();) {
        size_t end = std::min(uppers.size(), begin + kChunk);
        // By current, the largest upper legs first: they give the smallest
        // currents, so that the lists' bars are low from the start (E96, two
        // cores: 5.0 s in ascending order, 0.2 s in descending).  Otherwise
        // outwards from a divider of the preferred size, for the same reason.
        for (size_t i = begin; i < end; ++i) {
          size_t u = listing.by == SortKey::kCurrent ? uppers.size() - 1 - i : OutwardFrom(from, uppers.size(), i);
          if (ends.Excludes(u)) continue;
          mine += SearchUpper(design, uppers, lowers, u, listing.by, perThread[w], samplers[w], ends);
        }
      }
    } catch (...) {
      next = uppers.size();
      std::lock_guard<std::mutex> lock(failedMutex);
      if (!failed) failed = std::current_exception();
    }
    evaluated += mine;
  };
  // A thread that cannot start (a process limit, no address space for its
  // stack) leaves its share to the others: the calling thread can do it all.
  std::vector<std::thread> pool;
  for (size_t w = 1; w < workers; ++w) {
    try {
      pool.emplace_back(work, w);
    } catch (const std::system_error&) {
      break;
    }
  }
  work(0);
  for (std::thread& t : pool) t.join();
  if (failed) std::rethrow_exception(failed);
  if (kept.over) {
    Found found;
    found.overBudget = true;
    return found;
  }
  return Merge(perThread, samplers, listing, evaluated);
}

Found FindDividersPairByPair(const Design& design, const LegClasses& uppers, const LegClasses& lowers,
                              const Listing& listing) {
  std::vector<PartLists> lists(1, PartLists(listing));
  std::vector<Sampler> samplers(1, Sampler(listing.plotPoints, lowers.size()));
  uint64_t evaluated = 0;
  for (size_t u = 0; u < uppers.size(); ++u) {
    for (size_t l = 0; l < lowers.size(); ++l) {
      ++evaluated;
      std::optional<Accepted> a = Evaluate(design, uppers, u, lowers, l);
      if (!a) continue;
      Offer(design, uppers, lowers, u, l, *a, lists[0]);
      if (samplers[0].active() && samplers[0].OnStride(u, l)) samplers[0].Add(design, uppers, lowers, u, l, a->parts);
    }
  }
  return Merge(lists, samplers, listing, evaluated);
}
