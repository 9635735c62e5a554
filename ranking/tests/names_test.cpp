#include "names.h"

#include <gtest/gtest.h>


namespace {

TEST(RankNames, GoodNamesOfEveryShape) {
  struct Case {
    const char* name;
    double ohms;
    int parts;
  };
  const Case cases[] = {
      {"4700", 4700, 1},
      {"10", 10, 1},
      {"910000", 910000, 1},
      {"(100-10)", 110, 2},
      {"(910000-910000)", 1820000, 2},
      {"(10||10)", 5, 2},
      {"(100||10)", 1000.0 / 110.0, 2},
      {"(100000||100000)", 50000, 2},
      // Deeper legs than resdiv writes: the grammar is recursive.
      {"((10-10)||20)", 10, 3},
      {"((100||100)-(100||100))", 100, 4},
      {"(((((((1-1)-1)-1)-1)-1)-1)-1)", 8, 8},  // 8 parts: the most a leg may have
  };
  for (const Case& c : cases) {
    Leg leg;
    NameError e = ParseName(c.name, leg);
    ASSERT_EQ(e, NameError::kNone) << c.name << ": " << NameErrorText(e);
    EXPECT_DOUBLE_EQ(leg.ohms, c.ohms) << c.name;
    EXPECT_EQ(leg.parts, c.parts) << c.name;
    // The postfix program gives the same leg again from the nominal parts.
    EXPECT_EQ(EvaluateLeg(leg, leg.part), leg.ohms) << c.name;
  }
}

TEST(RankNames, BadNames) {
  struct Case {
    const char* name;
    NameError error;
  };
  const Case cases[] = {
      {"", NameError::kEmpty},
      {"x", NameError::kExpectedPart},
      {"(-10)", NameError::kExpectedPart},
      {"()", NameError::kExpectedPart},
      {"(10|10)", NameError::kExpectedJoin},
      {"(10+10)", NameError::kExpectedJoin},
      {"(10)", NameError::kExpectedJoin},
      {"(10-10", NameError::kExpectedClose},
      {"(10-10-10)", NameError::kExpectedClose},
      {"(10|||10)", NameError::kExpectedPart},
      {"10)", NameError::kTrailing},
      {"10x", NameError::kTrailing},
      {"-10", NameError::kExpectedPart},
      {"0", NameError::kZero},
      {"(000-10)", NameError::kZero},
      {"1234567890123", NameError::kTooManyDigits},
      {"(((((((((1-1)-1)-1)-1)-1)-1)-1)-1)-1)", NameError::kTooDeep},
      {"(((1-1)-(1-1))-((1-1)-(1-(1-1))))", NameError::kTooManyParts},
  };
  for (const Case& c : cases) {
    Leg leg;
    EXPECT_EQ(ParseName(c.name, leg), c.error) << "\"" << c.name << "\" gave " << NameErrorText(ParseName(c.name, leg));
  }
}

}  // namespace
