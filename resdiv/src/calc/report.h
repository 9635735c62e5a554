// The report "rcon.txt": two header lines, then one line per accepted divider,
// in the format of reportformat/report_format.h.
//
//   input voltage:10.00 output voltage:5.00
//   baseline set: R(-E12 <100,8k2>
//   UpperR1000 LowerR1000 Vo=5.000V  Voload=4.930V  Id=5.000000 Ri:500.000
// Every line ends in CR LF.  Vo, Voload and Ri are written with width 2 and
// 3 decimals, the current in mA (Id * 1000 in extended) with width 4 and 6.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <string_view>

#include "calc/candidates.h"
#include "calc/parameters.h"
#include "textio/channel.h"
#include "textio/real_format.h"

// The report being written: its channel, the set whose cells its lines name,
// and how many result lines it holds.  It stays where it is built: the
// channel is registered, by address, to be written out should the run end early.
struct Report {
  explicit Report(const Txset& set) : names(set) {}
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  TextChannel channel;
  const Txset& names;
  int64_t linesWritten = 0;  // the run's closing line reports it
};

// Creates the report and writes its header from the parameters, or ends the
// run with "can't create ouput file" and exit code 1.  The header writes are
// not checked.
void OpenReport(Report& report, const Parameters& parameters);
// Writes out and closes the report's file, then CheckIo.
void CloseReport(Report& report);
// One result line for cells u and l of the report's set, then CheckIo.
void WriteResultLine(Report& report, int32_t u, int32_t l, float Vo, float Voload, float Id, float Ri);

// The four numbers of a result line, rendered: Vo, Voload, the current in mA, Ri.
struct ResultNumbers {
  RealText text[4];
};
ResultNumbers FormatResultNumbers(float Vo, float Voload, float Id, float Ri);
// The same line from numbers rendered ahead, with the same writes.
void WriteFormattedResultLine(Report& report, int32_t u, int32_t l, const std::string_view (&numbers)[4]);

// The same line as its pieces, the line end "\r\n" last: one after another
// they are the line's bytes, assembled ahead of writing by a search's worker.
//   "UpperR" "1000" " LowerR" "1000" " Vo=" "5.000" "V  Voload=" "4.930" "V  Id=" "5.000000" " Ri:" "500.000" "\r\n"
inline constexpr size_t kResultLinePieces = 13;
using ResultLinePieces = std::array<std::string_view, kResultLinePieces>;
ResultLinePieces ResultLineOf(const Txset& names, int32_t u, int32_t l, const std::string_view (&numbers)[4]);
// Writes the assembled bytes of ResultLineOf(report.names, u, l, numbers),
// numbers of the given lengths: the same file bytes, block writes, failures
// and CheckIo as WriteFormattedResultLine, copied in one piece while no
// block write fails.
void WriteAssembledResultLine(Report& report, int32_t u, int32_t l, std::string_view line,
                              const uint8_t (&numberLengths)[4]);
