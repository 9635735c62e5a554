#include "calc/report.h"

#include "calc/candidates.h"
#include "calc/run.h"
#include "textio/extended.h"
#include "textio/run_errors.h"

TextChannel reportFile;

namespace {
constexpr char kCreateFailedMessage[] = "can't create ouput file";
constexpr char kHeaderLine2[] = "baseline set: R(-E12 <100,8k2>";
const Extended kMilliampsPerAmp(1000);
}  // namespace

void OpenReport() {
  CreateTextFile(reportFile, kReportName);
  if (TakeIoResult() != 0) {
    WriteText(consoleOutput, kCreateFailedMessage);
    WriteLine(consoleOutput);
    StopRun(kExitStop);
  }
  // Unchecked: an error here is caught by the check after "DERIVING...".
  WriteText(reportFile, "input voltage:");
  WriteReal(reportFile, Extended(Vin), 3, 2);
  WriteText(reportFile, " output voltage:");
  WriteReal(reportFile, Extended(Vout), 3, 2);
  WriteLine(reportFile);
  WriteText(reportFile, kHeaderLine2);
  WriteLine(reportFile);
}

void WriteResultLine(int32_t u, int32_t l, float Vo, float Voload, float Id, float Ri) {
  WriteText(reportFile, "UpperR");
  WriteText(reportFile, baseSet->cells[u].name);
  WriteText(reportFile, " LowerR");
  WriteText(reportFile, baseSet->cells[l].name);
  WriteText(reportFile, " Vo=");
  WriteReal(reportFile, Extended(Vo), 2, 3);
  WriteText(reportFile, "V  Voload=");
  WriteReal(reportFile, Extended(Voload), 2, 3);
  WriteText(reportFile, "V  Id=");
  WriteReal(reportFile, Extended(Id) * kMilliampsPerAmp, 4, 6);
  WriteText(reportFile, " Ri:");
  WriteReal(reportFile, Extended(Ri), 2, 3);
  WriteLine(reportFile);
  CheckIo();
}
