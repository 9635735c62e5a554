// The run's merged candidate set, built the way the run builds it.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "calc/candidates.h"

namespace testing_support {

inline std::unique_ptr<Txset> BuildMergedSet() {
  std::unique_ptr<Txset> set = NewSet();
  BuildBaseline(*set);
  DerivePairs(*set, NewPairScratch());
  return set;
}

// A suite sharing one merged set, built once.
class MergedSetTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { merged = BuildMergedSet(); }
  static void TearDownTestSuite() { merged.reset(); }
  inline static std::unique_ptr<Txset> merged;
};

}  // namespace testing_support
