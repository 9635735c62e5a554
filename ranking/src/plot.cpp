/*
 * Thins a stream of points to an even sample and draws it, with the listed dividers, as one SVG
 * string. PlotSvg first collects the marks and fits both axes, since every coordinate after that
 * depends on the final ranges. It then appends elements in paint order: window, grid, points,
 * worst-case bars, diamonds, labels, key and legend, so later ones cover earlier ones. Labels are
 * placed greedily against a list of boxes already taken. The helpers before it turn numbers, text
 * and ticks into what the SVG needs.
 */
#include "plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string>
#include <vector>
#include <utility>

// The index counts every point offered, kept or not, so the choice depends on position alone. With
// capacity 4, index 4 makes five points: 0, 2 and 4 stay and the stride becomes 2. Index 5 is then
// skipped, 6 is kept, and 8 makes five again, leaving 0, 4 and 8 at stride 4.
void PlotSample::Add(const PlotPoint& point) {
  uint64_t index = seen_++;
  if (index % stride_ != 0) return;
  points_.push_back(point);
  if (points_.size() <= capacity_) return;
  // The kept points are the indices 0, s, 2s, ...; keep 0, 2s, 4s, ...
  stride_ *= 2;
  // Compacts in place: the write position never passes the read position, so no point is
  // overwritten before it is read.
  size_t kept = 0;
  for (size_t i = 0; i < points_.size(); i += 2) points_[kept++] = points_[i];
  points_.resize(kept);
}

// Must agree with the doubling in Add. For 9 points and capacity 4 it tests 9 > 4, 9 > 8 and 9 >
// 16, and returns 4. Capacity 0 is tested because the product would stay 0 and the loop would not
// end.
uint64_t PlotSample::StrideAfter(uint64_t seen, size_t capacity) {
  uint64_t stride = 1;
  while (seen > capacity * stride && capacity > 0) stride *= 2;
  return stride;
}

namespace {

// All in SVG user units. The plot area runs from x 80 to 780 and y 50 to 490; the key starts at x
// 810, right of it.
constexpr double kWidth = 1100;
constexpr double kHeight = 580;
constexpr double kLeft = 80;
constexpr double kPlotWidth = 700;
constexpr double kTop = 50;
constexpr double kBottom = 90;
constexpr double kKeyLeft = kLeft + kPlotWidth + 30;
constexpr double kKeyLine = 20;
constexpr double kMargin = 0.04;       // of each axis's span, beyond the data
constexpr double kMarker = 5;          // half the diamond's width
constexpr double kCharWidth = 7;       // of a digit at font size 12
constexpr double kLabelHeight = 12;
constexpr double kFirstRing = 9;       // label distances tried, in px
constexpr double kLastRing = 400;

std::string Num(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// XML text; control bytes, which XML cannot hold, become "?".
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      // The cast matters where char is signed: the bytes of a UTF-8 character such as Ω would be
      // negative there, fall below 0x20 and become "?".
      default: out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    }
  }
  return out;
}

// A tick step of 1, 2 or 5 times a power of ten giving about six ticks.
double NiceStep(double span) {
  // A span of 9 gives raw 1.5 and power 1, so the step is 2. A raw step of 7 is above 5 times its
  // power, so the last return gives 10. The span must be positive for the logarithm;
  // AxisRange::Fit sees to that by padding.
  double raw = span / 6;
  double power = std::pow(10, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0})
    if (m * power >= raw) return m * power;
  return 10 * power;
}

// 200 -> "200 Ω", 4700 -> "4.7 kΩ", 1e6 -> "1 MΩ".
std::string OhmsText(double ohms) {
  const char* prefix = "";
  // The largest prefix is tested first, as 1e6 would also pass the test for kilo.
  if (ohms >= 1e9) ohms /= 1e9, prefix = "G";
  else if (ohms >= 1e6) ohms /= 1e6, prefix = "M";
  else if (ohms >= 1e3) ohms /= 1e3, prefix = "k";
  char text[48];
  std::snprintf(text, sizeof text, "%g %sΩ", ohms, prefix);
  return text;
}

// The test shared by marks, axis ranges and circles: they must agree, or a rejected point would be
// drawn with a coordinate that is no number. Ri must be above 0 because its axis is logarithmic; a
// NaN fails the comparison too.
bool Drawable(double ri, double err) { return ri > 0 && std::isfinite(ri) && std::isfinite(err); }

