// The units of every option both programs have, run against the built
// resdiv-rank and resdiv-find, each run in a directory of its own: the same
// value is taken, or refused with the same message, by both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report_fixtures.h"
#include "run_program.h"

namespace {

using harness::Outcome;
using harness::TempDir;

constexpr char kAccepted[] = "";
// The ranker's refusal of a bare load, which names the value as given.
constexpr char kBareLoad[] = "{bare load}";
std::string BareLoad(const std::string& v) {
  return "a bare number was kilohms in resdiv-rank and would be ohms now: '--load " + v + "k' for " + v +
         " kilohms, '--load " + v + "R' for " + v + " ohms";
}

struct Program {
  const char* name;
  const char* binary;
};

// The programs built here; one may be left out of the build.
std::vector<Program> Programs() {
  std::vector<Program> programs;
#ifdef RANK_BINARY
  programs.push_back({"resdiv-rank", RANK_BINARY});
#endif
#ifdef FIND_BINARY
  programs.push_back({"resdiv-find", FIND_BINARY});
#endif
  return programs;
}

// A run of program with one more option; the rest of its command line makes
// an ordinary run: a small report for the ranker, a small search for the finder.
Outcome RunWith(const Program& p, const std::vector<std::string>& more) {
  TempDir dir;
  std::vector<std::string> argv = {p.binary};
  if (std::string(p.name) == "resdiv-rank") {
    harness::WriteFile(dir.File("rcon.txt"), std::string(harness::kHeader) + harness::ReportLine("1000", "1000") +
                                                 harness::ReportLine("(100-10)", "(100||10)") +
                                                 harness::ReportLine("4700", "(3300||1000)"));
    argv.insert(argv.end(), {"--vin", "10", "--vout", "5"});
  } else {
    // No power rating: a 35 ohm load on 10 V to 5 V needs parts of 0.7 W.
    argv.insert(argv.end(),
                {"--vin", "10", "--vout", "5", "--series", "E12", "--max-parts", "2", "--top", "2", "--pmax", "none"});
  }
  argv.insert(argv.end(), more.begin(), more.end());
  return harness::RunIn(dir.path(),
                        {.command = argv, .stdinMode = harness::Stdin::kFile, .stdoutMode = harness::Stdout::kFile});
}

struct UnitCase {
  const char* option;
  const char* value;
  const char* rank;  // kAccepted, or the reason after "invalid argument 'V' for 'O': "
  const char* find;
};

// Each accepted form beside the near misses that must be refused: a sign, a
// case change, a missing or doubled separator or unit.
const UnitCase kUnitCases[] = {
    // Resistances: RKM codes and prefixes; a bare number is ohms in both,
    // which the ranker, whose bare number was kilohms, refuses.
    {"--load", "35k", kAccepted, kAccepted},
    {"--load", "35K", kAccepted, kAccepted},
    {"--load", "4k7", kAccepted, kAccepted},
    {"--load", "1M0", kAccepted, kAccepted},
    {"--load", "220R", kAccepted, kAccepted},
    {"--load", "35", kBareLoad, kAccepted},
    {"--load", "2.2e4", kBareLoad, kAccepted},
    {"--load", "-35k", "a resistance must be above 0, not negative", "a resistance must be above 0, not negative"},
    {"--load", "+35k", "a resistance takes no sign", "a resistance takes no sign"},
    {"--load", "0", "a resistance must be above 0", "a resistance must be above 0"},
    {"--load", "35kk", "two multipliers", "two multipliers"},
    {"--load", "35m", "unexpected 'm'", "unexpected 'm'"},
    {"--load", "35 k", "unexpected ' k'", "unexpected ' k'"},
    {"--load", "3..5k", "expected digits on both sides of '.'", "expected digits on both sides of '.'"},
    {"--load", "k", "no digits", "no digits"},
    {"--load", "1e999", "too large: beyond 1e300", "too large: beyond 1e300"},
    // Percentages need their sign.
    {"--accuracy", "2%", kAccepted, kAccepted},
    {"--accuracy", "0.5%", kAccepted, kAccepted},
    {"--accuracy", "2", "a percentage needs its '%' sign: '--accuracy 2%'",
     "a percentage needs its '%' sign: '--accuracy 2%'"},
    {"--accuracy", "0.02", "a percentage needs its '%' sign: '--accuracy 0.02%'",
     "a percentage needs its '%' sign: '--accuracy 0.02%'"},
    {"--accuracy", "-1%", "must not be negative", "must not be negative"},
    {"--accuracy", "+1%", "takes no sign", "takes no sign"},
    {"--accuracy", "100%", "must be below 100%", "must be below 100%"},
    {"--accuracy", "2%%", "unexpected '%'", "unexpected '%'"},
    {"--accuracy", "%", "not a number", "not a number"},
    {"--accuracy", "2k", "a percentage needs its '%' sign", "a percentage needs its '%' sign"},
    {"--tolerance", "1%", kAccepted, kAccepted},
    {"--tolerance", "0%", kAccepted, kAccepted},
    {"--tolerance", "1", "a percentage needs its '%' sign: '--tolerance 1%'",
     "a percentage needs its '%' sign: '--tolerance 1%'"},
    {"--tolerance", "1.%", "expected digits on both sides of '.'", "expected digits on both sides of '.'"},
    // Voltages: a prefix and the unit letter, both optional, the letter's case kept.
    {"--vout", "3.3", kAccepted, kAccepted},
    {"--vout", "3.3V", kAccepted, kAccepted},
    {"--vout", "3300mV", kAccepted, kAccepted},
    {"--vout", "3.3v", "unexpected 'v'", "unexpected 'v'"},
    {"--vout", "3.3VV", "unexpected 'V'", "unexpected 'V'"},
    {"--vout", "3,3", "unexpected ',3'", "unexpected ',3'"},
    {"--vout", "3V3", "unexpected '3'", "unexpected '3'"},  // RKM is for resistances
    {"--vout", "0", "the target cannot be 0", "must be above 0"},
    {"--vout", "-3.3", kAccepted, "must be above 0"},  // the ranker takes negative dividers
    {"--vin", "1e999", "too large: beyond 1e300", "too large: beyond 1e300"},
    // Counts: digits only, 0 lists every divider.
    {"--top", "0", kAccepted, kAccepted},
    {"--top", "3", kAccepted, kAccepted},
    {"--top", "+1", "expected a whole number from 0 to 1000000000", "expected a whole number from 0 to 100000"},
    {"--top", "-1", "expected a whole number from 0 to 1000000000", "expected a whole number from 0 to 100000"},
    {"--top", "1.0", "expected a whole number from 0 to 1000000000", "expected a whole number from 0 to 100000"},
    {"--top", "1e3", "expected a whole number from 0 to 1000000000", "expected a whole number from 0 to 100000"},
    {"--top", "", "expected a whole number from 0 to 1000000000", "expected a whole number from 0 to 100000"},
    {"--max-parts", "2", kAccepted, kAccepted},
    {"--max-parts", "4", kAccepted, kAccepted},
    {"--max-parts", "1", "expected a whole number from 2 to 4", "expected a whole number from 2 to 4"},
    {"--max-parts", "5", "expected a whole number from 2 to 4", "expected a whole number from 2 to 4"},
    {"--max-parts", "+2", "expected a whole number from 2 to 4", "expected a whole number from 2 to 4"},
    // Words, exactly.
    {"--by", "worst", kAccepted, kAccepted},
    {"--by", "Worst", "expected one of 'error' 'worst' 'parts' 'current'",
     "expected one of 'error' 'worst' 'parts' 'current' 'size'"},
    {"--format", "csv", kAccepted, kAccepted},
    {"--format", "CSV", "expected one of 'table' 'csv' 'json'", "expected one of 'table' 'csv' 'json'"},
    {"--format", "csv,", "expected one of 'table' 'csv' 'json'", "expected one of 'table' 'csv' 'json'"},
    {"--plot", "p.svg", kAccepted, kAccepted},
    {"--plot", "p.SVG", "the plot's file name must end in '.svg'", "the plot's file name must end in '.svg'"},
    {"--plot", "p.svg.txt", "the plot's file name must end in '.svg'", "the plot's file name must end in '.svg'"},
    {"--plot", "psvg", "the plot's file name must end in '.svg'", "the plot's file name must end in '.svg'"},
    {"--plot", ".svg", "the plot's file name must end in '.svg'", "the plot's file name must end in '.svg'"},
};

TEST(Units, BothProgramsTakeAndRefuseTheSameForms) {
  for (const Program& p : Programs()) {
    const bool rank = std::string(p.name) == "resdiv-rank";
    for (const UnitCase& c : kUnitCases) {
      const char* expected = rank ? c.rank : c.find;
      const std::string what = std::string(p.name) + " " + c.option + " '" + c.value + "'";
      Outcome r = RunWith(p, {std::string(c.option) + "=" + c.value});
      if (expected == kAccepted) {
        EXPECT_EQ(r.exitCode, 0) << what << ": " << r.err;
        EXPECT_EQ(r.err.find("Try '"), std::string::npos) << what << ": " << r.err;
        continue;
      }
      std::string reason = expected == kBareLoad ? BareLoad(c.value) : expected;
      EXPECT_EQ(r.exitCode, 2) << what;
      EXPECT_EQ(r.out, "") << what;
      EXPECT_EQ(r.err, std::string(p.name) + ": invalid argument '" + c.value + "' for '" + c.option + "': " + reason +
                           "\nTry '" + p.name + " --help' for more information.\n")
          << what;
    }
  }
}

// Spellings of one value give the same list, and another value another.
TEST(Units, SpellingsOfOneValueGiveTheSameList) {
  struct Group {
    const char* option;
    std::vector<const char*> same;
    const char* other;
  };
  const Group groups[] = {
      {"--load", {"35k", "35K", "35000R", "35.0k", "0M035", "3.5e4R"}, "35R"},
      {"--tolerance", {"1%", "1.0%", "1e0%", "0.010e2%"}, "5%"},
      {"--vout", {"3.3", "3.3V", "3300mV", "0.0033kV"}, "3.2"},
  };
  for (const Program& p : Programs()) {
    for (const Group& g : groups) {
      Outcome first = RunWith(p, {g.option, g.same[0]});
      ASSERT_EQ(first.exitCode, 0) << p.name << " " << g.option << " " << g.same[0] << ": " << first.err;
      for (const char* spelling : g.same) {
        Outcome r = RunWith(p, {g.option, spelling});
        EXPECT_EQ(r.exitCode, 0) << p.name << " " << g.option << " " << spelling << ": " << r.err;
        EXPECT_EQ(r.out, first.out) << p.name << " " << g.option << " " << spelling;
      }
      Outcome other = RunWith(p, {g.option, g.other});
      EXPECT_EQ(other.exitCode, 0) << p.name << " " << g.option << " " << g.other << ": " << other.err;
      EXPECT_NE(other.out, first.out) << p.name << " " << g.option << " " << g.other;
    }
  }
}

}  // namespace
