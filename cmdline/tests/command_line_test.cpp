// The option table's parse and help, on a small table of its own.
#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// What the handlers saw, in order: "name=value".
struct Seen {
  std::vector<std::string> calls;
  bool help = false;
};

// The handlers keep a reference to `seen`, so the Seen must outlive the table and whatever parse
// uses it; the tests declare it first for that reason. Row order matters too, because the
// ambiguity messages list their candidates in this order and help prints its groups in order of
// first appearance.
std::vector<Option> Table(Seen& seen) {
  auto record = [&seen](const char* name) {
    // `name` is copied as a pointer, which is enough because the rows pass string literals. `seen`
    // refers to the caller's object, so it stays valid after `record` is gone.
    return [&seen, name](std::string_view v, std::string& why) {
      // Two values are refused whatever the option: "bad" with a reason, "quiet" without one. They
      // drive the two shapes of the invalid-argument message, with and without the part after the
      // colon.
      if (v == "bad") {
        why = "not this one";
        return false;
      }
      if (v == "quiet") return false;  // refused without a reason
      // An option that takes no value is recorded with an empty one, so -q shows up as "quiet=",
      // just as "--top=" shows up as "top=".
      seen.calls.push_back(std::string(name) + "=" + std::string(v));
      return true;
    };
  };
  // The names are chosen to overlap: "--t" fits four of them, "--to" two, and "--temp" is both a
  // whole name and the start of "--tempco". Only the help row sets the last field, and it is the
  // row that ends a parse; its handler's assignment yields true, so it accepts.
  return {
      {"top", 0, "N", "list the best N", "--top 5", "Output", record("top")},
      {"tolerance", 0, "PCT", "of every part\n(default 1%)", "--tolerance 1%", "Circuit", record("tolerance")},
      {"temp", 0, "MIN..MAX", "a range with a help line that runs on past the example", "--temp -40..85", "Circuit",
       record("temp")},
      {"tempco", 0, "PPM", "drift", "", "Circuit", record("tempco")},
      {"load-tolerance-of-the-load", 0, "PCT", "a long name", "", "Circuit", record("load-tolerance-of-the-load")},
      {"quiet", 'q', "", "no value", "", "Output", record("quiet")},
      {"help", 'h', "", "show this help and exit", "", "",
       [&seen](std::string_view, std::string&) { return seen.help = true; }, true},
  };
}

TEST(CommandLine, ParsesInOrderWithPrefixesAndOperands) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> calls;
    std::vector<std::string> operands;
  };
  // Handlers run in command-line order, and an option after an operand is still parsed: "a.txt"
  // becomes an operand while the "--temp" behind it is taken. "--top=" gives an empty value
  // instead of taking the next word, a lone "-" is an operand, and after "--" everything is.
  const Case cases[] = {
      {{"--top", "5", "--tolerance=1%"}, {"top=5", "tolerance=1%"}, {}},
      {{"--temp", "3"}, {"temp=3"}, {}},  // an exact match beats a longer name
      {{"--tempc", "3ppm"}, {"tempco=3ppm"}, {}},
      {{"--tol", "1%", "--top", "1"}, {"tolerance=1%", "top=1"}, {}},
      {{"--tol", "2%", "a.txt", "--temp", "-40..85"}, {"tolerance=2%", "temp=-40..85"}, {"a.txt"}},
      {{"--top=", "-"}, {"top="}, {"-"}},
      {{"--temp", "-5"}, {"temp=-5"}, {}},  // a value may begin with '-'
      {{"-q", "--", "--top", "x"}, {"quiet="}, {"--top", "x"}},
      {{"--quiet"}, {"quiet="}, {}},
  };
  for (const Case& c : cases) {
    // Each case needs its own record, or the calls of earlier cases would be compared as well.
    Seen seen;
    CommandLine line = ParseCommandLine(Table(seen), c.args);
    ASSERT_TRUE(line.ok) << c.args[0] << ": " << line.message;
    EXPECT_EQ(seen.calls, c.calls) << c.args[0];
    EXPECT_EQ(line.operands, c.operands) << c.args[0];
  }
}