struct AxisRange {
  // The range starts inverted, so the first Add sets both ends, and low > high afterwards means
  // that nothing was added.
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  void Add(double v) {
    low = std::min(low, v);
    high = std::max(high, v);
  }
  // The span with a margin each side; a point or nothing gets a span of its own.
  void Fit(double emptyLow, double emptyHigh, double least) {
    if (low > high) low = emptyLow, high = emptyHigh;
    // Data from 1 to 4 gets 0.12 on each side. A single value has no span, so half of least goes
    // on each side; without it the pixel mappings would divide by zero.
    double pad = std::max((high - low) * kMargin, least / 2);
    low -= pad;
    high += pad;
  }
};

struct Box {
  double x0, y0, x1, y1;
  // The comparisons are strict, so boxes that only touch do not overlap.
  bool Overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// Log-axis ticks inside [low, high] (decades): the decades, with 2 and 5 of
// each when few decades are shown, and every digit when less than one is.
std::vector<double> LogTicks(double low, double high) {
  std::vector<int> mantissas = {1};
  if (high - low < 1) mantissas = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  else if (high - low <= 3) mantissas = {1, 2, 5};
  std::vector<double> ticks;
  // Starts at the decade below low, since its 2 or 5 may still lie inside. From 2.6 to 4.1 the
  // ticks are 500, 1000, 2000, 5000 and 10000: 100 and 200 fall below the range, 20000 and 50000
  // above it.
  for (double d = std::floor(low); d <= high; d += 1)
    for (int m : mantissas) {
      double t = d + std::log10(m);
      if (t >= low && t <= high) ticks.push_back(t);
    }
  return ticks;
}

}  // namespace

