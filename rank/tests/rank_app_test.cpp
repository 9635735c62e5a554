/*
 * Drives resdiv-rank through RunRank, which takes the arguments and fills two strings for standard
 * output and standard error, so exit code and both texts can be checked without starting a
 * process. The tests are tables of cases: each writes a small report to a temporary directory,
 * runs the ranking and compares the messages word for word. Exit code 0 means a list, even an
 * empty one, 1 a report that cannot be used, and 2 a wrong command line. The last test also calls
 * ParseRankOptions directly to see the parsed values.
 */
#include "rank_app.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "options.h"
#include "checkers.h"
#include "report_fixtures.h"

namespace {

using harness::kHeader;
using harness::ReportLine;

// With no rows to widen them, the columns are as wide as their titles, so exactly two spaces stand
// between one title and the next.
const char kTableHeader[] =
    "rank  upper  lower  parts  upper_ohms  lower_ohms  vo  vo_load  error_pct  worst_low  worst_high  current_ma"
    "  ri_ohms  line\n";

// Expected whenever both voltages come from the header. With only --vin or only --vout given, the
// wording changes to the singular, as the notes test spells out.
const char kHeaderNote[] =
    "Vin 10.00 V and target 5.00 V as the report's header rounds them; give --vin and --vout for the exact values";
const char kNoLoadNote[] = "no --load given: the ranking assumes no load, since the report does not record one";

// Name parsing and bad data, one report per row, ranked with a load.  {P} in
// a message stands for the report's path.
TEST(RankApp, ReportsAndTheirMessages) {
  // The content is a plain pointer, so the text behind it must outlive the table of cases, and it
  // ends at the first zero byte.
  struct Case {
    const char* what;
    const char* content;  // nullptr: no such file
    int code;
    const char* message;  // the whole of stderr; "" for none
  };
  const std::string h = kHeader;
  // The three shapes are a single resistor, a pair in series or parallel, and a pair joined to a
  // third resistor, as in ((10-10)||20).
  const std::string good = h + ReportLine("4700", "4700") + ReportLine("(100-10)", "(100||10)") +
                           ReportLine("(4700||100000)", "((10-10)||20)");
  // Written out by hand so that both header lines and the result line end in a bare LF.
  const std::string lfOnly = "input voltage:10.00 output voltage:5.00\nbaseline set: R(-E12 <100,8k2>\n"
                             "UpperR1000 LowerR1000 Vo=5.000V  Voload=4.930V  Id=5.000000 Ri:500.000\n";
  // The line looks complete but is refused: without a line end, 500.000 cannot be told from a
  // longer number that was cut.
  const std::string noLastEnd = h + "UpperR1000 LowerR1000 Vo=5.000V  Voload=4.930V  Id=5.000000 Ri:500.000";
  // Both voltages are huge but still finite doubles, so the report is ranked, and the note repeats
  // the header's own spelling, 1.3E+0036, instead of reformatting it.
  const std::string huge = "input voltage: 1.3E+0036 output voltage:-3.0E+0038\r\nbaseline set: R(-E12 <100,8k2>\r\n" +
                           ReportLine("1000", "1000");
  // The array keeps the strings alive for the pointers taken from it in the cases below. The two
  // tables are matched by index, so a row inserted here shifts the index of each later case.
  const std::string rows[] = {
      good, lfOnly, noLastEnd, huge,
      h + "UpperR1000 LowerR1000 Vo=5.000V  Volo\r\n",
      h + "UpperR1000\r\n",
      h + "UpperR1000 LowerR1000 Vo=5.000V  Voload=4.930V  Id=5.000000 Ri:\r\n",
      h + "Upp\r\n",
      h + "UpperR1000 LowerR10",
      h + "UpperR\r\n",
      h + ReportLine("(10|10)", "1000"),
      h + ReportLine("1000", "[1000]"),
      h + ReportLine("(10-10-10)", "1000"),
      h + ReportLine("1000", "0"),
      h + "hello\r\n",
      h + "UpperR1000 LowerR1000 Vo=5.000V  Voload=4.930V  Id=5.000000 Ri:500.000 x\r\n",
      h + "UpperR1000 LowerR1000 Vo=5.0.0V  Voload=4.930V  Id=5.000000 Ri:500.000\r\n",
      h + ReportLine("1000", "1000") + "UpperR10\r00 LowerR1000 Vo=5.000V  Voload=4.930V  Id=5.000000 Ri:500.000\r\n",
      h + ReportLine("1000", "(10\x1b[2J\\-\"10)"),
      "input voltage:abc output voltage:5.00\r\n",
      "input voltage:10.00 output voltage:5.00\r\n",
      "input voltage:10.00 output voltage:5.00\r\nbaseline set\r\n",
      "input voltage:10.00 output voltage:5.00\r\nbaseline set: R(-E24)\r\n",
      "input voltage:10.00 output voltage:0.00\r\nbaseline set: R(-E12 <100,8k2>\r\n",
      "input voltage:10.00 output voltage:5.00 and more\r\n",
      h + ReportLine(std::string(10000, '9'), "1000"),
  };
  const Case cases[] = {
      {"good names of all three shapes", rows[0].c_str(), 0, kHeaderNote},
      {"LF line ends", rows[1].c_str(), 0, kHeaderNote},
      {"a last line without line end", rows[2].c_str(), 1, "{P}:3: truncated line: no line end"},
      {"exponent form in header line 1", rows[3].c_str(), 0,
       "Vin 1.3E+0036 V and target -3.0E+0038 V as the report's header rounds them; give --vin and --vout for the "
       "exact values"},
      {"cut inside a literal", rows[4].c_str(), 1, "{P}:3: truncated line: expected \"V  Voload=\""},
      {"cut after a name", rows[5].c_str(), 1, "{P}:3: truncated line: expected \" LowerR\""},
      {"cut before a number", rows[6].c_str(), 1, "{P}:3: truncated line: expected a number after \"Ri:\""},
      {"cut in the first word", rows[7].c_str(), 1, "{P}:3: truncated line: expected \"UpperR\""},
      {"cut, no line end", rows[8].c_str(), 1, "{P}:3: truncated line: no line end"},
      {"cut before the name", rows[9].c_str(), 1, "{P}:3: truncated line: expected the upper name"},
      {"unknown join", rows[10].c_str(), 1, "{P}:3: bad upper name \"(10|10)\": expected \"-\" or \"||\""},
      {"unknown bracket", rows[11].c_str(), 1, "{P}:3: bad lower name \"[1000]\": expected a digit or \"(\""},
      {"three in a row", rows[12].c_str(), 1, "{P}:3: bad upper name \"(10-10-10)\": expected \")\""},
      {"zero ohms", rows[13].c_str(), 1, "{P}:3: bad lower name \"0\": zero resistance"},
      {"not a result line", rows[14].c_str(), 1, "{P}:3: expected \"UpperR\""},
      {"text after the line", rows[15].c_str(), 1, "{P}:3: unexpected text after the internal resistance"},
      {"bad number", rows[16].c_str(), 1, "{P}:3: expected \"V  Voload=\""},
      {"CR inside a name", rows[17].c_str(), 1, "{P}:4: bad upper name \"10\\r00\": unexpected text after the name"},
      // No byte of the report reaches the terminal unescaped.
      {"escape, backslash, quote in a name", rows[18].c_str(), 1,
       "{P}:3: bad lower name \"(10\\x1b[2J\\\\-\\\"10)\": expected \"-\" or \"||\""},
      {"bad header number", rows[19].c_str(), 1, "{P}:1: bad number after \"input voltage:\""},
      {"header line 2 missing", rows[20].c_str(), 1,
       "{P}:2: truncated file: expected \"baseline set: R(-E12 <100,8k2>\""},
      {"header line 2 cut", rows[21].c_str(), 1, "{P}:2: truncated line: expected \"baseline set: R(-E12 <100,8k2>\""},
      {"header line 2 other", rows[22].c_str(), 1, "{P}:2: expected \"baseline set: R(-E12 <100,8k2>\""},
      {"target 0", rows[23].c_str(), 1, "{P}:1: output voltage 0 cannot be a target; give --vout"},
      {"text after header 1", rows[24].c_str(), 1, "{P}:1: unexpected text after the output voltage"},
      // A name as long as the line: the message quotes its first 40 bytes.
      {"a 10,000-digit name", rows[25].c_str(), 1,
       "{P}:3: bad upper name \"9999999999999999999999999999999999999999...\": more than 12 digits"},
      {"an empty file", "", 1, "{P}:1: empty file: expected the header line \"input voltage:\""},
      {"a missing file", nullptr, 1, "{P}: No such file or directory"},
  };
  harness::TempDir dir;
  int n = 0;
  for (const Case& c : cases) {
    // A new name for each case, so the one without content finds no file left behind by an earlier
    // case.
    std::string path = dir.File("report" + std::to_string(n++) + ".txt");
    if (c.content != nullptr) harness::WriteFile(path, c.content);
    std::string out;
    std::string err;
    // The load is given to keep the no-load note away; the voltages are not, so each report that
    // is accepted leaves exactly the header note on standard error.
    int code = RunRank({"--load", "35k", path}, out, err);
    std::string expected = c.message;
    // Only the first {P} is replaced, which is enough because no message holds two; the 3 is the
    // length of the placeholder.
    if (size_t at = expected.find("{P}"); at != std::string::npos) expected.replace(at, 3, path);
    expected = "resdiv-rank: " + expected + "\n";
    EXPECT_EQ(code, c.code) << c.what;
    EXPECT_EQ(err, expected) << c.what;
    if (c.code == 0) {
      // A search backwards from position 0 can match only at the start, so this asks whether the
      // output begins with the table's title line.
      EXPECT_EQ(out.rfind("rank", 0), 0u) << c.what;
    } else {
      // A bad report must leave no partial list, even when good lines came before the bad one.
      EXPECT_EQ(out, "") << c.what;
    }
  }
}

// An empty list is a success in each format: table and CSV still show their column titles, and
// JSON gives an empty array that a parser accepts.
TEST(RankApp, HeaderOnlyReportIsAnEmptyList) {
  harness::TempDir dir;
  std::string path = dir.File("rcon.txt");
  harness::WriteFile(path, kHeader);
  struct Case {
    const char* format;
    const char* expected;
  };
  const Case cases[] = {
      {"table", kTableHeader},
      {"csv", "rank,upper,lower,parts,upper_ohms,lower_ohms,vo,vo_load,error_pct,worst_low,worst_high,current_ma,"
              "ri_ohms,line\r\n"},
      {"json", "[]\n"},
  };
  for (const Case& c : cases) {
    std::string out;
    std::string err;
    // Both voltages and the load are given, which silences the other notes and leaves the one
    // about the empty list alone on standard error.
    EXPECT_EQ(RunRank({"--format", c.format, "--vin", "10", "--vout", "5", "--load", "35k", path}, out, err), 0);
    EXPECT_EQ(out, c.expected) << c.format;
    EXPECT_EQ(err, "resdiv-rank: nothing matched: the report holds no divider\n");
  }
}

// What stands on standard error beside the list: which header voltages are
// used, that no load is assumed, why a list is empty; and the header's words
// for voltages that are not finite.
TEST(RankApp, NotesAndTheHeadersWordsForNonFiniteVoltages) {
  struct Case {
    const char* header1;
    std::vector<std::string> args;
    std::string lines;  // result lines after the header
    int code;
    // The order counts: the note on the header's voltages comes before the one on the missing load
    // or the empty list.
    std::vector<std::string> err;  // lines, without the program's name
  };
  const std::string one = ReportLine("1000", "1000");
  // Two resistors above and two below make four parts, one more than --max-parts 3 lets through.
  const std::string fourParts = ReportLine("(1000-10)", "(10||10)");
  // A header voltage matters only where no option replaces it: Nan for both passes once --vin and
  // --vout are given, while +Inf without --vin is refused, and then no notes are printed. The
  // spelling is checked all the same: +Infinity fails even with --vin 10, because the reader takes
  // +Inf and then expects " output voltage:". With --max-parts=2 the two-part divider between two
  // four-part ones survives, so there is no empty-list note.
  const Case cases[] = {
      {"input voltage:10.00 output voltage:5.00", {"--load", "35k"}, one, 0, {kHeaderNote}},
      {"input voltage:10.00 output voltage:5.00", {"--vin", "10", "--vout", "5"}, one, 0, {kNoLoadNote}},
      {"input voltage:10.00 output voltage:5.00", {"--vin", "10"}, one, 0,
       {"target 5.00 V as the report's header rounds it; give --vout for the exact value", kNoLoadNote}},
      {"input voltage:10.00 output voltage:5.00", {"--vout", "5", "--load", "1k"}, one, 0,
       {"Vin 10.00 V as the report's header rounds it; give --vin for the exact value"}},
      {"input voltage:10.00 output voltage:5.00", {"--vin=10", "--vout=5", "--lo=1k", "--max-parts=3"}, fourParts,
       0, {"nothing matched: the one divider read has more than 3 parts (--max-parts 3)"}},
      {"input voltage:10.00 output voltage:5.00", {"--vin=10", "--vout=5", "--lo=1k", "--max-parts=2"},
       fourParts + one + fourParts, 0, {}},
      {"input voltage:+Inf output voltage:5.00", {}, "", 1, {"{P}:1: input voltage +Inf gives no figures; give --vin"}},
      {"input voltage:+Inf output voltage:5.00", {"--vin", "10", "--load", "35k"}, "", 0,
       {"target 5.00 V as the report's header rounds it; give --vout for the exact value",
        "nothing matched: the report holds no divider"}},
      {"input voltage:-Inf output voltage:5.00", {}, "", 1, {"{P}:1: input voltage -Inf gives no figures; give --vin"}},
      {"input voltage:10.00 output voltage:-Inf", {"--vin", "10"}, "", 1,
       {"{P}:1: output voltage -Inf cannot be a target; give --vout"}},
      {"input voltage:Nan output voltage:Nan", {"--vin", "10", "--vout", "5", "--load", "35k"}, one, 0, {}},
      {"input voltage:Nan output voltage:5.00", {}, "", 1, {"{P}:1: input voltage Nan gives no figures; give --vin"}},
      {"input voltage:+Infinity output voltage:5.00", {"--vin", "10"}, "", 1,
       {"{P}:1: expected \" output voltage:\""}},
  };
  harness::TempDir dir;
  int n = 0;
  for (const Case& c : cases) {
    std::string path = dir.File("report" + std::to_string(n++) + ".txt");
    // The first header line comes from the case without its line end, which is added here together
    // with the fixed second line.
    harness::WriteFile(path, std::string(c.header1) + "\r\nbaseline set: R(-E12 <100,8k2>\r\n" + c.lines);
    std::vector<std::string> args = c.args;
    args.push_back(path);
    std::string expected;
    // The line is taken by copy, since the placeholder is replaced in it and the cases are
    // constant.
    for (std::string line : c.err) {
      if (size_t at = line.find("{P}"); at != std::string::npos) line.replace(at, 3, path);
      expected += "resdiv-rank: " + line + "\n";
    }
    std::string out;
    std::string err;
    EXPECT_EQ(RunRank(args, out, err), c.code) << c.header1 << " " << n;
    EXPECT_EQ(err, expected) << c.header1 << " " << n;
  }
}

// No listed figure is NaN or infinite: a huge load computes in a finite form,
// and voltages whose currents or errors would leave double precision are
// refused, whether the options or the header give them.
TEST(RankApp, FiguresStayFiniteOrTheVoltagesAreRefused) {
  struct Case {
    std::vector<std::string> args;
    const char* header;  // nullptr: kHeader
    int code;
    const char* message;  // after "resdiv-rank: {P}:1: "; "" when listed
  };
  // Large voltages alone are no reason to refuse. With 1e300 V over (1||1) and (1||1), 1 ohm in
  // all, the current is 1e303 mA, still below the largest double, about 1.8e308. A target far from
  // the input is refused: in the last case 1e290 / 1e-45 = 1e335 does not fit. That target comes
  // from the header, which shows that the check runs on the voltages in use, whatever their
  // source.
  const Case cases[] = {
      {{"--vin", "10", "--vout", "5", "--load", "1e300R"}, nullptr, 0, ""},
      {{"--vin", "1e300", "--vout", "5e299", "--load", "1e300R"}, nullptr, 0, ""},
      {{"--vin", "1e300", "--vout", "2.5e299"}, nullptr, 0, ""},
      {{"--vin", "1e300", "--vout", "5"}, nullptr, 1,
       "input voltage 1e+300 V and target 5 V give errors beyond double precision; give --vin and --vout closer in "
       "magnitude"},
      {{"--vin", "10", "--vout", "1e-300"}, nullptr, 1,
       "input voltage 10 V and target 1e-300 V give errors beyond double precision; give --vin and --vout closer in "
       "magnitude"},
      {{"--vin", "1e290"}, "input voltage:10.00 output voltage: 1.0E-0045\r\nbaseline set: R(-E12 <100,8k2>\r\n", 1,
       "input voltage 1e+290 V and target 1e-45 V give errors beyond double precision; give --vin and --vout closer in "
       "magnitude"},
  };
  harness::TempDir dir;
  std::string path = dir.File("rcon.txt");
  for (const Case& c : cases) {
    // The same file is rewritten for each case. The three dividers run from 4000 ohms in total
    // down to 1 ohm, the low end being where currents grow largest.
    harness::WriteFile(path, std::string(c.header != nullptr ? c.header : kHeader) + ReportLine("1000", "3000") +
                                 ReportLine("1", "1") + ReportLine("(1||1)", "(1||1)"));
    std::vector<std::string> args = c.args;
    // With --top 0 no row is held back, so each of the three dividers has its figures checked.
    args.insert(args.end(), {"--format", "csv", "--top", "0", path});
    std::string out;
    std::string err;
    // The label reads the first two arguments, so a case here needs at least two.
    std::string what = c.args[0] + " " + c.args[1];
    EXPECT_EQ(RunRank(args, out, err), c.code) << what;
    if (c.code != 0) {
      EXPECT_EQ(err, "resdiv-rank: " + path + ":1: " + c.message + "\n") << what;
      // A refused case has no list to parse.
      continue;
    }
    std::vector<std::vector<std::string>> records;
    ASSERT_TRUE(harness::ReadCsvStrict(out, records)) << what;
    ASSERT_EQ(records.size(), 4u) << what;
    // Record 0 holds the titles, and fields 0 to 2 are the rank and the two names. Checking starts
    // at field 3 because std::stod throws on a name such as (1||1). It does parse "inf" and "nan",
    // so those would reach the check and fail it.
    for (size_t r = 1; r < records.size(); ++r)
      for (size_t f = 3; f < records[r].size(); ++f)
        EXPECT_TRUE(std::isfinite(std::stod(records[r][f]))) << what << ": " << records[0][f] << " " << records[r][f];
  }
}

// No report file exists for these cases, not even for the one with two operands: the command line
// must be refused before a file is opened.
TEST(RankApp, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // The cases cover unknown and ambiguous names, missing and unwanted arguments, and values out of
  // range or without their unit. The abbreviation --t fits both --tolerance and --top and is
  // refused, while --tol is accepted in the next test. Whole numbers take no sign, so +1 fails
  // although its value is in range. Messages quote the argument as typed, so --foo=3 keeps its
  // value.
  const Case cases[] = {
      {{"--foo"}, "unrecognized option '--foo'"},
      {{"--foo=3"}, "unrecognized option '--foo=3'"},
      {{"--top"}, "option '--top' requires an argument"},
      {{"--top", "-1"}, "invalid argument '-1' for '--top': expected a whole number from 0 to 1000000000"},
      {{"--top", "+1"}, "invalid argument '+1' for '--top': expected a whole number from 0 to 1000000000"},
      {{"--top=x"}, "invalid argument 'x' for '--top': expected a whole number from 0 to 1000000000"},
      {{"--t", "3"}, "option '--t' is ambiguous; possibilities: '--tolerance' '--top'"},
      {{"--max-parts", "5"}, "invalid argument '5' for '--max-parts': expected a whole number from 2 to 4"},
      {{"--max-parts=1"}, "invalid argument '1' for '--max-parts': expected a whole number from 2 to 4"},
      {{"--by", "price"}, "invalid argument 'price' for '--by': expected one of 'error' 'worst' 'parts' 'current'"},
      {{"--format", "xml"}, "invalid argument 'xml' for '--format': expected one of 'table' 'csv' 'json'"},
      {{"--vout", "0"}, "invalid argument '0' for '--vout': the target cannot be 0"},
      {{"--load", "-35k"}, "invalid argument '-35k' for '--load': a resistance must be above 0, not negative"},
      // The bare forms that meant kilohms and percent are refused, never read anew.
      {{"--load", "35"},
       "invalid argument '35' for '--load': a bare number was kilohms in resdiv-rank and would be ohms now: "
       "'--load 35k' for 35 kilohms, '--load 35R' for 35 ohms"},
      {{"--tolerance", "1"},
       "invalid argument '1' for '--tolerance': a percentage needs its '%' sign: '--tolerance 1%'"},
      {{"--accuracy", "2"}, "invalid argument '2' for '--accuracy': a percentage needs its '%' sign: '--accuracy 2%'"},
      {{"--tolerance", "100%"}, "invalid argument '100%' for '--tolerance': must be below 100%"},
      {{"--vin", "1e999"}, "invalid argument '1e999' for '--vin': too large: beyond 1e300"},
      {{"--plot", "p.txt"}, "invalid argument 'p.txt' for '--plot': the plot's file name must end in '.svg'"},
      {{"--help=yes"}, "option '--help' doesn't allow an argument"},
      {{"-x"}, "invalid option -- 'x'"},
      {{"a.txt", "b.txt"}, "extra operand 'b.txt'"},
  };
  for (const Case& c : cases) {
    std::string out;
    std::string err;
    // Code 2 sets a wrong command line apart from a bad report, which gives 1.
    EXPECT_EQ(RunRank(c.args, out, err), 2) << c.message;
    EXPECT_EQ(err, std::string("resdiv-rank: ") + c.message + "\nTry 'resdiv-rank --help' for more information.\n");
    EXPECT_EQ(out, "");
  }
}

TEST(RankApp, OptionsTakeEffect) {
  // Prefixes, "=" values, options after the operand and "--" before it.
  RankOptions o;
  std::string message;
  // Abbreviations work in both forms, --tol=5% and --lo 35k. A value that starts with a minus is
  // still taken as the value, either after the equals sign or as the next argument, as with --vout
  // -4V. The report's name stands between options and does not end them.
  ASSERT_TRUE(ParseRankOptions({"--lo", "35k", "r.txt", "--tol=5%", "--top", "0", "--by=worst", "--format", "json",
                                "--max-p", "3", "--plot", "p.svg", "--vin=-12", "--vout", "-4V", "--acc", "2%"},
                               o, message))
      << message;
  EXPECT_EQ(o.report, "r.txt");
  // The parser stores plain units: 35k becomes 35000 ohms, and 5% below becomes the fraction 0.05.
  EXPECT_EQ(*o.loadOhms, 35000);
  EXPECT_EQ(o.tolerance, 0.05);
  EXPECT_EQ(o.top, 0u);
  EXPECT_EQ(o.by, SortKey::kWorst);
  EXPECT_EQ(o.format, Format::kJson);
  EXPECT_EQ(o.maxParts, 3);
  EXPECT_EQ(*o.plot, "p.svg");
  EXPECT_EQ(*o.vin, -12);
  EXPECT_EQ(*o.vout, -4);
  EXPECT_EQ(*o.accuracy, 0.02);
  RankOptions dashed;
  // After "--" even a word that looks like an option is an operand, so --top becomes the report's
  // name and needs no argument.
  ASSERT_TRUE(ParseRankOptions({"--", "--top"}, dashed, message));
  EXPECT_EQ(dashed.report, "--top");
  RankOptions ohms;
  // A multiplier letter can stand in for the decimal point, so 4k7 is 4.7 thousand, or 4700. A
  // lone "-" counts as an operand, not as an option.
  ASSERT_TRUE(ParseRankOptions({"--load=4k7", "-"}, ohms, message)) << message;
  EXPECT_EQ(*ohms.loadOhms, 4700);
  EXPECT_EQ(ohms.report, "-");
  std::string out;
  std::string err;
  EXPECT_EQ(RunRank({"--version"}, out, err), 0);
  EXPECT_EQ(out.rfind("resdiv-rank ", 0), 0u);
  // Emptied so that the version text cannot stand in front of the usage text, which the last check
  // expects at the very start.
  out.clear();
  EXPECT_EQ(RunRank({"--foo", "--help"}, out, err), 2);  // in order, as GNU does
  // Help ends the parsing at once, so the unknown option behind it is not reported; in the
  // opposite order the error comes first.
  EXPECT_EQ(RunRank({"--help", "--foo"}, out, err), 0);
  EXPECT_EQ(out.rfind("Usage: resdiv-rank", 0), 0u);
}

}  // namespace
