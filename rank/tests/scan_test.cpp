#include "scan.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "output.h"
#include "checkers.h"
#include "report_fixtures.h"
#include "report_reader.h"

namespace {

// Result lines only, of every shape, with repeats so that keys tie but for the line.
std::string ResultLines(int n, unsigned seed) {
  std::mt19937 random(seed);
  const char* const names[] = {"1000", "(470-530)", "(2000||2000)", "4700", "(4700||100000)", "(10-10)",
                               "2200", "(100||10)", "110", "(100-10)", "33000", "(330||390)"};
  std::string text;
  for (int i = 0; i < n; ++i) text += harness::ReportLine(names[random() % 12], names[random() % 12]);
  return text;
}

// The one-line-at-a-time pass: what any number of threads must give.
struct Expected {
  std::string csv;
  PlotSample sample;
};
Expected OneByOne(const std::string& lines, const ScanSettings& s) {
  TopList top(s.top, s.by);
  Expected e{"", PlotSample(s.plotCapacity)};
  int64_t number = 3;
  std::vector<std::pair<uint64_t, PlotPoint>> drawn;
  for (const std::string& line : harness::Lines(lines)) {
    ResultLine row;
    std::string message;
    EXPECT_TRUE(ParseResultLine(line, row, message)) << message;
    Figures f = ComputeFigures(s.circuit, row.upper, row.lower);
    bool included = row.upper.parts + row.lower.parts <= s.maxParts;
    if (included) {
      drawn.push_back({static_cast<uint64_t>(number - 3), {f.riOhms, f.errorPct}});
      top.Offer(Ranked{MakeKeys(f, s.circuit.vout, number), f, LegNotation(row.upperName), LegNotation(row.lowerName)});
    }
    ++number;
  }
  // The least power of two keeping at most capacity of the drawn ones.
  uint64_t stride = 1;
  auto keptAt = [&](uint64_t st) {
    return std::count_if(drawn.begin(), drawn.end(), [st](const auto& p) { return p.first % st == 0; });
  };
  while (static_cast<size_t>(keptAt(stride)) > s.plotCapacity) stride *= 2;
  std::vector<PlotPoint> kept;
  for (const auto& [index, point] : drawn)
    if (index % stride == 0) kept.push_back(point);
  e.sample = PlotSample(s.plotCapacity, static_cast<uint64_t>(number - 3), stride, std::move(kept));
  StringSink sink(e.csv);
  WriteList(ListedRows(top.Take()), Format::kCsv, sink);
  return e;
}

// Scans text from a file, the first `begun` bytes handed over as already read.
ScanOutcome Scan(const harness::TempDir& dir, const std::string& text, size_t begun, const ScanSettings& s) {
  std::string path = dir.File("lines.txt");
  harness::WriteFile(path, text);
  int fd = open(path.c_str(), O_RDONLY);
  EXPECT_GE(fd, 0);
  begun = std::min(begun, text.size());
  EXPECT_EQ(lseek(fd, static_cast<off_t>(begun), SEEK_SET), static_cast<off_t>(begun));
  ScanOutcome outcome = ScanResultLines(fd, std::string_view(text).substr(0, begun), false, 3, s);
  close(fd);
  return outcome;
}

const size_t kSmallestBuffer = 2 * (kMaxLineBytes + 1);

TEST(RankScan, ThreadsAndBuffersDoNotChangeTheOutcome) {
  // About 4 smallest buffers of lines, so that lines straddle buffer ends.
  const std::string lines = ResultLines(7000, 3);
  struct Case {
    size_t top;
    SortKey by;
    int maxParts;
    int threads;
    size_t buffer;
    size_t begun;
  };
  const Case cases[] = {
      {20, SortKey::kError, 4, 1, kSmallestBuffer, 0},   {20, SortKey::kError, 4, 3, kSmallestBuffer, 1000},
      {0, SortKey::kError, 4, 4, kSmallestBuffer, 77},   {0, SortKey::kWorst, 3, 2, kSmallestBuffer, 0},
      {15, SortKey::kCurrent, 4, 5, kSmallestBuffer, 0}, {300, SortKey::kParts, 2, 3, size_t{1} << 20, 0},
      {0, SortKey::kParts, 4, 3, kSmallestBuffer, 0},    {0, SortKey::kCurrent, 4, 2, kSmallestBuffer, 0},
  };
  harness::TempDir dir;
  for (const Case& c : cases) {
    ScanSettings s;
    s.circuit = Circuit{10, 5, true, 35000, 0.01};
    s.top = c.top;
    s.by = c.by;
    s.maxParts = c.maxParts;
    s.plot = true;
    s.plotCapacity = 100;  // thins several times over the report
    s.threads = c.threads;
    s.bufferBytes = c.buffer;
    Expected expected = OneByOne(lines, s);
    ScanOutcome got = Scan(dir, lines, c.begun, s);
    ASSERT_EQ(got.failure, ScanOutcome::Failure::kNone) << got.message;
    std::string csv;
    StringSink sink(csv);
    WriteList(got.listed, Format::kCsv, sink);
    EXPECT_EQ(csv, expected.csv) << "top " << c.top << " threads " << c.threads;
    EXPECT_EQ(got.sample.seen(), expected.sample.seen());
    EXPECT_EQ(got.sample.stride(), expected.sample.stride());
    ASSERT_EQ(got.sample.points().size(), expected.sample.points().size());
    for (size_t i = 0; i < got.sample.points().size(); ++i) {
      EXPECT_EQ(got.sample.points()[i].riOhms, expected.sample.points()[i].riOhms) << i;
      EXPECT_EQ(got.sample.points()[i].errorPct, expected.sample.points()[i].errorPct) << i;
    }
  }
}

// Of several faults, the first in the report is the one given, wherever the
// buffers end and whichever thread meets a fault first.
TEST(RankScan, TheFirstFaultInTheReportWins) {
  const std::string good = ResultLines(3000, 5);  // about two smallest buffers
  const std::string bad = "UpperR1000 LowerR1000 Vo=5.0\r\n";
  const std::string overlong = std::string(kMaxLineBytes + 1, 'x') + "\n";
  // The longest line allowed: kMaxLineBytes with its CR.
  std::string longest = "UpperR1000 LowerR1000 Vo=5.000V  Voload=4.930V  Id=5.000000 Ri:500.000";
  longest.resize(kMaxLineBytes - 1, ' ');
  longest += "\r\n";
  const std::string cut = "UpperR1000 LowerR1000 Vo=5.000V  Voload=4.930V  Id=5.000000 Ri:500.000";
  // Two good lines that fill a smallest buffer but for kMaxLineBytes: the
  // longest line after them ends the buffer with all of its text, its line
  // end only in the next read.
  std::string padded = "UpperR1000 LowerR1000 Vo=5.000V  Voload=4.930V  Id=5.000000 Ri:500.";
  padded.resize((kSmallestBuffer - kMaxLineBytes) / 2 - 2, '0');
  padded += "\r\n";
  const std::string badMessage = "truncated line: expected \"V  Voload=\"";
  const std::string tooLong = "line longer than 65536 bytes";
  struct Case {
    const char* what;
    std::string text;
    int64_t line;
    std::string message;
  };
  const Case cases[] = {
      {"bad line late, another later", good + bad + good + bad, 3003, badMessage},
      {"bad line early, another late", bad + good + good + bad, 3, badMessage},
      {"too long, then a bad line", good + overlong + bad, 3003, tooLong},
      {"bad line, then too long", good + bad + overlong, 3003, badMessage},
      {"too long without a line end", good + std::string(kMaxLineBytes + 1, 'x'), 3003, tooLong},
      {"a line just too long for its kind", good + longest + good, 3003,
       "unexpected text after the internal resistance"},
      {"a cut last line", good + good + cut, 6003, "truncated line: no line end"},
      {"the longest line, its line end just past a buffer", padded + padded + longest, 5,
       "unexpected text after the internal resistance"},
  };
  harness::TempDir dir;
  for (const Case& c : cases) {
    for (int threads : {1, 4}) {
      ScanSettings s;
      s.circuit = Circuit{10, 5, false, 0, 0.01};
      s.threads = threads;
      s.bufferBytes = kSmallestBuffer;
      ScanOutcome got = Scan(dir, c.text, 0, s);
      EXPECT_EQ(got.failure, ScanOutcome::Failure::kBadLine) << c.what;
      EXPECT_EQ(got.line, c.line) << c.what << ", " << threads << " threads";
      EXPECT_EQ(got.message, c.message) << c.what << ", " << threads << " threads";
    }
  }
}

// The full list keeps 16 bytes a row, with name ids of 16 bits: a report of
// more distinct names is refused, however many threads read it.
TEST(RankScan, TheFullListRefusesTooManyNames) {
  struct Case {
    int names;
    ScanOutcome::Failure failure;
  };
  const Case cases[] = {{65536, ScanOutcome::Failure::kNone}, {65537, ScanOutcome::Failure::kTooMany}};
  harness::TempDir dir;
  for (const Case& c : cases) {
    // Names 100001 ... and 1000: c.names distinct ones.
    std::string text;
    for (int i = 1; i < c.names; ++i) text += harness::ReportLine(std::to_string(100000 + i), "1000");
    for (int threads : {1, 3}) {
      ScanSettings s;
      s.circuit = Circuit{10, 5, false, 0, 0.01};
      s.top = 0;
      s.threads = threads;
      s.bufferBytes = kSmallestBuffer;
      ScanOutcome got = Scan(dir, text, 0, s);
      EXPECT_EQ(got.failure, c.failure) << c.names << " names, " << threads << " threads";
      if (c.failure == ScanOutcome::Failure::kTooMany) {
        EXPECT_EQ(got.message,
                  "--top 0 lists at most 4294967296 lines of at most 65536 distinct leg names; give --top N");
      } else {
        EXPECT_EQ(got.listed.size(), static_cast<size_t>(c.names - 1));
      }
    }
  }
}

}  // namespace
