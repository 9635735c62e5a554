// The long options a text names, for the tests that keep each program's
// option table, --help and manual page from drifting apart.
#pragma once

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace harness {

// Every "--name" in text, name being a letter, then letters, digits and '-'
// (a trailing '-' is punctuation): "--load 35k, --max-parts." -> {"--load", "--max-parts"}.
inline std::set<std::string> OptionsNamed(const std::string& text) {
  std::set<std::string> names;
  static const std::regex option("--[a-z][a-z0-9-]*[a-z0-9]|--[a-z]");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
    names.insert(it->str());
  return names;
}

// A manual page's source with groff's minus signs, "\-", as the '-' a user
// types; the rest stays as it is.
inline std::string ManPageText(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  std::string text = s.str();
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\\-") == 0) {
      plain += '-';
      ++i;
    } else {
      plain += text[i];
    }
  }
  return plain;
}

}  // namespace harness
