// The run's merged candidate set, built the way the run builds it.
#pragma once

#include "calc/candidates.h"

namespace testing_support {

inline void BuildMergedBaseSet() {
  baseSet = NewSet();
  BuildBaseline();
  parallelSet = NewSet();
  seriesSet = NewSet();
  CombinePairs(*baseSet, kParallelMode, *parallelSet);
  CombinePairs(*baseSet, kSeriesMode, *seriesSet);
  AppendSet(*baseSet, *seriesSet);
  AppendSet(*baseSet, *parallelSet);
  ReleaseSet(parallelSet);
  ReleaseSet(seriesSet);
}

}  // namespace testing_support