// getopt_long's own words for each refusal.
TEST(CommandLine, RefusalsInGnuWords) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // An unrecognized option is quoted as typed, "=1" included, while an ambiguous one is quoted
  // without its value: "--t=5" is reported as '--t'. Names match by case, and in "-qx" the letters
  // are taken one by one, so it is 'x' that is refused.
  const Case cases[] = {
      {{"--foo"}, "unrecognized option '--foo'"},
      {{"--foo=1"}, "unrecognized option '--foo=1'"},
      {{"--t", "5"}, "option '--t' is ambiguous; possibilities: '--top' '--tolerance' '--temp' '--tempco'"},
      {{"--t=5"}, "option '--t' is ambiguous; possibilities: '--top' '--tolerance' '--temp' '--tempco'"},
      {{"--to", "5"}, "option '--to' is ambiguous; possibilities: '--top' '--tolerance'"},
      {{"--tem", "5"}, "option '--tem' is ambiguous; possibilities: '--temp' '--tempco'"},
      {{"--top"}, "option '--top' requires an argument"},
      {{"--quiet=1"}, "option '--quiet' doesn't allow an argument"},
      {{"--top", "5", "-x"}, "invalid option -- 'x'"},
      {{"-qx"}, "invalid option -- 'x'"},
      {{"--top", "bad"}, "invalid argument 'bad' for '--top': not this one"},
      {{"--top=quiet"}, "invalid argument 'quiet' for '--top'"},
      {{"--TOP", "5"}, "unrecognized option '--TOP'"},
      {{"---top", "5"}, "unrecognized option '---top'"},
  };
  for (const Case& c : cases) {
    Seen seen;
    CommandLine line = ParseCommandLine(Table(seen), c.args);
    EXPECT_FALSE(line.ok) << c.message;
    EXPECT_EQ(line.message, c.message);
  }
}

TEST(CommandLine, AnEndingOptionStopsTheParse) {
  Seen seen;
  // "--foo" would be refused if the parse reached it, so `ok` together with the single recorded
  // call shows that nothing after -h was looked at.
  CommandLine line = ParseCommandLine(Table(seen), {"--top", "1", "-h", "--foo", "--top", "2"});
  EXPECT_TRUE(line.ok);
  EXPECT_TRUE(line.ended);
  EXPECT_TRUE(seen.help);
  EXPECT_EQ(seen.calls, std::vector<std::string>{"top=1"});
  // A fresh parse starts afresh, whatever the last one left behind.
  Seen again;
  CommandLine second = ParseCommandLine(Table(again), {"--top", "3"});
  EXPECT_TRUE(second.ok);
  EXPECT_EQ(again.calls, std::vector<std::string>{"top=3"});
}

TEST(CommandLine, HelpFromTheTable) {
  Seen seen;
  HelpPage page;
  // The first usage line gets "Usage:" and the later one "or:", padded so that the two texts line
  // up.
  page.usage = {"prog [OPTION]...", "prog --top N"};
  page.about = "Does a thing.\n";
  page.closing = "Exit status: 2 for a usage error.\n";
  // Help text starts at column 23. An option too long for that puts its help on the next line, and
  // a help line that runs past the example column pushes the example down a line. --quiet comes
  // after the Circuit rows in the table but is printed under Output with its group, and --help,
  // whose group is empty, gets no heading.
  const std::string expected =
      "Usage: prog [OPTION]...\n"
      "  or:  prog --top N\n"
      "Does a thing.\n"
      "\n"
      "Output:\n"
      "  --top N              list the best N                       --top 5\n"
      "  -q, --quiet          no value\n"
      "Circuit:\n"
      "  --tolerance PCT      of every part\n"
      "                       (default 1%)                          --tolerance 1%\n"
      "  --temp MIN..MAX      a range with a help line that runs on past the example\n"
      "                                                             --temp -40..85\n"
      "  --tempco PPM         drift\n"
      "  --load-tolerance-of-the-load PCT\n"
      "                       a long name\n"
      "  -h, --help           show this help and exit\n"
      "\n"
      "Exit status: 2 for a usage error.\n";
  // Nothing is parsed here; `seen` is needed only to build the table.
  EXPECT_EQ(HelpText(page, Table(seen)), expected);
}

