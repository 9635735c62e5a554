// A set's cells in value order, and the buckets that find a value's place
// in that order in a few steps: the order in which the pruned rows search
// their lower candidates.
//
//   cells named "100", "220", "(200-20)", "47" (indices 0 to 3):
//   cells {3, 0, 1, 2}, values {47, 100, 220, 220} (equal values keep index
//   order); PositionOf(order, 100) = 1, PositionOf(order, 150) = 2,
//   PositionOf(order, 10) = 0, PositionOf(order, 1e9) = 4.
#pragma once

#include <cstdint>
#include <vector>

#include "calc/candidates.h"

// A set's cells in value order (ties by index), and their values in that
// order, contiguous for searching; every value > 0.  bucketStart finds the
// positions of values with given leading bits, to start a search near a value.
struct ValueOrder {
  std::vector<int32_t> cells;
  std::vector<float> values;
  uint64_t firstBucket = 0;
  std::vector<int32_t> bucketStart;
};
// Every cell value of set must be > 0.
ValueOrder SortByValue(const Txset& set);

// The first position whose value is not below r (0 for NaN), in
// [0, values.size()]; byValue not empty.
int32_t PositionOf(const ValueOrder& byValue, double r);
