/*
 * Carries one console session from the first prompt to the end of the process, with the search
 * supplied by the caller. The answers fill the parameters, the candidate set is built in two
 * stages around opening the report, and the search then reads both and writes to console and
 * report.
 */
#include "calc/run.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "arith/extended.h"
#include "calc/report.h"
#include "process/run_errors.h"
#include "report_format.h"
#include "textio/channel.h"
#include "textio/number_input.h"

namespace {

// The check also catches an error still pending from earlier unchecked writes, such as the report
// header's.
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

Parameters AskParameters() {
  Parameters p;
  AskParameter("enter input voltage[V]", p.Vin);
  AskParameter("enter output voltage[V]", p.Vout);
  AskParameter("enter accuracy[-] 1=100%", p.accuracy);
  AskParameter("enter Rload, default=35kOhms [kOhms]", p.RloadK);
  AskParameter("enter max. power disipation default=0.125W [W]", p.Pmax);
  AskParameter("enter internal MAXimum resistance [Ohms]", p.RiMax);
  AskParameter("enter internal MINimum resistance [Ohms]", p.RiMin);
  return p;
}

}  // namespace

void RunResdiv(SearchFn search) {
  StartRun();
  const Parameters parameters = AskParameters();

  const std::unique_ptr<Txset> candidates = NewSet();
  BuildBaseline(*candidates);
  // Report keeps a reference, so the set must outlive it, and result lines see the cells as
  // DerivePairs leaves them.
  Report report(*candidates);
  OpenReport(report, parameters);
  PairScratch scratch = NewPairScratch();
  WriteConsoleLine("DERIVING...");
  DerivePairs(*candidates, std::move(scratch));

  search(parameters, *candidates, {consoleOutput, report});

  // Closing comes first, so a failed final write is checked before FINISHED is printed.
  CloseReport(report);
  WriteConsoleLine("FINISHED: " + std::to_string(report.linesWritten) + " dividers in " + report_format::kFileName);
  EndRun();
}
