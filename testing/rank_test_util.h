// Shared by the ranker's tests: temporary directories, files, running a
// program with real stdin, stdout and stderr, and fixture reports.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace ranktest {

namespace fs = std::filesystem;

using testdir::ReadFile;
using testdir::TempDir;
using testdir::WriteFile;

struct Result {
  int code = -1;  // exit code, or 128 + signal
  std::string out;
  std::string err;
};

// Runs argv[0] with the given stdin text in directory dir; stdout is a file
// unless outPath names another (such as /dev/full).
inline Result RunProgram(const std::vector<std::string>& argv, const std::string& input, const fs::path& dir,
                  const std::string& outPath = "") {
  fs::path inFile = dir / ".stdin";
  fs::path outFile = outPath.empty() ? dir / ".stdout" : fs::path(outPath);
  fs::path errFile = dir / ".stderr";
  WriteFile(inFile.string(), input);
  std::vector<std::string> words = testdir::LaunchedWords(argv);
  std::vector<char*> args = testdir::ExecArgv(words);
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(inFile.c_str(), O_RDONLY);
    int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  Result r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (outPath.empty()) r.out = ReadFile(outFile.string());
  r.err = ReadFile(errFile.string());
  return r;
}

inline const char kHeader[] = "input voltage:10.00 output voltage:5.00\r\nbaseline set: R(-E12 <100,8k2>\r\n";

// One result line in the report's shape; the numbers are placeholders, since
// the ranker computes every figure from the names.
inline std::string ReportLine(const std::string& upper, const std::string& lower) {
  return "UpperR" + upper + " LowerR" + lower + " Vo=5.000V  Voload=4.930V  Id=5.000000 Ri:500.000\r\n";
}

// Splits text into lines at LF, dropping a CR before it.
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

}  // namespace ranktest
