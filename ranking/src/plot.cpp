#include "plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

void PlotSample::Add(const PlotPoint& point) {
  uint64_t index = seen_++;
  if (index % stride_ != 0) return;
  points_.push_back(point);
  if (points_.size() <= capacity_) return;
  // The kept points are the indices 0, s, 2s, ...; keep 0, 2s, 4s, ...
  stride_ *= 2;
  size_t kept = 0;
  for (size_t i = 0; i < points_.size(); i += 2) points_[kept++] = points_[i];
  points_.resize(kept);
}

uint64_t PlotSample::StrideAfter(uint64_t seen, size_t capacity) {
  uint64_t stride = 1;
  while (seen > capacity * stride && capacity > 0) stride *= 2;
  return stride;
}

namespace {

constexpr double kWidth = 900;
constexpr double kHeight = 580;
constexpr double kLeft = 80;
constexpr double kRight = 30;
constexpr double kTop = 50;
constexpr double kBottom = 90;

std::string Num(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// A tick step of 1, 2 or 5 times a power of ten giving about six ticks.
double NiceStep(double span) {
  double raw = span / 6;
  double power = std::pow(10, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0})
    if (m * power >= raw) return m * power;
  return 10 * power;
}

// 200 -> "200 Ω", 4700 -> "4.7 kΩ", 1e6 -> "1 MΩ".
std::string OhmsText(double ohms) {
  const char* prefix = "";
  if (ohms >= 1e9) ohms /= 1e9, prefix = "G";
  else if (ohms >= 1e6) ohms /= 1e6, prefix = "M";
  else if (ohms >= 1e3) ohms /= 1e3, prefix = "k";
  char text[48];
  std::snprintf(text, sizeof text, "%g %sΩ", ohms, prefix);
  return text;
}

}  // namespace

