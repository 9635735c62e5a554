/*
 * Drives one divider calculation from the console prompts to the finished report. The seven
 * answers land in globals that the search tests read directly, so they must all be asked before
 * the search starts. The search itself is a parameter, called once the candidates are derived and
 * while the report is still open.
 */
#include "calc/run.h"

#include <string>

#include "calc/candidates.h"
#include "calc/report.h"
#include "calc/search.h"
#include "textio/channel.h"
#include "arith/extended.h"
#include "textio/number_input.h"
#include "process/run_errors.h"

// RloadK stays in kilohms until LoadedLower multiplies it by 1000. The accuracy is a fraction:
// with Vout 5 and 0.02, unloaded outputs above about 5.1 V are rejected.
float Vin, Vout, accuracy, RloadK, Pmax, RiMax, RiMin;

namespace {

void WriteConsoleLine(std::string_view text) {
  WriteText(consoleOutput, text);
  WriteLine(consoleOutput);
  CheckIo();
}

// One prompt and its answer: the value is stored (rounded to single) before
// the rest of the line is skipped, so an out-of-range number traps first.
void AskParameter(const char* prompt, float& parameter) {
  WriteConsoleLine(prompt);
  parameter = StoreSingle(ReadNumber(consoleInput));
  SkipLine(consoleInput);
  CheckIo();
}

void AskParameters() {
  AskParameter("enter input voltage[V]", Vin);
  AskParameter("enter output voltage[V]", Vout);
  AskParameter("enter accuracy[-] 1=100%", accuracy);
  AskParameter("enter Rload, default=35kOhms [kOhms]", RloadK);
  AskParameter("enter max. power disipation default=0.125W [W]", Pmax);
  AskParameter("enter internal MAXimum resistance [Ohms]", RiMax);
  AskParameter("enter internal MINimum resistance [Ohms]", RiMin);
}

}  // namespace

void RunResdiv(SearchFn search) {
  StartRun();
  AskParameters();

  baseSet = NewSet();
  BuildBaseline();
  OpenReport();
  parallelSet = NewSet();
  seriesSet = NewSet();
  WriteConsoleLine("DERIVING...");
  DerivePairs();

  search();

  CloseTextFile(reportFile);
  CheckIo();
  ReleaseSet(baseSet);
  WriteConsoleLine("FINISHED: " + std::to_string(dividersWritten) + " dividers in " + kReportName);
  EndRun();
}
