// What the options leave in FindOptions, and the combinations refused once
// all are read.
#include "find_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> With(std::initializer_list<std::string> more) {
  std::vector<std::string> args = {"--vin", "24", "--vout", "3"};
  args.insert(args.end(), more);
  return args;
}

TEST(FindOptions, AnOpenRangeEndsAtTheDefaultsEnd) {
  struct Case {
    std::vector<std::string> args;
    double min;
    double max;
  };
  const Case cases[] = {
      {With({}), 1, 10e6},
      {With({"--range", "100k.."}), 100e3, 10e6},
      {With({"--range", "..1k"}), 1, 1e3},
      {With({"--range", "10..20"}), 10, 20},
      {With({"--range", "10M.."}), 10e6, 10e6},
  };
  for (const Case& c : cases) {
    FindOptions o;
    std::string message;
    ASSERT_TRUE(ParseFindOptions(c.args, o, message)) << message;
    EXPECT_EQ(*o.range.min, c.min) << c.args.back();
    EXPECT_EQ(*o.range.max, c.max) << c.args.back();
  }
}

TEST(FindOptions, ValuesTakeEffect) {
  FindOptions o;
  std::string message;
  ASSERT_TRUE(ParseFindOptions(With({"--top", "0", "--load", "35", "--max-parts", "2", "--acc=0.5%", "--by", "parts",
                                     "--format", "json", "--plot", "p.svg", "--tol", "0.1%"}),
                               o, message))
      << message;
  EXPECT_EQ(o.listing.top, 0u);  // every divider
  EXPECT_EQ(*o.design.loadOhms, 35);  // a bare resistance is ohms
  EXPECT_EQ(o.design.maxParts, 2);
  EXPECT_EQ(o.design.accuracy, 0.005);
  EXPECT_EQ(o.listing.by, SortKey::kParts);
  EXPECT_EQ(o.format, Format::kJson);
  EXPECT_EQ(*o.plot, "p.svg");
  EXPECT_EQ(o.design.tolerance, 0.001);
}

// A part at its lowest is (1 - tolerance)(1 - tempco * the largest distance
// from 25 C): a drift of 100 % or more would make it zero or negative.
TEST(FindOptions, RefusedCombinations) {
  struct Case {
    std::vector<std::string> args;
    const char* message;  // nullptr: accepted
  };
  const Case cases[] = {
      {{"--vref", "3", "--vout", "3"}, "'--vout' must be above '--vref'"},
      {{"--vref", "3", "--vout", "3.0001"}, nullptr},
      {{"--vin", "3", "--vout", "3"}, "'--vout' must be below '--vin'"},
      {With({"--tempco", "20000ppm", "--temp", "-40..85"}),
       "options '--tempco' and '--temp' drift a part by 130%, which would take it to zero or below"},
      {With({"--tempco", "10000ppm", "--temp", "25..125"}),  // exactly 100 %
       "options '--tempco' and '--temp' drift a part by 100%, which would take it to zero or below"},
      {With({"--tempco", "10000ppm", "--temp", "-75..25"}),  // the cold end alone
       "options '--tempco' and '--temp' drift a part by 100%, which would take it to zero or below"},
      {With({"--tempco", "9999ppm", "--temp", "25..125"}), nullptr},
      {With({"--tempco", "50ppm", "--temp", "-273.15..85"}), nullptr},
      {With({"--tempco", "50ppm", "--temp", "-273.16..85"}),
       "invalid argument '-273.16..85' for '--temp': MIN '-273.16': below absolute zero, -273.15 C"},
      {With({"--range", "20M.."}), "invalid argument '20M..' for '--range': MIN is above MAX"},
  };
  for (const Case& c : cases) {
    FindOptions o;
    std::string message;
    bool ok = ParseFindOptions(c.args, o, message);
    EXPECT_EQ(ok, c.message == nullptr) << c.args.back() << ": " << message;
    if (c.message != nullptr) {
      EXPECT_EQ(message, c.message);
    }
  }
}

}  // namespace