TEST(CommandLine, Messages) {
  EXPECT_EQ(UsageError("prog", "unrecognized option '--foo'"),
            "prog: unrecognized option '--foo'\nTry 'prog --help' for more information.\n");
  // An empty reason drops the colon as well, which gives the same text the parser reports for
  // "--top=quiet".
  EXPECT_EQ(InvalidArgument("--top", "x", ""), "invalid argument 'x' for '--top'");
  EXPECT_EQ(InvalidArgument("--top", "x", "why"), "invalid argument 'x' for '--top': why");
}

TEST(Choice, WordsExactly) {
  struct Case {
    const char* text;
    bool ok;
    size_t index;
  };
  // Unlike option names, words can't be shortened: "jso" is refused although only "json" starts
  // that way. The 0 in the refused rows is a filler that is not compared.
  const Case cases[] = {{"table", true, 0}, {"json", true, 2}, {"JSON", false, 0}, {"jso", false, 0},
                        {"json ", false, 0}, {"", false, 0}};
  for (const Case& c : cases) {
    Choice choice = ParseChoice(c.text, {"table", "csv", "json"});
    EXPECT_EQ(choice.ok, c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(choice.index, c.index) << c.text;
    } else {
      EXPECT_EQ(choice.reason, "expected one of 'table' 'csv' 'json'") << c.text;
    }
  }
}

// A refused value leaves the option as it stood, so an earlier one is kept.
TEST(Take, RefusedValueLeavesTheSlot) {
  // The start value differs from the 5 parsed next, so a Take that stored nothing would show.
  size_t top = 7;
  std::string why;
  EXPECT_TRUE(Take(ParseCount("5", 0, 100), top, why));
  EXPECT_EQ(top, 5u);
  EXPECT_FALSE(Take(ParseCount("x", 0, 100), top, why));
  EXPECT_EQ(top, 5u);
  EXPECT_EQ(why, "expected a whole number from 0 to 100");

  // The enumerators must stand in the same order as the words passed to TakeChoice: "csv" is word
  // 1 and has to become kCsv, which is 1.
  enum class Form { kTable, kCsv, kJson } form = Form::kJson;
  EXPECT_TRUE(TakeChoice("csv", {"table", "csv", "json"}, form, why));
  EXPECT_EQ(form, Form::kCsv);
  EXPECT_FALSE(TakeChoice("CSV", {"table", "csv", "json"}, form, why));
  EXPECT_EQ(form, Form::kCsv);
  EXPECT_EQ(why, "expected one of 'table' 'csv' 'json'");
}

TEST(PlotName, EndsInSvg) {
  struct Case {
    const char* path;
    bool ok;
  };
  // The ending must be the last thing in the path, in lower case, with a name before it, so ".svg"
  // alone is refused.
  const Case cases[] = {{"best.svg", true}, {"dir/p.svg", true}, {"a.svg", true},    {".svg", false},
                        {"best.SVG", false}, {"best", false},     {"best.svg/", false}, {"best.svgz", false},
                        {"", false}};
  for (const Case& c : cases) {
    std::string reason;
    EXPECT_EQ(PlotNameOk(c.path, reason), c.ok) << c.path;
    EXPECT_EQ(reason, c.ok ? "" : "the plot's file name must end in '.svg'") << c.path;
  }
}

TEST(PercentOption, ABareNumberGetsTheFormToWrite) {
  struct Case {
    const char* text;
    const char* reason;  // nullptr: accepted
  };
  // The form to write is offered only where adding '%' would make a valid value. The number is
  // repeated as typed, not converted: "0.02" suggests 0.02%, not 2%.
  const Case cases[] = {
      {"2%", nullptr},
      {"2", "a percentage needs its '%' sign: '--accuracy 2%'"},
      {"0.02", "a percentage needs its '%' sign: '--accuracy 0.02%'"},
      {"2k", "a percentage needs its '%' sign"},
      {"-2", "a percentage needs its '%' sign"},
      {"", "a percentage needs its '%' sign"},
  };
  for (const Case& c : cases) {
    Parsed<double> p = PercentOption("--accuracy", c.text);
    EXPECT_EQ(p.value.has_value(), c.reason == nullptr) << c.text;
    // Accepted rows hold a null pointer here, which can't be compared as text.
    if (c.reason != nullptr) {
      EXPECT_EQ(p.reason, c.reason) << c.text;
    }
  }
}

}  // namespace