std::string PlotSvg(const PlotSample& sample, const ListedRows& listed, const std::string& title) {
  // Step 1: the ranges of both axes over every point drawn.
  double xMin = INFINITY, xMax = -INFINITY, yMin = INFINITY, yMax = -INFINITY;
  auto extend = [&](double ri, double err) {
    if (!(ri > 0) || !std::isfinite(ri) || !std::isfinite(err)) return;
    xMin = std::min(xMin, std::log10(ri));
    xMax = std::max(xMax, std::log10(ri));
    yMin = std::min(yMin, err);
    yMax = std::max(yMax, err);
  };
  for (const PlotPoint& p : sample.points()) extend(p.riOhms, p.errorPct);
  listed.ForEach([&](const Ranked& r) {
    extend(r.figures.riOhms, r.figures.errorPct);
    return true;
  });
  if (xMin > xMax) xMin = 1, xMax = 4, yMin = -1, yMax = 1;
  xMin = std::floor(xMin);
  xMax = std::ceil(xMax);
  if (xMax <= xMin) xMax = xMin + 1;
  if (yMax - yMin < 1e-9) yMin -= 1, yMax += 1;
  double step = NiceStep(yMax - yMin);
  yMin = std::floor(yMin / step) * step;
  yMax = std::ceil(yMax / step) * step;

  double plotW = kWidth - kLeft - kRight;
  double plotH = kHeight - kTop - kBottom;
  auto px = [&](double ri) { return kLeft + (std::log10(ri) - xMin) / (xMax - xMin) * plotW; };
  auto py = [&](double err) { return kTop + (yMax - err) / (yMax - yMin) * plotH; };
  auto drawable = [](double ri, double err) { return ri > 0 && std::isfinite(ri) && std::isfinite(err); };

  std::string s;
  s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(kWidth) + "\" height=\"" + Num(kHeight) +
       "\" viewBox=\"0 0 " + Num(kWidth) + " " + Num(kHeight) + "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  s += "<title>" + Escape(title) + "</title>\n";
  s += "<rect x=\"0\" y=\"0\" width=\"" + Num(kWidth) + "\" height=\"" + Num(kHeight) + "\" fill=\"white\"/>\n";
  s += "<text x=\"" + Num(kWidth / 2) + "\" y=\"22\" text-anchor=\"middle\" font-size=\"15\">" + Escape(title) + "</text>\n";

  // Step 2: axes, grid and ticks.
  s += "<g class=\"axes\" stroke=\"#888\" stroke-width=\"1\">\n";
  s += "<rect x=\"" + Num(kLeft) + "\" y=\"" + Num(kTop) + "\" width=\"" + Num(plotW) + "\" height=\"" + Num(plotH) +
       "\" fill=\"none\"/>\n";
  for (double d = xMin; d <= xMax + 1e-9; d += 1) {
    double x = kLeft + (d - xMin) / (xMax - xMin) * plotW;
    s += "<line x1=\"" + Num(x) + "\" y1=\"" + Num(kTop) + "\" x2=\"" + Num(x) + "\" y2=\"" + Num(kTop + plotH + 5) +
         "\" stroke-dasharray=\"2,3\"/>\n";
  }
  for (double v = yMin; v <= yMax + step / 2; v += step) {
    double y = py(v);
    s += "<line x1=\"" + Num(kLeft - 5) + "\" y1=\"" + Num(y) + "\" x2=\"" + Num(kLeft + plotW) + "\" y2=\"" + Num(y) +
         "\" stroke-dasharray=\"2,3\"/>\n";
  }
  s += "</g>\n<g class=\"ticks\">\n";
  for (double d = xMin; d <= xMax + 1e-9; d += 1) {
    double x = kLeft + (d - xMin) / (xMax - xMin) * plotW;
    s += "<text x=\"" + Num(x) + "\" y=\"" + Num(kTop + plotH + 20) + "\" text-anchor=\"middle\">" + OhmsText(std::pow(10, d)) +
         "</text>\n";
    if (d + 0.5 > xMax) continue;
    // Minor ticks at 2 to 9 times the decade; over one or two decades 2 and 5
    // are labelled too, or the axis would carry only its two ends.
    for (int m = 2; m <= 9; ++m) {
      double xm = kLeft + (d + std::log10(m) - xMin) / (xMax - xMin) * plotW;
      s += "<line x1=\"" + Num(xm) + "\" y1=\"" + Num(kTop + plotH) + "\" x2=\"" + Num(xm) + "\" y2=\"" +
           Num(kTop + plotH + 4) + "\" stroke=\"#888\"/>\n";
      if (xMax - xMin <= 2 && (m == 2 || m == 5)) {
        s += "<text x=\"" + Num(xm) + "\" y=\"" + Num(kTop + plotH + 20) + "\" text-anchor=\"middle\">" +
             OhmsText(m * std::pow(10, d)) + "</text>\n";
      }
    }
  }
  for (double v = yMin; v <= yMax + step / 2; v += step) {
    char label[64];
    std::snprintf(label, sizeof label, "%g", std::fabs(v) < step / 1e6 ? 0.0 : v);
    s += "<text x=\"" + Num(kLeft - 8) + "\" y=\"" + Num(py(v) + 4) + "\" text-anchor=\"end\">" + label + " %</text>\n";
  }
  s += "</g>\n";
  s += "<text x=\"" + Num(kLeft + plotW / 2) + "\" y=\"" + Num(kHeight - 40) +
       "\" text-anchor=\"middle\">internal resistance Ri (Ω, log scale)</text>\n";
  s += "<text transform=\"translate(18 " + Num(kTop + plotH / 2) +
       ") rotate(-90)\" text-anchor=\"middle\">error of the loaded output (%)</text>\n";

  // Step 3: the points, then the listed dividers on top of them.
  s += "<g class=\"points\" fill=\"#4477aa\" fill-opacity=\"0.5\">\n";
  for (const PlotPoint& p : sample.points()) {
    if (!drawable(p.riOhms, p.errorPct)) continue;
    s += "<circle class=\"point\" cx=\"" + Num(px(p.riOhms)) + "\" cy=\"" + Num(py(p.errorPct)) + "\" r=\"1.5\"/>\n";
  }
  s += "</g>\n<g class=\"listed\" fill=\"#cc3311\">\n";
  size_t marks = std::min(listed.size(), kMaxPlotLabels);
  // Dividers of equal Ri and error share a spot: one label "1,2" for them.
  std::vector<std::pair<std::string, std::string>> labels;  // position, ranks
  size_t i = 0;
  listed.ForEach([&](const Ranked& r) {
    if (i == marks) return false;
    ++i;
    if (!drawable(r.figures.riOhms, r.figures.errorPct)) return true;
    double x = px(r.figures.riOhms);
    double y = py(r.figures.errorPct);
    s += "<path class=\"listed\" d=\"M" + Num(x) + " " + Num(y - 5) + " L" + Num(x + 5) + " " + Num(y) + " L" + Num(x) +
         " " + Num(y + 5) + " L" + Num(x - 5) + " " + Num(y) + " Z\"><title>" + std::to_string(i) + ": upper " +
         Escape(r.upper) + ", lower " + Escape(r.lower) + "</title></path>\n";
    std::string at = "x=\"" + Num(x + 7) + "\" y=\"" + Num(y - 6) + "\"";
    auto same = std::find_if(labels.begin(), labels.end(), [&](const auto& l) { return l.first == at; });
    if (same == labels.end())
      labels.emplace_back(at, std::to_string(i));
    else
      same->second += "," + std::to_string(i);
    return true;
  });
  for (const auto& [at, ranks] : labels) s += "<text class=\"label\" " + at + ">" + ranks + "</text>\n";
  s += "</g>\n";

  // Step 4: the legend says what is drawn.
  std::string drawn;
  if (sample.stride() == 1) {
    drawn = "all " + std::to_string(sample.seen()) + " dividers read";
  } else {
    drawn = "1 in " + std::to_string(sample.stride()) + " of " + std::to_string(sample.seen()) +
            " dividers read (" + std::to_string(sample.points().size()) + " points, an even sample)";
  }
  std::string marked = std::to_string(marks) + " listed dividers marked, labelled by rank";
  if (marks < listed.size()) marked += " (the first " + std::to_string(marks) + " of " + std::to_string(listed.size()) + ")";
  double ly = kHeight - 12;
  s += "<g class=\"legend\" font-size=\"11\">\n";
  s += "<circle cx=\"" + Num(kLeft + 4) + "\" cy=\"" + Num(ly - 4) + "\" r=\"3\" fill=\"#4477aa\"/>\n";
  s += "<text x=\"" + Num(kLeft + 12) + "\" y=\"" + Num(ly) + "\">" + Escape(drawn) + "</text>\n";
  s += "<path d=\"M" + Num(kLeft + 454) + " " + Num(ly - 9) + " L" + Num(kLeft + 459) + " " + Num(ly - 4) + " L" +
       Num(kLeft + 454) + " " + Num(ly + 1) + " L" + Num(kLeft + 449) + " " + Num(ly - 4) + " Z\" fill=\"#cc3311\"/>\n";
  s += "<text x=\"" + Num(kLeft + 464) + "\" y=\"" + Num(ly) + "\">" + Escape(marked) + "</text>\n";
  s += "</g>\n</svg>\n";
  return s;
}
