// What the tests read back a program's output with: its lines, a strict
// CSV reader, and the Python checkers of JSON and SVG (a parser other than
// the program's own).
#pragma once

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.h"

// The system's python3, found once for the whole build, and this folder.
#ifndef RESDIV_PYTHON3
#define RESDIV_PYTHON3 "python3"
#endif
#ifndef RESDIV_TESTING_DIR
#define RESDIV_TESTING_DIR "testing"
#endif

namespace harness {

// Lines at LF, a CR before it dropped: "a\r\nb\n" -> {"a", "b"}, "a\nb" -> {"a", "b"}.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream s(text);
  while (std::getline(s, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Lines that each end in CR LF, as resdiv writes them; a last one without
// says so: "a\r\nb" -> {"a", "b<no CR LF>"}, "a\nb\r\n" -> {"a\nb"}.
inline std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start) + "<no CR LF>");
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Strict RFC 4180: every record ends in CRLF, quoted fields double their
// quotes, a bare quote or CR or LF outside quotes is an error.  Returns false
// on any departure.
inline bool ReadCsvStrict(const std::string& text, std::vector<std::vector<std::string>>& records) {
  records.clear();
  std::vector<std::string> record;
  std::string field;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '"') {
      ++i;
      for (;;) {
        if (i >= text.size()) return false;
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += text[i++];
      }
    } else {
      while (i < text.size() && text[i] != ',' && text[i] != '\r') {
        if (text[i] == '"' || text[i] == '\n') return false;
        field += text[i++];
      }
    }
    if (i >= text.size()) return false;  // the last record needs its CRLF
    if (text[i] == ',') {
      record.push_back(field);
      field.clear();
      ++i;
      continue;
    }
    if (text.compare(i, 2, "\r\n") != 0) return false;
    record.push_back(field);
    field.clear();
    records.push_back(record);
    record.clear();
    i += 2;
  }
  for (const auto& r : records)
    if (r.size() != records.front().size()) return false;
  return true;
}

// The checkers of this folder: check_json.py (a ranked list), check_svg.py (a plot).
inline const fs::path kCheckers = RESDIV_TESTING_DIR;

// Runs a Python checker on file, in dir: its standard output, or "FAILED: "
// and what it said.
//   RunChecker(kCheckers / "check_svg.py", dir.File("plot.svg"), dir.path()) -> "points 49 listed 3 ..."
inline std::string RunChecker(const fs::path& script, const std::string& file, const fs::path& dir) {
  const Outcome checked =
      RunIn(dir, {.command = {RESDIV_PYTHON3, script.string(), file}, .buildMachine = true});
  return checked.exitCode == 0 ? checked.out : "FAILED: " + checked.out + checked.err;
}

}  // namespace harness
