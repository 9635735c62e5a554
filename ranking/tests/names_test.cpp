/*
 * Runs tables of leg names through ParseName and checks the Leg it fills, its ohms and part count,
 * or the NameError it returns. In a name "-" joins two legs in series and "||" in parallel, and
 * each join has its own parentheses. Further tables check the spelling LegNotation gives a name,
 * and that PartLeg, SeriesLeg and ParallelLeg build the same leg as parsing does.
 */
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
    // Equal within a few last bits, since a parallel leg may round differently from the quotient
    // in the table: 100 || 10 is 1000 / 110, about 9.09.
    EXPECT_DOUBLE_EQ(leg.ohms, c.ohms) << c.name;
    EXPECT_EQ(leg.parts, c.parts) << c.name;
  }
}

// The lists write legs as resdiv-find does, whatever the report's notation.
TEST(RankNames, ListedInTheSharedNotation) {
  struct Case {
    const char* name;
    const char* listed;
  };
  // The outermost parentheses go and inner ones stay, "-" becomes "+", and the multiplier letter
  // stands where the decimal point would: 4700 is 4k7.
  const Case cases[] = {
      {"4700", "4k7"},
      {"10", "10R"},
      {"910000", "910k"},
      {"1000000", "1M"},
      {"1200000000", "1G2"},
      {"(43-220)", "43R+220R"},
      {"(300000||91000)", "300k||91k"},
      {"(910000-910000)", "910k+910k"},
      {"((10-10)||47)", "(10R+10R)||47R"},
      {"((100||100)-(1000-2200))", "(100R||100R)+(1k+2k2)"},
      {"(((1-1)-1)-1)", "((1R+1R)+1R)+1R"},
  };
  for (const Case& c : cases) {
    Leg leg;
    ASSERT_EQ(ParseName(c.name, leg), NameError::kNone) << c.name;
    EXPECT_EQ(LegNotation(c.name), c.listed) << c.name;
  }
}

// A program that builds its legs itself gets the bits of the parsed name.
TEST(RankNames, BuiltLegsAreTheParsedOnes) {
  struct Case {
    const char* name;
    Leg built;
  };
  const Leg r10 = PartLeg(10);
  const Leg r20 = PartLeg(20);
  // Each leg is nested just as its name is, because the order of the operations decides how the
  // ohms round.
  const Case cases[] = {
      {"4700", PartLeg(4700)},
      {"(100-10)", SeriesLeg(PartLeg(100), r10)},
      {"(100||10)", ParallelLeg(PartLeg(100), r10)},
      {"((10-10)||20)", ParallelLeg(SeriesLeg(r10, r10), r20)},
      {"(20||(10||(10-20)))", ParallelLeg(r20, ParallelLeg(r10, SeriesLeg(r10, r20)))},
  };
  for (const Case& c : cases) {
    Leg parsed;
    ASSERT_EQ(ParseName(c.name, parsed), NameError::kNone) << c.name;
    // Compared exactly, not within a tolerance: one differing bit fails.
    EXPECT_EQ(parsed.ohms, c.built.ohms) << c.name;
    EXPECT_EQ(parsed.parts, c.built.parts) << c.name;
  }
}

TEST(RankNames, BadNames) {
  struct Case {
    const char* name;
    NameError error;
  };
  // The error tells what was due where parsing stopped: "(10-10-10)" has its two legs and needs
  // ")", while "(10|||10)" has its join and meets "|" where a part should start. The deep name
  // nests nine parentheses and is refused for depth although its ten parts are also too many; the
  // last one has nine parts only four deep, so the part limit alone refuses it.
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
