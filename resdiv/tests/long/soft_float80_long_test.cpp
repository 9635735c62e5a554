// The full differential run of SoftFloat80 against the x87: 10^7 seeded
// operations per operation kind.
#include <gtest/gtest.h>

#include <cstdint>

#include "../soft_float80_differential.h"

namespace {

#if defined(__x86_64__) || defined(__i386__)
namespace diff = soft_float80_differential;
// Defined only for x86 targets, since the x87 is what the results are compared with; elsewhere
// this file registers no tests. All eight tests share the count, so raising it lengthens each of
// them.
constexpr uint64_t kCount = 10000000;

// Each test passes its own fixed number, 101 to 108, so one kind can be rerun alone through a
// gtest filter with unchanged arguments.
TEST(SoftFloat80LongTest, MatchesX87Add) { diff::CheckBinary(diff::BinaryOp::kAdd, 101, kCount); }
TEST(SoftFloat80LongTest, MatchesX87Sub) { diff::CheckBinary(diff::BinaryOp::kSub, 102, kCount); }
TEST(SoftFloat80LongTest, MatchesX87Mul) { diff::CheckBinary(diff::BinaryOp::kMul, 103, kCount); }
TEST(SoftFloat80LongTest, MatchesX87Div) { diff::CheckBinary(diff::BinaryOp::kDiv, 104, kCount); }
TEST(SoftFloat80LongTest, MatchesX87Compare) { diff::CheckComparisons(105, kCount); }
TEST(SoftFloat80LongTest, MatchesX87StoreSingle) { diff::CheckStoreSingle(106, kCount); }
TEST(SoftFloat80LongTest, MatchesX87RoundToInt64) { diff::CheckRoundToInt64(107, kCount); }
TEST(SoftFloat80LongTest, MatchesX87Conversions) { diff::CheckConversions(108, kCount); }
#endif

}  // namespace
