/*
 * Creates the text report, writes its two header lines and one line per result, and closes it.
 * Rendering the numbers is kept apart from writing them, so a line can come from raw floats, from
 * rendered numbers or from a fully assembled text. All three ways end in the same layout and add
 * one to linesWritten after CheckIo. OpenReport has to run first, since the others write to the
 * channel it creates.
 */
#include "calc/report.h"

#include "arith/extended.h"
#include "process/run_errors.h"
#include "textio/real_format.h"

namespace {
constexpr char kCreateFailedMessage[] = "can't create ouput file";
constexpr char kHeaderLine2[] = "baseline set: R(-E12 <100,8k2>";
// Id is scaled in Extended before it is rendered, so 0.0125 A is printed as 12.5.
const Extended kMilliampsPerAmp(1000);
}  // namespace

void OpenReport(Report& report, const Parameters& parameters) {
  TextChannel& reportFile = report.channel;
  CreateTextFile(reportFile, kReportName);
  if (TakeIoResult() != 0) {
    WriteText(consoleOutput, kCreateFailedMessage);
    WriteLine(consoleOutput);
    StopRun(kExitStop);
  }
  // Unchecked: an error here is caught by the check after "DERIVING...".
  WriteText(reportFile, "input voltage:");
  WriteReal(reportFile, Extended(parameters.Vin), 3, 2);
  WriteText(reportFile, " output voltage:");
  WriteReal(reportFile, Extended(parameters.Vout), 3, 2);
  WriteLine(reportFile);
  WriteText(reportFile, kHeaderLine2);
  WriteLine(reportFile);
}

void CloseReport(Report& report) {
  CloseTextFile(report.channel);
  CheckIo();
}

ResultNumbers FormatResultNumbers(float Vo, float Voload, float Id, float Ri) {
  return {{RealToText(Extended(Vo), 2, 3), RealToText(Extended(Voload), 2, 3),
           RealToText(Extended(Id) * kMilliampsPerAmp, 4, 6), RealToText(Extended(Ri), 2, 3)}};
}

void WriteFormattedResultLine(Report& report, int32_t u, int32_t l, const std::string_view (&numbers)[4]) {
  TextChannel& reportFile = report.channel;
  WriteText(reportFile, "UpperR");
  WriteText(reportFile, report.names.cells[u].name);
  WriteText(reportFile, " LowerR");
  WriteText(reportFile, report.names.cells[l].name);
  WriteText(reportFile, " Vo=");
  WriteText(reportFile, numbers[0]);
  WriteText(reportFile, "V  Voload=");
  WriteText(reportFile, numbers[1]);
  WriteText(reportFile, "V  Id=");
  WriteText(reportFile, numbers[2]);
  WriteText(reportFile, " Ri:");
  WriteText(reportFile, numbers[3]);
  WriteLine(reportFile);
  CheckIo();
  ++report.linesWritten;
}

// The widths in use (2 to 4) never reach the 255 at which WriteReal adds
// blanks of its own, so a rendered number is written as it is.
void WriteResultLine(Report& report, int32_t u, int32_t l, float Vo, float Voload, float Id, float Ri) {
  const ResultNumbers rendered = FormatResultNumbers(Vo, Voload, Id, Ri);
  // These views refer to the text held in rendered, which must outlive the call below.
  const std::string_view numbers[4] = {rendered.text[0].view(), rendered.text[1].view(),
                                       rendered.text[2].view(), rendered.text[3].view()};
  WriteFormattedResultLine(report, u, l, numbers);
}

// The order and the literals must match WriteFormattedResultLine. Number k is piece 5 + 2 * k, and
// the views stay valid only as long as names and the numbers' text.
ResultLinePieces ResultLineOf(const Txset& names, int32_t u, int32_t l, const std::string_view (&numbers)[4]) {
  return {"UpperR",   names.cells[u].name, " LowerR", names.cells[l].name, " Vo=", numbers[0], "V  Voload=",
          numbers[1], "V  Id=",            numbers[2], " Ri:", numbers[3], "\r\n"};
}

// The line must be the complete text for this same u and l, CR LF included, because the piece
// boundaries are recomputed from the names and numberLengths.
void WriteAssembledResultLine(Report& report, int32_t u, int32_t l, std::string_view line,
                              const uint8_t (&numberLengths)[4]) {
  // The pieces' lengths first: only the numbers' lengths matter here.
  std::string_view numbers[4];
  for (size_t k = 0; k < 4; ++k) numbers[k] = line.substr(0, numberLengths[k]);
  uint16_t ends[kResultLinePieces];
  size_t end = 0;
  const ResultLinePieces pieces = ResultLineOf(report.names, u, l, numbers);
  // Each entry is the offset just past piece k: with names "100" and "220" the ends run 6, 9, 16,
  // 19, 23, so the first number starts at 23.
  for (size_t k = 0; k < kResultLinePieces; ++k) ends[k] = static_cast<uint16_t>(end += pieces[k].size());
  TextChannel& reportFile = report.channel;
  // A line end that flushes, or one that is not CR LF, takes the line's own writes.
  if (reportFile.state != ChannelState::output || reportFile.lineEndFlush || !reportFile.crlfLineEnds) {
    for (size_t k = 0; k < 4; ++k) numbers[k] = line.substr(ends[4 + 2 * k], numberLengths[k]);
    // This call checks and counts the line itself, hence the return before the increment below.
    WriteFormattedResultLine(report, u, l, numbers);
    return;
  }
  WriteTexts(reportFile, line, ends);
  CheckIo();
  ++report.linesWritten;
}
