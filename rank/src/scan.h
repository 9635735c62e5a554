// The result lines of a report, read by one thread and evaluated by several.
//
// The reading thread fills large buffers with whole lines and counts them, so
// every buffer knows the report line number of its first line; each evaluating
// thread takes whole buffers and keeps its own best rows and plot points.  The
// outcome is the same as a one-line-at-a-time pass: the lists are merged in
// the order of the keys, which end in the line number, the plot sample keeps
// the same rows, and of several bad lines the first one in the report is the
// one reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "figures.h"
#include "listed.h"
#include "plot.h"
#include "ranking.h"

struct ScanSettings {
  Circuit circuit;
  int maxParts = 4;
  size_t top = 20;  // 0: every row
  SortKey by = SortKey::kError;
  bool plot = false;
  int threads = 0;                      // evaluating threads; 0: one per usable CPU, at most 8
  size_t bufferBytes = size_t{1} << 20;  // > kMaxLineBytes
  size_t plotCapacity = kMaxPlotPoints;
};

struct ScanOutcome {
  // kTooMany: the full list (top 0) would pass its limits; message says which.
  enum class Failure { kNone, kBadLine, kReadError, kTooMany };
  Failure failure = Failure::kNone;
  int64_t line = 0;     // of a bad line
  std::string message;  // why the line is bad
  int readErrno = 0;
  uint64_t dividers = 0;  // result lines read
  ListedRows listed;
  PlotSample sample;
};

// Reads fd to its end, starting with the bytes already read from it (begun)
// whose first line is report line firstLine; ended says that fd is at its end.
ScanOutcome ScanResultLines(int fd, std::string_view begun, bool ended, int64_t firstLine,
                            const ScanSettings& settings);
