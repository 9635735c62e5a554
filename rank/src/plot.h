// The scatter plot: every divider read (or an even sample of them) as a point,
// internal resistance on a log axis against the loaded output's error in %,
// the listed dividers marked and labelled with their rank.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ranking.h"

inline constexpr size_t kMaxPlotPoints = 20000;
inline constexpr size_t kMaxPlotLabels = 50;

struct PlotPoint {
  double riOhms;
  double errorPct;
};

// Keeps every stride-th divider, starting with the first.  When more than
// `capacity` would be kept the stride doubles and every other kept point goes,
// so the sample stays evenly spread over the report and deterministic, and
// holds between capacity/2 and capacity points once it has thinned.
class PlotSample {
 public:
  explicit PlotSample(size_t capacity = kMaxPlotPoints) : capacity_(capacity) {}
  void Add(const PlotPoint& point);
  // Whether the next Add keeps its point; a caller may pass any point otherwise.
  bool NextKept() const { return seen_ % stride_ == 0; }
  const std::vector<PlotPoint>& points() const { return points_; }
  uint64_t seen() const { return seen_; }
  uint64_t stride() const { return stride_; }

 private:
  size_t capacity_;
  uint64_t seen_ = 0;
  uint64_t stride_ = 1;
  std::vector<PlotPoint> points_;
};

// A self-contained SVG document.  Sample points are <circle class="point">,
// listed dividers <path class="listed"> with a <text class="label">.
std::string PlotSvg(const PlotSample& sample, const std::vector<Ranked>& listed, const std::string& title);
