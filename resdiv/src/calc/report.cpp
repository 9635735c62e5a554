#include "calc/report.h"

#include "arith/extended.h"
#include "process/run_errors.h"
#include "report_format.h"
#include "textio/real_format.h"

namespace {
namespace rf = report_format;
constexpr char kCreateFailedMessage[] = "can't create ouput file";
const Extended kMilliampsPerAmp(1000);

RealText Rendered(Extended x, rf::NumberShape shape) { return RealToText(x, shape.width, shape.decimals); }
}  // namespace

void OpenReport(Report& report, const Parameters& parameters) {
  TextChannel& reportFile = report.channel;
  CreateTextFile(reportFile, rf::kFileName);
  if (TakeIoResult() != 0) {
    WriteText(consoleOutput, kCreateFailedMessage);
    WriteLine(consoleOutput);
    StopRun(kExitStop);
  }
  // Unchecked: an error here is caught by the check after "DERIVING...".
  WriteText(reportFile, rf::kVinLabel);
  WriteReal(reportFile, Extended(parameters.Vin), rf::kHeaderVoltage.width, rf::kHeaderVoltage.decimals);
  WriteText(reportFile, rf::kVoutLabel);
  WriteReal(reportFile, Extended(parameters.Vout), rf::kHeaderVoltage.width, rf::kHeaderVoltage.decimals);
  WriteLine(reportFile);
  WriteText(reportFile, rf::kBaselineLine);
  WriteLine(reportFile);
}

void CloseReport(Report& report) {
  CloseTextFile(report.channel);
  CheckIo();
}

ResultNumbers FormatResultNumbers(float Vo, float Voload, float Id, float Ri) {
  return {{Rendered(Extended(Vo), rf::kVoltage), Rendered(Extended(Voload), rf::kVoltage),
           Rendered(Extended(Id) * kMilliampsPerAmp, rf::kMilliamps), Rendered(Extended(Ri), rf::kResistance)}};
}

void WriteFormattedResultLine(Report& report, int32_t u, int32_t l, const std::string_view (&numbers)[4]) {
  TextChannel& reportFile = report.channel;
  WriteText(reportFile, rf::kUpperLabel);
  WriteText(reportFile, report.names.cells[u].name);
  WriteText(reportFile, rf::kLowerLabel);
  WriteText(reportFile, report.names.cells[l].name);
  WriteText(reportFile, rf::kVoLabel);
  WriteText(reportFile, numbers[0]);
  WriteText(reportFile, rf::kVoloadLabel);
  WriteText(reportFile, numbers[1]);
  WriteText(reportFile, rf::kIdLabel);
  WriteText(reportFile, numbers[2]);
  WriteText(reportFile, rf::kRiLabel);
  WriteText(reportFile, numbers[3]);
  WriteLine(reportFile);
  CheckIo();
  ++report.linesWritten;
}

// The widths in use (2 to 4) never reach the 255 at which WriteReal adds
// blanks of its own, so a rendered number is written as it is.
void WriteResultLine(Report& report, int32_t u, int32_t l, float Vo, float Voload, float Id, float Ri) {
  const ResultNumbers rendered = FormatResultNumbers(Vo, Voload, Id, Ri);
  const std::string_view numbers[4] = {rendered.text[0].view(), rendered.text[1].view(),
                                       rendered.text[2].view(), rendered.text[3].view()};
  WriteFormattedResultLine(report, u, l, numbers);
}

ResultLinePieces ResultLineOf(const Txset& names, int32_t u, int32_t l, const std::string_view (&numbers)[4]) {
  return {rf::kUpperLabel, names.cells[u].name, rf::kLowerLabel, names.cells[l].name, rf::kVoLabel,
          numbers[0],      rf::kVoloadLabel,   numbers[1],      rf::kIdLabel,        numbers[2],
          rf::kRiLabel,    numbers[3],         "\r\n"};
}

namespace {
// The ends of an assembled line's pieces, from its numbers' lengths.
std::array<uint16_t, kResultLinePieces> PieceEnds(const Txset& names, int32_t u, int32_t l, std::string_view line,
                                                  const uint8_t (&numberLengths)[4]) {
  std::string_view numbers[4];
  for (size_t k = 0; k < 4; ++k) numbers[k] = line.substr(0, numberLengths[k]);
  std::array<uint16_t, kResultLinePieces> ends;
  size_t end = 0;
  const ResultLinePieces pieces = ResultLineOf(names, u, l, numbers);
  for (size_t k = 0; k < kResultLinePieces; ++k) ends[k] = static_cast<uint16_t>(end += pieces[k].size());
  return ends;
}
}  // namespace

void WriteAssembledResultLine(Report& report, int32_t u, int32_t l, std::string_view line,
                              const uint8_t (&numberLengths)[4]) {
  TextChannel& reportFile = report.channel;
  // A line end that flushes, or one that is not CR LF, takes the line's own writes.
  if (reportFile.state != ChannelState::kOutput || reportFile.lineEndFlush || !reportFile.crlfLineEnds) {
    const std::array<uint16_t, kResultLinePieces> ends = PieceEnds(report.names, u, l, line, numberLengths);
    std::string_view numbers[4];
    for (size_t k = 0; k < 4; ++k) numbers[k] = line.substr(ends[4 + 2 * k], numberLengths[k]);
    WriteFormattedResultLine(report, u, l, numbers);
    return;
  }
  // The pieces' ends matter only after a failed block write.
  if (const size_t done = PutUntilFailure(reportFile, line); done < line.size())
    WriteTextsAfterFailure(reportFile, line, PieceEnds(report.names, u, l, line, numberLengths), done);
  // Inline: a call per line is measurable, and the run goes on unless a block failed.
  if (runState.ioResult != 0) CheckIo();
  ++report.linesWritten;
}
