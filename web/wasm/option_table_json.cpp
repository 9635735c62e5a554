// The page builds its form from resdiv-find's own options: this returns them
// as JSON, read from the help text the command line prints, so the form and
// --help never disagree.
//   {"groups":[{"title":"Target","options":[{"name":"vin","metavar":"V",
//     "help":"input voltage, divider mode","default":"","example":"--vin 24"},...]},...]}
// Options without a value have "metavar":"".
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "find_options.h"

namespace {

void Quote(std::string_view text, std::string& out) {
  out += '"';
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      out += ' ';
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

struct Entry {
  std::string name, metavar, help, example;
};

struct Group {
  std::string title;
  std::vector<Entry> entries;
};

// "  --vin V              input voltage, divider mode           --vin 24"
// The example starts at the first "--" after the help text's column.
void AddText(Entry& e, std::string_view text) {
  size_t example = text.find(" --");
  if (example != std::string_view::npos) {
    e.example = std::string(Trim(text.substr(example)));
    text = text.substr(0, example);
  }
  text = Trim(text);
  if (text.empty()) return;
  if (!e.help.empty()) e.help += ' ';
  e.help += text;
}

std::vector<Group> Groups() {
  std::vector<Group> groups;
  std::string help = FindHelpText();
  size_t helpColumn = 0;
  for (size_t pos = 0; pos < help.size();) {
    size_t end = help.find('\n', pos);
    if (end == std::string::npos) end = help.size();
    std::string_view line(help.data() + pos, end - pos);
    pos = end + 1;
    if (line.empty()) continue;
    if (line[0] != ' ') {
      if (line.back() == ':' || line.find("):") != std::string_view::npos) {
        size_t cut = std::min(line.find(':'), line.find(" ("));
        groups.push_back({std::string(line.substr(0, cut)), {}});
      }
      continue;
    }
    if (groups.empty()) continue;
    std::string_view text = Trim(line);
    size_t indent = line.size() - text.size();
    // An option starts near the margin; deeper lines continue the one before.
    if (indent <= 6 && (text.starts_with("--") || text.starts_with("-h"))) {
      size_t longName = text.find("--");
      std::string_view rest = text.substr(longName + 2);
      size_t nameEnd = rest.find_first_of(" =");
      Entry e;
      e.name = std::string(rest.substr(0, nameEnd));
      rest = nameEnd == std::string_view::npos ? std::string_view() : rest.substr(nameEnd);
      // The metavar is the word after the name, when one space sets it off.
      if (rest.size() > 1 && rest[0] == ' ' && rest[1] != ' ') {
        size_t metaEnd = rest.find(' ', 1);
        e.metavar = std::string(rest.substr(1, metaEnd - 1));
        rest = metaEnd == std::string_view::npos ? std::string_view() : rest.substr(metaEnd);
      }
      helpColumn = static_cast<size_t>(rest.data() - line.data()) + (rest.size() - Trim(rest).size());
      AddText(e, rest);
      groups.back().entries.push_back(std::move(e));
    } else if (!groups.back().entries.empty() && helpColumn > 0) {
      AddText(groups.back().entries.back(), line);
    }
  }
  return groups;
}

// "(default 1%)" -> "1%"; "E96 (default)" and "(default: one per processor)" as said.
std::string DefaultOf(const std::string& help) {
  size_t at = help.find("(default");
  if (at == std::string::npos) return "";
  size_t close = help.find(')', at);
  std::string inside = help.substr(at + 8, close - at - 8);
  if (inside.empty()) {
    size_t wordEnd = help.rfind(' ', at - 1);
    size_t wordStart = help.rfind(' ', wordEnd - 1);
    return help.substr(wordStart + 1, wordEnd - wordStart - 1);
  }
  return std::string(Trim(inside[0] == ':' ? std::string_view(inside).substr(1) : std::string_view(inside)));
}

}  // namespace

extern "C" const char* resdiv_find_option_table() {
  static std::string json;
  json = "{\"groups\":[";
  const char* groupComma = "";
  for (const Group& g : Groups()) {
    json += groupComma;
    groupComma = ",";
    json += "{\"title\":";
    Quote(g.title, json);
    json += ",\"options\":[";
    const char* comma = "";
    for (const Entry& e : g.entries) {
      json += comma;
      comma = ",";
      json += "{\"name\":";
      Quote(e.name, json);
      json += ",\"metavar\":";
      Quote(e.metavar, json);
      json += ",\"help\":";
      Quote(e.help, json);
      json += ",\"default\":";
      Quote(DefaultOf(e.help), json);
      json += ",\"example\":";
      Quote(e.example, json);
      json += "}";
    }
    json += "]}";
  }
  json += "]}";
  return json.c_str();
}