std::string PlotSvg(const PlotSample& sample, const ListedRows& listed, const PlotSettings& settings) {
  // Step 1: the listed dividers to mark, grouped by spot, and the axes over
  // every point, mark and the window.
  struct Mark {
    double ri;
    double err;
    // Ranks sharing the spot, joined by commas as in "1,3"; both the label and the diamond's
    // tooltip show it.
    std::string ranks;
    double low;   // the worst-case range in %, of every rank at the spot
    double high;
  };
  std::vector<Mark> marks;
  std::vector<std::string> keyLines;
  size_t marked = std::min(listed.size(), kMaxPlotLabels);
  size_t rank = 0;
  // The callback returns false to stop the walk and true to go on. A divider that cannot be drawn
  // still uses up its rank and its key line, so the numbers in the plot match the list.
  listed.ForEach([&](const Ranked& r) {
    if (rank == marked) return false;
    ++rank;
    keyLines.push_back(std::to_string(rank) + "  " + r.upper + " / " + r.lower);
    double ri = r.figures.riOhms;
    double err = r.figures.errorPct;
    if (!Drawable(ri, err)) {
      keyLines.back() += " (not drawn)";
      return true;
    }
    // Only exactly equal coordinates share a mark; dividers that are merely close get separate
    // diamonds, and their labels are kept apart later.
    auto same = std::find_if(marks.begin(), marks.end(), [&](const Mark& m) { return m.ri == ri && m.err == err; });
    double low = r.figures.worstLowPct;
    double high = r.figures.worstHighPct;
    // Without bars, or with a range that is not finite, the range shrinks to the mark itself, so
    // the y axis below is not stretched by values that are not shown or have no place on it.
    if (!settings.worstBars || !std::isfinite(low) || !std::isfinite(high)) low = high = err;
    if (same == marks.end()) {
      marks.push_back({ri, err, std::to_string(rank), low, high});
    } else {
      same->ranks += "," + std::to_string(rank);
      same->low = std::min(same->low, low);
      same->high = std::max(same->high, high);
    }
    return true;
  });
  AxisRange x;
  AxisRange y;
  for (const PlotPoint& p : sample.points())
    if (Drawable(p.riOhms, p.errorPct)) x.Add(std::log10(p.riOhms)), y.Add(p.errorPct);
  for (const Mark& m : marks) x.Add(std::log10(m.ri)), y.Add(m.low), y.Add(m.high);
  // The window widens the y axis only when there is something to plot; an empty plot keeps the
  // default range given to Fit.
  if (settings.window && x.low <= x.high) y.Add(-settings.windowPct), y.Add(settings.windowPct);
  x.Fit(1, 4, 0.1);
  y.Fit(-1, 1, 0.01);
  double step = NiceStep(y.high - y.low);

  double plotH = kHeight - kTop - kBottom;
  // px takes ohms and pxLog takes decades, which is what LogTicks returns. Both map the low end to
  // x 80 and the high end to x 780.
  auto px = [&](double ri) { return kLeft + (std::log10(ri) - x.low) / (x.high - x.low) * kPlotWidth; };
  auto pxLog = [&](double decades) { return kLeft + (decades - x.low) / (x.high - x.low) * kPlotWidth; };
  // SVG's y grows downward, so the high end maps to y 50 and the low end to y 490.
  auto py = [&](double err) { return kTop + (y.high - err) / (y.high - y.low) * plotH; };

  std::string s;
  s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(kWidth) + "\" height=\"" + Num(kHeight) +
       "\" viewBox=\"0 0 " + Num(kWidth) + " " + Num(kHeight) + "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  s += "<title>" + Escape(settings.title) + "</title>\n";
  s += "<rect x=\"0\" y=\"0\" width=\"" + Num(kWidth) + "\" height=\"" + Num(kHeight) + "\" fill=\"white\"/>\n";
  s += "<text x=\"" + Num(kWidth / 2) + "\" y=\"22\" text-anchor=\"middle\" font-size=\"15\">" + Escape(settings.title) +
       "</text>\n";

  // Step 2: the window, axes, grid and ticks.
  if (settings.window) {
    // Clamped to the plot area, because in an empty plot the axis was not widened for the window:
    // one of 5 % would otherwise reach far beyond the default range of about ±1 %.
    double top = std::max(kTop, py(settings.windowPct));
    double bottom = std::min(kTop + plotH, py(-settings.windowPct));
    if (bottom > top) {
      s += "<rect class=\"window\" x=\"" + Num(kLeft) + "\" y=\"" + Num(top) + "\" width=\"" + Num(kPlotWidth) +
           "\" height=\"" + Num(bottom - top) + "\" fill=\"#ddeedd\"/>\n";
    }
  }
  s += "<g class=\"axes\" stroke=\"#888\" stroke-width=\"1\">\n";
  s += "<rect x=\"" + Num(kLeft) + "\" y=\"" + Num(kTop) + "\" width=\"" + Num(kPlotWidth) + "\" height=\"" +
       Num(plotH) + "\" fill=\"none\"/>\n";
  std::vector<double> xTicks = LogTicks(x.low, x.high);
  for (double t : xTicks) {
    s += "<line x1=\"" + Num(pxLog(t)) + "\" y1=\"" + Num(kTop) + "\" x2=\"" + Num(pxLog(t)) + "\" y2=\"" +
         Num(kTop + plotH + 5) + "\" stroke-dasharray=\"2,3\"/>\n";
  }
  std::vector<double> yTicks;
  // The first multiple of the step at or above the low end: -2.3 with step 1 starts at -2.
  for (double v = std::ceil(y.low / step) * step; v <= y.high; v += step) yTicks.push_back(v);
  for (double v : yTicks) {
    s += "<line x1=\"" + Num(kLeft - 5) + "\" y1=\"" + Num(py(v)) + "\" x2=\"" + Num(kLeft + kPlotWidth) + "\" y2=\"" +
         Num(py(v)) + "\" stroke-dasharray=\"2,3\"/>\n";
  }
  s += "</g>\n<g class=\"ticks\">\n";
  for (double t : xTicks) {
    s += "<text x=\"" + Num(pxLog(t)) + "\" y=\"" + Num(kTop + plotH + 20) + "\" text-anchor=\"middle\">" +
         OhmsText(std::round(std::pow(10, t))) + "</text>\n";
  }
  for (double v : yTicks) {
    char label[64];
    // Repeated adding can leave a tiny remainder where zero is meant, and ceil can give -0; both
    // are printed as 0.
    std::snprintf(label, sizeof label, "%g", std::fabs(v) < step / 1e6 ? 0.0 : v);
    s += "<text x=\"" + Num(kLeft - 8) + "\" y=\"" + Num(py(v) + 4) + "\" text-anchor=\"end\">" + label + " %</text>\n";
  }
  s += "</g>\n";
  s += "<text x=\"" + Num(kLeft + kPlotWidth / 2) + "\" y=\"" + Num(kHeight - 48) +
       "\" text-anchor=\"middle\">internal resistance Ri (Ω, log scale)</text>\n";
  s += "<text transform=\"translate(18 " + Num(kTop + plotH / 2) +
       ") rotate(-90)\" text-anchor=\"middle\">error of the loaded output (%)</text>\n";

  // Step 3: the points, then the marks on top of them.
  // A colour per part count (a colour-blind-safe set); unknown counts blue.
  auto colour = [](int parts) {
    switch (parts) {
      case 3: return "#228833";
      case 4: return "#ee7733";
      default: return "#4477aa";
    }
  };
  // Indexed directly by part count, up to two full legs; filled while the points are drawn and
  // read by the legend further down.
  bool drawnParts[kMaxLegParts * 2 + 1] = {};
  s += "<g class=\"points\" fill=\"#4477aa\" fill-opacity=\"0.5\">\n";
  for (const PlotPoint& p : sample.points()) {
    if (!Drawable(p.riOhms, p.errorPct)) continue;
    // Keeps the index inside drawnParts; a count outside the range leaves the circle without a
    // fill of its own, so it takes the group's blue.
    bool known = p.parts > 0 && p.parts <= kMaxLegParts * 2;
    if (known) drawnParts[p.parts] = true;
    s += "<circle class=\"point\" cx=\"" + Num(px(p.riOhms)) + "\" cy=\"" + Num(py(p.errorPct)) + "\" r=\"1.5\"" +
         (known ? std::string(" fill=\"") + colour(p.parts) + "\"" : std::string()) + "/>\n";
  }
  s += "</g>\n";
  // Each listed divider's worst-case range, under its mark.
  if (settings.worstBars) {
    s += "<g class=\"worst\" stroke=\"#cc3311\" stroke-width=\"1.5\" stroke-opacity=\"0.6\">\n";
    for (const Mark& m : marks) {
      double mx = px(m.ri);
      s += "<line class=\"worst\" x1=\"" + Num(mx) + "\" y1=\"" + Num(py(m.high)) + "\" x2=\"" + Num(mx) + "\" y2=\"" +
           Num(py(m.low)) + "\"/>\n";
      // A short cap, 6 units wide, closes the bar at each end.
      for (double end : {m.low, m.high}) {
        s += "<line x1=\"" + Num(mx - 3) + "\" y1=\"" + Num(py(end)) + "\" x2=\"" + Num(mx + 3) + "\" y2=\"" +
             Num(py(end)) + "\"/>\n";
      }
    }
    s += "</g>\n";
  }
  s += "<g class=\"listed\" fill=\"#cc3311\">\n";
  // Every diamond enters this list before the first label is placed, so a label also avoids the
  // marks that come after its own. Points, bars and leader lines are not in it, and a label may
  // cover them.
  std::vector<Box> taken;
  for (const Mark& m : marks) {
    double mx = px(m.ri);
    double my = py(m.err);
    taken.push_back({mx - kMarker, my - kMarker, mx + kMarker, my + kMarker});
    s += "<path class=\"listed\" d=\"M" + Num(mx) + " " + Num(my - kMarker) + " L" + Num(mx + kMarker) + " " + Num(my) +
         " L" + Num(mx) + " " + Num(my + kMarker) + " L" + Num(mx - kMarker) + " " + Num(my) + " Z\"><title>" +
         Escape(m.ranks) + "</title></path>\n";
  }
  // Step 4: each label in the first free place on rings around its mark, the
  // nearest first; one away from its mark gets a line to it.
  const Box area{kLeft, kTop, kLeft + kPlotWidth, kTop + plotH};
  for (const Mark& m : marks) {
    double mx = px(m.ri);
    double my = py(m.err);
    // An estimated width, as no font is measured: "1,3" gets 7 * 3 + 2 = 23.
    double w = kCharWidth * static_cast<double>(m.ranks.size()) + 2;
    Box placed{};
    bool found = false;
    bool away = false;
    // The radii are 9, 13.5, 20.25 and so on up to about 346: ten rings of 16 places each.
    for (double radius = kFirstRing; radius < kLastRing && !found; radius *= 1.5) {
      for (int k = 0; k < 16 && !found; ++k) {
        // Steps of 22.5 degrees from -45, the lower right, so the right side is tried first; k = 2
        // is straight right and k = 6 straight up.
        double angle = std::numbers::pi * (k - 2) / 8;
        // Shifted by half the width away from the mark, so that the label's near edge, not its
        // centre, lies on the ring. Otherwise a wide label would reach back over its own diamond.
        double cx = mx + radius * std::cos(angle) + (std::cos(angle) >= 0 ? w / 2 : -w / 2);
        double cy = my - radius * std::sin(angle);
        Box b{cx - w / 2, cy - kLabelHeight / 2, cx + w / 2, cy + kLabelHeight / 2};
        if (b.x0 < area.x0 || b.x1 > area.x1 || b.y0 < area.y0 || b.y1 > area.y1) continue;
        if (std::any_of(taken.begin(), taken.end(), [&](const Box& t) { return t.Overlaps(b); })) continue;
        placed = b;
        found = true;
        away = radius > kFirstRing;
      }
    }
    if (!found) continue;  // the key still names it
    taken.push_back(placed);
    double cx = (placed.x0 + placed.x1) / 2;
    double cy = (placed.y0 + placed.y1) / 2;
    // Only labels beyond the first ring get a leader line; it ends at the label's centre.
    if (away) {
      s += "<line x1=\"" + Num(mx) + "\" y1=\"" + Num(my) + "\" x2=\"" + Num(cx) + "\" y2=\"" + Num(cy) +
           "\" stroke=\"#cc3311\" stroke-width=\"0.5\"/>\n";
    }
    s += "<text class=\"label\" x=\"" + Num(cx) + "\" y=\"" + Num(placed.y1 - 2) + "\" text-anchor=\"middle\">" +
         m.ranks + "</text>\n";
  }
  s += "</g>\n";

  // Step 5: the key names the marked dividers; the legend says what is drawn.
  s += "<g class=\"key\" font-size=\"12\">\n";
  s += "<text x=\"" + Num(kKeyLeft) + "\" y=\"" + Num(kTop + 4) + "\" font-weight=\"bold\">rank  upper / lower</text>\n";
  // Lines are 20 apart from y 74; the twentieth, at 454, still ends above the part counts, which
  // start at 496.
  for (size_t i = 0; i < keyLines.size(); ++i) {
    s += "<text class=\"key\" x=\"" + Num(kKeyLeft) + "\" y=\"" + Num(kTop + 4 + kKeyLine * static_cast<double>(i + 1)) +
         "\">" + Escape(keyLines[i]) + "</text>\n";
  }
  s += "</g>\n";
  // The colours of the part counts drawn.
  double partsY = kHeight - kBottom + 6;
  for (int parts = 1; parts <= kMaxLegParts * 2; ++parts) {
    if (!drawnParts[parts]) continue;
    s += "<circle cx=\"" + Num(kKeyLeft + 4) + "\" cy=\"" + Num(partsY - 4) + "\" r=\"3\" fill=\"" + colour(parts) +
         "\"/>\n<text class=\"parts-key\" x=\"" + Num(kKeyLeft + 12) + "\" y=\"" + Num(partsY) + "\" font-size=\"11\">" +
         std::to_string(parts) + " parts</text>\n";
    partsY += 15;
  }
  // A caller's own text replaces the whole line. Otherwise the stride decides: 50000 points
  // offered at capacity 20000 leave 12500 at stride 4, so the line speaks of every 4th.
  std::string drawn = std::to_string(sample.points().size()) + " points: ";
  if (!settings.drawn.empty())
    drawn = settings.drawn;
  else if (sample.stride() == 1)
    drawn += "all " + settings.points + " among the " + std::to_string(sample.seen()) + " dividers read";
  else
    drawn += "the " + settings.points + " on every " + std::to_string(sample.stride()) + "th of the " +
             std::to_string(sample.seen()) + " lines read, an even sample";
  std::string markedText = std::to_string(marked) + " listed dividers marked, numbered by rank";
  if (marked < listed.size()) markedText += " (the first " + std::to_string(marked) + " of " + std::to_string(listed.size()) + ")";
  std::string windowText = settings.window ? "shaded: the accuracy window, ±" + Num(settings.windowPct) + " %"
                                           : "accuracy window not known, not shaded";
  if (settings.worstBars) windowText += "; bars: each listed divider's worst case";
  double ly = kHeight - 26;
  s += "<g class=\"legend\" font-size=\"11\">\n";
  s += "<circle cx=\"" + Num(kLeft + 4) + "\" cy=\"" + Num(ly - 4) + "\" r=\"3\" fill=\"#4477aa\"/>\n";
  s += "<text x=\"" + Num(kLeft + 12) + "\" y=\"" + Num(ly) + "\">" + Escape(drawn) + "</text>\n";
  ly += 16;
  s += "<path d=\"M" + Num(kLeft + 4) + " " + Num(ly - 9) + " L" + Num(kLeft + 9) + " " + Num(ly - 4) + " L" +
       Num(kLeft + 4) + " " + Num(ly + 1) + " L" + Num(kLeft - 1) + " " + Num(ly - 4) + " Z\" fill=\"#cc3311\"/>\n";
  s += "<text x=\"" + Num(kLeft + 12) + "\" y=\"" + Num(ly) + "\">" + Escape(markedText) + "; " + Escape(windowText) +
       "</text>\n";
  s += "</g>\n</svg>\n";
  return s;
}
