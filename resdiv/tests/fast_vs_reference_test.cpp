// The tool against resdiv-reference on whole runs: the same console bytes (the
// error line's location digits aside), the same report bytes, the same exit.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "report_fixtures.h"
#include "run_program.h"

namespace {

struct WholeRunCase {
  const char* name;
  const char* answers;
  long fileSizeLimit;
  // Lines that the reference's report holds, so that the case keeps testing
  // what it was chosen for.
  std::vector<std::string> shows = {};
};

const WholeRunCase kCases[] = {
    {"typical", "10 5 0.02 35 0.125 1000 100", 0},
    {"no_results", "24 5 0.001 10 0.5 2000 1", 0},
    {"vin_zero", "0 5 0.02 35 0.125 1000 100", 0},
    {"no_load", "10 5 0.02 1e5120 0.125 1000 100", 0},
    {"negative_voltages", "-10 -5 0.02 35 0.125 1000 100", 0},
    {"wider_window", "12 3.3 0.05 100 0.25 5000 10", 0},
    {"empty_ri_window", "10 5 0.02 35 0.125 100 1000", 0},
    {"negative_load_traps_in_search", "10 5 0.02 -1 0.125 1000 100", 0},
    {"huge_voltages_exhaustive", "1e20 5e19 0.02 35 1e30 1e30 0", 0},
    {"power_overflow_traps", "1e21 5e20 0.02 35 1e30 1e30 0", 0},
    {"empty_input", "", 0},
    {"three_answers", "10 5 0.02", 0},
    {"vout_zero", "10 0 0.02 35 0.125 1000 100", 0},
    {"no_power_allowed", "1e-30 1e-30 1 35 0 1e30 0", 0},
    {"power_decides_both_legs", "10 5 1 35 2e-5 1e30 0", 0},
    {"lower_power_decides", "10 9 0.2 1e5 2e-5 1e30 0", 0},
    {"infinite_vin_vout_zero", "-0e9999 0 0 3.03e2 5.18e33 1.47e4 1.63", 0},
    {"infinite_vin_traps_at_parallel_upper", "-1e5120 5 1e5120 35 0.125 1000 100", 0},
    {"report_past_file_size_limit", "10 5 0.02 35 0.125 1000 100", 1 << 20},
    // The ends of the candidates, in index order ("10" first, "(910000||910000)"
    // last) and in value order ("(10||10)", 5 ohm; "(910000-910000)", 1.82 Mohm),
    // as accepted upper and lower legs.
    {"first_candidates_accepted",
     "10 5 0.02 35 10 10 0",
     0,
     {"\nUpperR10 LowerR", " LowerR10 Vo=", "\nUpperR(10||10) LowerR(10||10) Vo="}},
    {"last_candidates_accepted",
     "10 5 0.02 1e6 10 1e6 2e5",
     0,
     {"\nUpperR(910000||910000) LowerR", " LowerR(910000||910000) Vo=",
      "\nUpperR(910000-910000) LowerR(910000-910000) Vo="}},
};

// Names the case in test listings (instead of its bytes, which vary by build).
void PrintTo(const WholeRunCase& c, std::ostream* out) { *out << c.name; }

class FastVersusReference : public ::testing::TestWithParam<WholeRunCase> {};

std::string Answers(const char* words) {
  std::string text;
  for (const char* c = words; *c != '\0'; ++c) text += *c == ' ' ? '\n' : *c;
  return *words == '\0' ? text : text + "\n";
}

TEST_P(FastVersusReference, SameBytes) {
  const WholeRunCase& c = GetParam();
  harness::TempDir fastDir, referenceDir;
  harness::Run run{.command = {RESDIV_BINARY}, .input = Answers(c.answers), .stdoutMode = harness::Stdout::kFile,
                   .fileSizeLimit = c.fileSizeLimit};
  const harness::Outcome fast = harness::RunIn(fastDir.path(), run);
  run.command = {RESDIV_REFERENCE_BINARY};
  const harness::Outcome reference = harness::RunIn(referenceDir.path(), run);
  EXPECT_EQ(fast.exitCode, reference.exitCode);
  for (const std::string& line : c.shows)
    EXPECT_NE(reference.report.find(line), std::string::npos) << "the reference's report lacks " << line;
  EXPECT_TRUE(harness::MaskLocations(fast.out) == harness::MaskLocations(reference.out))
      << "console differs; sizes " << fast.out.size() << " and " << reference.out.size();
  EXPECT_EQ(fast.reportExists, reference.reportExists);
  EXPECT_TRUE(fast.report == reference.report)
      << "report differs; sizes " << fast.report.size() << " and " << reference.report.size();
}

INSTANTIATE_TEST_SUITE_P(WholeRuns, FastVersusReference, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<WholeRunCase>& param) { return std::string(param.param.name); });

}  // namespace
