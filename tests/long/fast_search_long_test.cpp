// Full-size differential run of the fast search against the reference
// semantics: 200 drawn parameter sets, 300 upper candidates each.
#include <gtest/gtest.h>

#include "../candidate_fixture.h"
#include "../search_differential.h"

TEST(FastSearchLong, RowsMatchTheReferenceOnDrawnParameters) {
  testing_support::CompareRows(*testing_support::BuildMergedSet(), 1729, 200, 300);
}
