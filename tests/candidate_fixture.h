// The run's merged candidate set, built the way the run builds it.
#pragma once

#include "calc/candidates.h"

namespace testing_support {

inline void BuildMergedBaseSet() {
  baseSet = NewSet();
  BuildBaseline();
  parallelSet = NewSet();
  seriesSet = NewSet();
  DerivePairs();
}

}  // namespace testing_support
