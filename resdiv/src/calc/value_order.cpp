#include "calc/value_order.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <vector>

namespace {

// Buckets of values with the same leading bits: the bits of a positive
// double order like its value, and the top 19 keep 7 bits of the significand,
// 128 buckets per octave.
constexpr int kBucketShift = 45;
uint64_t BucketOf(double r) { return std::bit_cast<uint64_t>(r) >> kBucketShift; }

// bucketStart[k]: the first position whose value lies in bucket
// firstBucket + k or above; one entry past the last bucket holds n.
void IndexBuckets(ValueOrder& byValue) {
  const std::vector<float>& values = byValue.values;
  byValue.firstBucket = BucketOf(static_cast<double>(values.front()));
  const size_t buckets = static_cast<size_t>(BucketOf(static_cast<double>(values.back())) - byValue.firstBucket) + 1;
  byValue.bucketStart.assign(buckets + 1, 0);
  size_t p = 0;
  for (size_t k = 0; k <= buckets; ++k) {
    while (p < values.size() && BucketOf(static_cast<double>(values[p])) < byValue.firstBucket + k) ++p;
    byValue.bucketStart[k] = static_cast<int32_t>(p);
  }
}

}  // namespace

// Bisected within r's bucket only.
int32_t PositionOf(const ValueOrder& byValue, double r) {
  assert(!byValue.values.empty());
  const int32_t n = static_cast<int32_t>(byValue.values.size());
  if (!(r > static_cast<double>(byValue.values.front()))) return 0;  // NaN too
  if (!(r <= static_cast<double>(byValue.values.back()))) return n;
  const size_t b = static_cast<size_t>(BucketOf(r) - byValue.firstBucket);
  const auto begin = byValue.values.begin();
  const auto at = std::partition_point(begin + byValue.bucketStart[b], begin + byValue.bucketStart[b + 1],
                                       [r](float value) { return static_cast<double>(value) < r; });
  return static_cast<int32_t>(at - begin);
}

// Keys (value bits << 32 | index) sorted by a stable radix sort on their
// value half: the bits of a positive float order like its value, and
// stability keeps equal values in index order.  Three 11-bit digits, least
// significant first.
ValueOrder SortByValue(const Txset& set) {
  const size_t n = static_cast<size_t>(set.count);
  std::vector<uint64_t> keys(n), scratch(n);
  for (size_t i = 0; i < n; ++i) {
    assert(set.cells[i].value > 0);
    keys[i] = uint64_t{std::bit_cast<uint32_t>(set.cells[i].value)} << 32 | i;
  }
  constexpr unsigned kDigitBits = 11;
  constexpr uint64_t kDigitMask = (1u << kDigitBits) - 1;
  for (unsigned shift = 32; shift < 64; shift += kDigitBits) {
    std::vector<uint32_t> start(kDigitMask + 2, 0);  // start[d + 1] counts digit d first
    for (const uint64_t key : keys) ++start[(key >> shift & kDigitMask) + 1];
    for (size_t d = 1; d < start.size(); ++d) start[d] += start[d - 1];
    for (const uint64_t key : keys) scratch[start[key >> shift & kDigitMask]++] = key;
    keys.swap(scratch);
  }
  ValueOrder byValue{std::vector<int32_t>(n), std::vector<float>(n), 0, {}};
  for (size_t p = 0; p < n; ++p) {
    byValue.cells[p] = static_cast<int32_t>(keys[p] & 0xFFFFFFFFu);
    byValue.values[p] = std::bit_cast<float>(static_cast<uint32_t>(keys[p] >> 32));
  }
  if (n > 0) IndexBuckets(byValue);
  return byValue;
}
