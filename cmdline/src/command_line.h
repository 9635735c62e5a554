// The command line of a program, GNU style, from one table of its options:
// getopt_long parses it, and --help is written from the same table.
//
// A long option takes its value as the next argument or after '='
// ("--top 5", "--top=5"); any unambiguous prefix of a name will do ("--lo 35"
// for --load); options and operands come in any order; "--" ends the options
// and "-" is an operand.  The messages are getopt_long's own, without the
// program's name, which the caller puts in front (UsageError):
//   "--foo"           -> "unrecognized option '--foo'"
//   "--t 5"           -> "option '--t' is ambiguous; possibilities: '--top' '--tolerance'"
//   "--top"           -> "option '--top' requires an argument"
//   "--help=yes"      -> "option '--help' doesn't allow an argument"
//   "-x"              -> "invalid option -- 'x'"
//   "--top x"         -> "invalid argument 'x' for '--top': expected a whole number from 0 to 1000"
// the last one the table's own, with the reason its handler gave.
//
// Adding an option is one entry in a program's table, with its handler:
//   {"load", 0, "OHMS", "load across the lower leg", "--load 10k", "Target",
//    [&](std::string_view v, std::string& why) { return Take(ParseOhms(v), o.load, why); }}
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "quantity.h"

// Exit code of a usage error, in every program.
inline constexpr int kExitUsage = 2;

struct Option {
  std::string_view name;     // "load", given as --load; unique in its table
  char letter = 0;           // 'h': -h as well; 0 for a long option only
  std::string_view metavar;  // "OHMS"; empty for an option that takes no value
  // One line or more of --help, '\n' between them; the default belongs here.
  std::string_view help;
  std::string_view example;  // "--load 10k", beside the last help line; may be empty
  std::string_view group;    // heading in --help, "Target"; options of a group stand together
  // Takes the value ("" for an option without one); false, with the reason
  // when there is one to give, refuses it.
  std::function<bool(std::string_view value, std::string& reason)> apply;
  bool ends = false;  // --help and --version: the parse stops after it
};

struct CommandLine {
  bool ok = false;
  std::string message;                // when !ok
  std::vector<std::string> operands;  // in order
  bool ended = false;                 // an option with `ends` stopped the parse
};

// Parses args (the arguments after the program's name), calling the handlers
// in the order the options stand.  The first refused option or value ends the
// parse with its message.
CommandLine ParseCommandLine(const std::vector<Option>& table, const std::vector<std::string>& args);

struct HelpPage {
  std::vector<std::string_view> usage;  // "resdiv-rank [OPTION]... [REPORT]", one a line
  std::string_view about;               // lines under the usage, each ended by '\n'
  std::string_view closing;             // after the options: notes, exit status
};

// "Usage: U1\n  or:  U2\n" + about + "\n" + each group under "Group:\n", one
// option a line:
//   "  --load OHMS          load across the lower leg              --load 10k\n"
//   "  -h, --help           show this help and exit\n"
// the help after 23 columns, the example after 61 (on a line of its own when
// the help reaches there) + "\n" + closing.
std::string HelpText(const HelpPage& page, const std::vector<Option>& table);

// "resdiv-find: MESSAGE\nTry 'resdiv-find --help' for more information.\n"
std::string UsageError(std::string_view program, std::string_view message);

// The message for a refused value: "invalid argument '35' for '--load'",
// then ": " and the reason when there is one.
std::string InvalidArgument(std::string_view option, std::string_view value, std::string_view reason);

// Values that are words, not quantities.
//
// One of names, by its index: ParseChoice("csv", {"table", "csv", "json"})
// -> 1; "CSV" and "" -> "expected one of 'table' 'csv' 'json'".
struct Choice {
  bool ok = false;
  size_t index = 0;
  std::string reason;
};
Choice ParseChoice(std::string_view text, std::initializer_list<std::string_view> names);

// A handler's last step: a parsed value into its slot, converted to the
// slot's type, or false with the parse's reason and the slot untouched:
//   Take(ParseCount("5", 0, 100), top, why)  -> top == 5
//   Take(ParseCount("x", 0, 100), top, why)  -> false, why "expected a whole number from 0 to 100"
template <typename T, typename Slot>
bool Take(Parsed<T> parsed, Slot& slot, std::string& reason) {
  if (!parsed) {
    reason = parsed.reason;
    return false;
  }
  slot = static_cast<std::remove_reference_t<Slot>>(*parsed.value);
  return true;
}

// One of names into an enum whose values follow their order:
//   TakeChoice("csv", {"table", "csv", "json"}, format, why) -> format == Format(1)
template <typename Enum>
bool TakeChoice(std::string_view text, std::initializer_list<std::string_view> names, Enum& slot,
                std::string& reason) {
  Choice c = ParseChoice(text, names);
  if (!c.ok) {
    reason = c.reason;
    return false;
  }
  slot = static_cast<Enum>(c.index);
  return true;
}

// The name of a plot to write: it must end in ".svg" after at least one
// character, so that a slip ("--plot rcon.txt") never overwrites a file of
// another kind.  "best.svg" -> true; "best", "best.SVG", ".svg" -> false with
// "the plot's file name must end in '.svg'".
bool PlotNameOk(std::string_view path, std::string& reason);

// A percentage option's value, as ParsePercent takes it; a bare number gets
// the form to write: PercentOption("--accuracy", "2") refuses with "a
// percentage needs its '%' sign: '--accuracy 2%'".
Parsed<double> PercentOption(std::string_view option, std::string_view text);
