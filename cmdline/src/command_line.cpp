#include "command_line.h"

#include <getopt.h>

#include <algorithm>
#include <cassert>

namespace {

// getopt_long's value for table entry i; above every letter, as coreutils
// numbers its long-only options.
constexpr int kFirstId = 256;

// The table entries whose name begins with name, in table order; an exact
// match alone when there is one.
std::vector<size_t> Matches(const std::vector<Option>& table, std::string_view name) {
  std::vector<size_t> found;
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i].name == name) return {i};
    if (table[i].name.starts_with(name)) found.push_back(i);
  }
  return found;
}

// What getopt_long would print for a long option it refused without naming
// one (optopt 0): arg is the whole argument, "--t=5".
std::string UnknownLong(const std::vector<Option>& table, std::string_view arg) {
  std::string_view name = arg.substr(2, arg.find('=') == std::string_view::npos ? std::string_view::npos
                                                                                 : arg.find('=') - 2);
  std::vector<size_t> found = Matches(table, name);
  if (found.size() < 2) return "unrecognized option '" + std::string(arg) + "'";
  std::string message = "option '--" + std::string(name) + "' is ambiguous; possibilities:";
  for (size_t i : found) message += " '--" + std::string(table[i].name) + "'";
  return message;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<Option>& table, const std::vector<std::string>& args) {
  // Step 1: getopt_long's tables, from ours; the names as strings of their
  // own, since a view need not end where the name does.
  std::vector<std::string> names;
  std::vector<option> longOptions;
  std::string letters = ":";  // ':' first: a missing value is told apart
  names.reserve(table.size());
  for (size_t i = 0; i < table.size(); ++i) {
    const Option& o = table[i];
    assert(!o.name.empty());
    names.emplace_back(o.name);
    int has = o.metavar.empty() ? no_argument : required_argument;
    longOptions.push_back({names.back().c_str(), has, nullptr, kFirstId + static_cast<int>(i)});
    if (o.letter != 0) letters += std::string(1, o.letter) + (o.metavar.empty() ? "" : ":");
  }
  longOptions.push_back({nullptr, 0, nullptr, 0});
  auto indexOf = [&](int id) -> size_t {
    if (id >= kFirstId) return static_cast<size_t>(id - kFirstId);
    for (size_t i = 0; i < table.size(); ++i)
      if (table[i].letter == id) return i;
    return table.size();
  };
  std::vector<std::string> words = args;
  words.insert(words.begin(), "program");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  // Step 2: the options in order.  getopt_long keeps its place in globals:
  // 0 starts afresh; its own messages are off, ours take the same words.
  CommandLine result;
  optind = 0;
  opterr = 0;
  for (;;) {
    int id = getopt_long(argc, argv.data(), letters.c_str(), longOptions.data(), nullptr);
    if (id == -1) break;
    // optopt tells the cases apart: a long option's id, a letter, or 0 for
    // a long option matching none or several, argv[optind - 1] then.
    if (id == ':') {
      result.message = optopt >= kFirstId
                           ? "option '--" + std::string(table[indexOf(optopt)].name) + "' requires an argument"
                           : std::string("option requires an argument -- '") + static_cast<char>(optopt) + "'";
      return result;
    }
    if (id == '?') {
      if (optopt >= kFirstId)
        result.message = "option '--" + std::string(table[indexOf(optopt)].name) + "' doesn't allow an argument";
      else if (optopt == 0)
        result.message = UnknownLong(table, argv[static_cast<size_t>(optind - 1)]);
      else
        result.message = std::string("invalid option -- '") + static_cast<char>(optopt) + "'";
      return result;
    }
    const Option& o = table[indexOf(id)];
    const std::string value = optarg != nullptr ? optarg : "";
    std::string reason;
    if (!o.apply(value, reason)) {
      result.message = InvalidArgument(std::string("--") + std::string(o.name), value, reason);
      return result;
    }
    if (o.ends) {
      result.ended = true;
      result.ok = true;
      return result;
    }
  }
  // Step 3: what is left, permuted behind the options, is the operands.
  for (int i = optind; i < argc; ++i) result.operands.emplace_back(argv[static_cast<size_t>(i)]);
  result.ok = true;
  return result;
}

namespace {

constexpr size_t kHelpColumn = 23;
constexpr size_t kExampleColumn = 61;

void PadTo(std::string& line, size_t column) {
  if (line.size() < column) line.append(column - line.size(), ' ');
}

}  // namespace

std::string HelpText(const HelpPage& page, const std::vector<Option>& table) {
  std::string text;
  const char* lead = "Usage: ";
  for (std::string_view u : page.usage) {
    text += lead + std::string(u) + "\n";
    lead = "  or:  ";
  }
  text += page.about;
  // Groups in the order they first stand, each option under its own.
  std::vector<std::string_view> groups;
  for (const Option& o : table)
    if (std::find(groups.begin(), groups.end(), o.group) == groups.end()) groups.push_back(o.group);
  text += "\n";
  for (std::string_view group : groups) {
    if (!group.empty()) text += std::string(group) + ":\n";
    for (const Option& o : table) {
      if (o.group != group) continue;
      std::string line = o.letter != 0 ? std::string("  -") + o.letter + ", --" : std::string("  --");
      line += o.name;
      if (!o.metavar.empty()) line += " " + std::string(o.metavar);
      // A long name pushes its help to a line of its own.
      if (line.size() + 1 > kHelpColumn) {
        text += line + "\n";
        line.clear();
      }
      std::string_view help = o.help;
      for (;;) {
        size_t end = help.find('\n');
        PadTo(line, kHelpColumn);
        line += help.substr(0, end);
        if (end == std::string_view::npos) break;
        text += line + "\n";
        line.clear();
        help.remove_prefix(end + 1);
      }
      if (!o.example.empty()) {
        if (line.size() + 1 > kExampleColumn) {
          text += line + "\n";
          line.clear();
        }
        PadTo(line, kExampleColumn);
        line += o.example;
      }
      text += line + "\n";
    }
  }
  if (!page.closing.empty()) text += "\n" + std::string(page.closing);
  return text;
}

std::string UsageError(std::string_view program, std::string_view message) {
  std::string p(program);
  return p + ": " + std::string(message) + "\nTry '" + p + " --help' for more information.\n";
}

std::string InvalidArgument(std::string_view option, std::string_view value, std::string_view reason) {
  std::string message = "invalid argument '" + std::string(value) + "' for '" + std::string(option) + "'";
  if (!reason.empty()) message += ": " + std::string(reason);
  return message;
}

Choice ParseChoice(std::string_view text, std::initializer_list<std::string_view> names) {
  Choice choice;
  for (std::string_view n : names) {
    if (n == text) {
      choice.ok = true;
      return choice;
    }
    ++choice.index;
  }
  choice.reason = "expected one of";
  for (std::string_view n : names) choice.reason += " '" + std::string(n) + "'";
  return choice;
}

bool PlotNameOk(std::string_view path, std::string& reason) {
  if (path.size() > 4 && path.ends_with(".svg")) return true;
  reason = "the plot's file name must end in '.svg'";
  return false;
}

Parsed<double> PercentOption(std::string_view option, std::string_view text) {
  Parsed<double> p = ParsePercent(text);
  // Only a plain number gets the hint: "2k" is no percentage written without its sign.
  bool plain = !text.empty() && text.find_first_not_of("0123456789.eE") == std::string_view::npos;
  if (!p && plain && ParseQuantity(text, '\0', false))
    p.reason += ": '" + std::string(option) + " " + std::string(text) + "%'";
  return p;
}
