#include "calc/report.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "calc/candidates.h"
#include "calc/parameters.h"
#include "process/run_errors.h"
#include "temp_dir.h"

namespace {

// Only the voltages reach the report's header.
Parameters WithVoltages(float Vin, float Vout) { return {Vin, Vout, 0.02f, 35, 0.125f, 1000, 100}; }

// Each case writes rcon.txt in a directory of its own.
class ReportFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    BuildBaseline(*names_);
    ResetRunState();
  }
  void TearDown() override {
    ResetRunState();
    ASSERT_EQ(chdir("/"), 0);
  }
  std::string Written() {
    CloseTextFile(report_.channel);
    return harness::ReadFile(dir_ / "rcon.txt");
  }
  harness::TempDir dir_;
  const std::unique_ptr<Txset> names_ = NewSet();
  Report report_{*names_};
};

constexpr int32_t kCell1000 = 2;  // "10", "100", "1000", ...

TEST_F(ReportFile, HeaderAndTheWorkedResultLine) {
  OpenReport(report_, WithVoltages(10, 5));
  EXPECT_EQ(runState.ioResult, 0);
  WriteResultLine(report_, kCell1000, kCell1000, 5.0f, 4.9295774f, 0.0049999999f, 500.0f);
  EXPECT_EQ(Written(),
            "input voltage:10.00 output voltage:5.00\r\n"
            "baseline set: R(-E12 <100,8k2>\r\n"
            "UpperR1000 LowerR1000 Vo=5.000V  Voload=4.930V  Id=5.000000 Ri:500.000\r\n");
}

TEST_F(ReportFile, HugeVoltagesTakeTheExponentForm) {
  OpenReport(report_, WithVoltages(3e38f, -1.5f));
  EXPECT_EQ(Written(), "input voltage: 3.0E+0038 output voltage:-1.50\r\nbaseline set: R(-E12 <100,8k2>\r\n");
}

TEST_F(ReportFile, LineFromNumbersRenderedAhead) {
  OpenReport(report_, WithVoltages(10, 5));
  const ResultNumbers rendered = FormatResultNumbers(5.0f, 4.9295774f, 0.0049999999f, 500.0f);
  const std::string_view numbers[4] = {rendered.text[0].view(), rendered.text[1].view(),
                                       rendered.text[2].view(), rendered.text[3].view()};
  WriteFormattedResultLine(report_, kCell1000, 0, numbers);
  EXPECT_NE(Written().find("UpperR1000 LowerR10 Vo=5.000V  Voload=4.930V  Id=5.000000 Ri:500.000\r\n"),
            std::string::npos);
}

// The current in mA is Id * 1000 in extended, not rounded to single first:
// stored, 987.654328 mA would read 987.654358.
TEST(ResultNumbers, CurrentInMilliampsKeepsTheExtendedProduct) {
  EXPECT_EQ(FormatResultNumbers(5.0f, 5.0f, 0.98765432f, 500.0f).text[2].view(), "987.654328");
}

TEST_F(ReportFile, UncreatableReportStopsTheRun) {
  harness::fs::create_directory("rcon.txt");
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        consoleOutput = ConsoleChannel(STDOUT_FILENO);
        OpenReport(report_, WithVoltages(10, 5));
      },
      ::testing::ExitedWithCode(kExitStop), "^can't create ouput file\r\n$");
}

}  // namespace
