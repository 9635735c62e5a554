// The page builds its form from resdiv-find's own option table, the one
// --help is written from, so the form and the command line never disagree:
//   {"groups":[{"title":"Target","options":[{"name":"vin","metavar":"V",
//     "help":"input voltage, divider mode","default":"","example":"--vin 24"},...]},...]}
// Groups and options stand in the table's order; "metavar" is "" for an
// option without a value; "default" is what the help says in "(default 1%)",
// "E96 (default)" or "(default: one per processor)", else "".
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "find_options.h"

namespace {

void Quote(std::string_view text, std::string& out) {
  out += '"';
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      out += ' ';  // the help's line breaks: the page lays out its own lines
    } else {
      out += c;
    }
  }
  out += '"';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// "window around Vout (default 1%)" -> "1%"; "E3 ... E96 (default) E192" -> "E96";
// "(default 5, at most 100000)" -> "5".
std::string DefaultOf(std::string_view help) {
  size_t at = help.find("(default");
  if (at == std::string_view::npos) return "";
  size_t close = help.find(')', at);
  if (close == std::string_view::npos) return "";
  std::string_view inside = Trim(help.substr(at + 8, close - at - 8));
  if (inside.starts_with(':')) inside = Trim(inside.substr(1));
  inside = inside.substr(0, inside.find(','));  // "5, at most 100000" -> "5"
  if (!inside.empty()) return std::string(inside);
  std::string_view before = Trim(help.substr(0, at));
  size_t word = before.find_last_of(" \n");
  return std::string(word == std::string_view::npos ? before : before.substr(word + 1));
}

}  // namespace

extern "C" const char* resdiv_find_option_table() {
  static std::string json;
  FindOptions options;
  FindSeen seen;
  std::vector<Option> table = FindOptionTable(options, seen);
  std::vector<std::string_view> groups;
  for (const Option& o : table) {
    bool known = false;
    for (std::string_view g : groups) known = known || g == o.group;
    if (!known) groups.push_back(o.group);
  }
  json = "{\"groups\":[";
  const char* groupComma = "";
  for (std::string_view group : groups) {
    json += groupComma;
    groupComma = ",";
    json += "{\"title\":";
    Quote(group, json);
    json += ",\"options\":[";
    const char* comma = "";
    for (const Option& o : table) {
      if (o.group != group) continue;
      json += comma;
      comma = ",";
      json += "{\"name\":";
      Quote(o.name, json);
      json += ",\"metavar\":";
      Quote(o.metavar, json);
      json += ",\"help\":";
      Quote(o.help, json);
      json += ",\"default\":";
      Quote(DefaultOf(o.help), json);
      json += ",\"example\":";
      Quote(o.example, json);
      json += "}";
    }
    json += "]}";
  }
  json += "]}";
  return json.c_str();
}
