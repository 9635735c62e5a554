// The scatter plot: every divider considered (or an even sample of them) as a
// point, internal resistance on a log axis against the loaded output's error
// in %, the listed dividers marked and numbered by rank, a key beside the plot
// naming each numbered divider, the accuracy window shaded when known.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "listed.h"
#include "ranking.h"

inline constexpr size_t kMaxPlotPoints = 20000;
inline constexpr size_t kMaxPlotLabels = 20;

struct PlotPoint {
  double riOhms;
  double errorPct;
  int parts = 0;  // the divider's part count, 0 when not known
};

// Keeps every stride-th divider, starting with the first.  When more than
// `capacity` would be kept the stride doubles and every other kept point goes,
// so the sample stays evenly spread over the dividers offered and
// deterministic, and holds between capacity/2 and capacity points once it has
// thinned.
class PlotSample {
 public:
  explicit PlotSample(size_t capacity = kMaxPlotPoints) : capacity_(capacity) {}
  // The sample as Add leaves it after seen points: the points kept, at stride.
  PlotSample(size_t capacity, uint64_t seen, uint64_t stride, std::vector<PlotPoint> points)
      : capacity_(capacity), seen_(seen), stride_(stride), points_(std::move(points)) {}
  // The stride after seen points: the least power of two that keeps at most
  // capacity of them, since Add doubles it exactly when one more would not fit.
  static uint64_t StrideAfter(uint64_t seen, size_t capacity);
  void Add(const PlotPoint& point);
  const std::vector<PlotPoint>& points() const { return points_; }
  uint64_t seen() const { return seen_; }
  uint64_t stride() const { return stride_; }

 private:
  size_t capacity_;
  uint64_t seen_ = 0;
  uint64_t stride_ = 1;
  std::vector<PlotPoint> points_;
};

struct PlotSettings {
  std::string title;
  std::string points;          // what the points are: "dividers of at most 4 parts"
  double windowPct = 0;        // the accuracy window, +-windowPct % of the target,
  bool window = false;         // shaded when known
  // The whole legend line of the points, for a caller whose points are not
  // dividers it read; empty for "N points: all <points> among the M dividers
  // read" or the sample's stride.
  std::string drawn;
  // Each listed divider's worst-case range (worstLowPct..worstHighPct of its
  // figures) drawn as a bar through its mark.
  bool worstBars = false;
};

// A self-contained SVG document, 1100 x 580.  Sample points are
// <circle class="point">, coloured by their part count where it is known,
// with a <text class="parts-key"> line per count drawn; the window is a
// <rect class="window"> between its limits only; the first kMaxPlotLabels
// listed dividers, each with a <line class="worst"> over its worst-case range
// when asked,
// <path class="listed"> with a <text class="label"> of their rank that
// overlaps no other label, and a <text class="key"> line each.  The axes span
// the points, the listed dividers and the window, with a small margin.
std::string PlotSvg(const PlotSample& sample, const ListedRows& listed, const PlotSettings& settings);
