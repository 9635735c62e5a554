// What the options leave in FindOptions, and the combinations refused once
// all are read.
#include "find_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Supplies the input and output voltage that the cases share. The extra arguments go last, so
// args.back() in a failure message shows the value under test; for With({}) it is just the 3 of
// '--vout'.
std::vector<std::string> With(std::initializer_list<std::string> more) {
  std::vector<std::string> args = {"--vin", "24", "--vout", "3"};
  args.insert(args.end(), more);
  return args;
}

// A missing MIN becomes 1 and a missing MAX becomes 10M. An open range that starts at 10M
// therefore holds a single value and is accepted, while '20M..' ends below its start and is
// refused in RefusedCombinations.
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
    // Fresh options for each case, so that no range carries over from the one before.
    FindOptions o;
    std::string message;
    // Parsing has to succeed before the two ends are dereferenced, as both are optional values.
    ASSERT_TRUE(ParseFindOptions(c.args, o, message)) << message;
    EXPECT_EQ(*o.range.min, c.min) << c.args.back();
    EXPECT_EQ(*o.range.max, c.max) << c.args.back();
  }
}

TEST(FindOptions, ValuesTakeEffect) {
  FindOptions o;
  std::string message;
  // '--acc' and '--tol' are shortened names, and '--acc' also carries its value after '='.
  // Percentages are stored as fractions: 0.5% becomes 0.005 and 0.1% becomes 0.001.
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

// The values of the options only resdiv-find has (the shared ones are in
// the units table run against both programs): accepted forms beside the
// near misses, a sign, a case change, a missing or doubled separator.
TEST(FindOptions, ValuesOfItsOwnOptions) {
  // The reason is the part of the message after the fixed wording that names the value and the
  // option; the loop below puts the two together.
  struct Case {
    const char* option;
    const char* value;
    const char* reason;  // nullptr: accepted
  };
  const Case cases[] = {
      {"--series", "E24", nullptr},
      {"--series", "e24", "expected E3, E6, E12, E24, E48, E96 or E192"},
      {"--series", "E 24", "expected E3, E6, E12, E24, E48, E96 or E192"},
      {"--window", "both", nullptr},
      {"--window", "Both", "expected 'loaded', 'both', 'worst' or 'both,worst'"},
      {"--window", "both,", "expected 'loaded', 'both', 'worst' or 'both,worst'"},
      {"--stock", "p.txt", nullptr},
      {"--stock", "", "expected a file name"},
      {"--ri", "..10k", nullptr},
      {"--ri", "1k..10k", nullptr},
      {"--ri", "1k.10k", "expected a range MIN..MAX"},
      {"--ri", "1k...10k", "MAX '.10k': expected digits on both sides of '.'"},
      {"--ri", "+1k..", "MIN '+1k': a resistance takes no sign"},
      {"--current", "5u..20u", nullptr},
      {"--current", "5uA..", nullptr},
      {"--current", "0..1m", "MIN '0': must be above 0"},
      {"--current", "5U..", "MIN '5U': unexpected 'U'"},
      {"--pmax", "125m", nullptr},
      {"--pmax", "125mW", nullptr},
      {"--pmax", "0", "must be above 0"},
      {"--pmax", "+1", "takes no sign"},
      {"--pmax", "125mw", "unexpected 'w'"},
      {"--tempco", "50ppm", nullptr},
      {"--tempco", "50ppm/K", nullptr},
      {"--tempco", "50", "a temperature coefficient needs its unit 'ppm'"},
      {"--tempco", "-50ppm", "must not be negative"},
      {"--temp", "-40..85", nullptr},
      {"--temp", "-40C..85C", nullptr},
      {"--temp", "-40..", "a temperature range needs both ends"},
      {"--temp", "85..-40", "MIN is above MAX"},
      {"--temp", "-40.85", "expected a range MIN..MAX, both ends"},
      {"--load-tolerance", "5%", nullptr},
      {"--load-tolerance", "5", "a percentage needs its '%' sign: '--load-tolerance 5%'"},
      {"--vref-tolerance", "1.5%", nullptr},
      {"--vref-tolerance", "-1.5%", "must not be negative"},
      {"--threads", "2", nullptr},
      {"--threads", "0", "expected a whole number from 1 to 256"},
      {"--threads", "257", "expected a whole number from 1 to 256"},
      {"--threads", "+2", "expected a whole number from 1 to 256"},
      {"--range", "10k..10M", nullptr},
      {"--range", "10k-10M", "expected a range MIN..MAX"},
  };
  for (const Case& c : cases) {
    // Options that only go with another get it.
    std::vector<std::string> args =
        std::string(c.option) == "--vref-tolerance" ? std::vector<std::string>{"--vref", "0.8", "--vout", "3.3"}
                                                    : With({});
    // The companion values are mild, so that the check on total drift cannot refuse a case meant
    // to test one option: 0..50 lies at most 25 degrees from 25 C, and 50ppm over that is 0.125 %.
    // With '-40..85' the distance is 65 degrees and the drift 0.325 %.
    if (std::string(c.option) == "--tempco") args.insert(args.end(), {"--temp", "0..50"});
    if (std::string(c.option) == "--temp") args.insert(args.end(), {"--tempco", "50ppm"});
    if (std::string(c.option) == "--load-tolerance") args.insert(args.end(), {"--load", "10k"});
    // Joined by '=', the value stays in one argument with its option even when it is empty or
    // begins with '-', as '-40..85' and '-50ppm' do. Appended last, it follows the companion it
    // depends on.
    args.push_back(std::string(c.option) + "=" + c.value);
    FindOptions o;
    std::string message;
    bool ok = ParseFindOptions(args, o, message);
    // The parser's message is printed on a mismatch, which shows why a value meant to be accepted
    // was refused.
    EXPECT_EQ(ok, c.reason == nullptr) << c.option << " " << c.value << ": " << message;
    if (c.reason != nullptr) {
      // The whole message is compared, so a change of wording in the parser has to be made here as
      // well.
      EXPECT_EQ(message, std::string("invalid argument '") + c.value + "' for '" + c.option + "': " + c.reason);
    }
  }
}

// A part at its lowest is (1 - tolerance)(1 - tempco * the largest distance
// from 25 C): a drift of 100 % or more would make it zero or negative.
TEST(FindOptions, RefusedCombinations) {
  struct Case {
    std::vector<std::string> args;
    const char* message;  // nullptr: accepted
  };
  // The drift is the coefficient times the larger distance from 25 C. 20000ppm is 2 % per degree,
  // and -40 lies 65 degrees away against 60 for 85, hence 130 %. 10000ppm over 100 degrees is
  // exactly 100 % and refused; 9999ppm gives 99.99 % and passes. The voltage rows likewise refuse
  // equality: '--vout' must lie strictly above '--vref' and strictly below '--vin'.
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
    // An accepted case has no text to compare; whether parsing succeeded is all that is checked
    // for it.
    if (c.message != nullptr) {
      EXPECT_EQ(message, c.message);
    }
  }
}

}  // namespace
