// Reports for the tests: resdiv's typical run and its report's digest, and
// report lines made to order for the programs that read reports.
#pragma once

#include <regex>
#include <string>

#include "run_program.h"

namespace harness {

// The typical answers to resdiv's seven prompts, and the sha256 of their
// complete report.
inline constexpr char kTypicalAnswers[] = "10\n5\n0.02\n35\n0.125\n1000\n100\n";
inline constexpr char kTypicalReportSha256[] = "9c17f1caf5d3299b49088ff0494e7ef986a06816b70e93ce818536e5456a1bbb";

// A report's two header lines, 10 V to 5 V over E12.
inline constexpr char kHeader[] = "input voltage:10.00 output voltage:5.00\r\nbaseline set: R(-E12 <100,8k2>\r\n";

// One result line in the report's shape; the numbers are placeholders, since
// a reader computes every figure from the names:
//   ReportLine("1000", "(100-10)") -> "UpperR1000 LowerR(100-10) Vo=5.000V  Voload=4.930V  Id=5.000000 Ri:500.000\r\n"
inline std::string ReportLine(const std::string& upper, const std::string& lower) {
  return "UpperR" + upper + " LowerR" + lower + " Vo=5.000V  Voload=4.930V  Id=5.000000 Ri:500.000\r\n";
}

// resdiv's run-time error line with its location digits, which are the
// build's own, masked: "Runtime error 207 at 0040A1B2\r\n" -> "... at XXXXXXXX\r\n".
inline std::string MaskLocations(const std::string& console) {
  static const std::regex location("(Runtime error [ 0-9]{3} at )[0-9A-F]{8}\r\n");
  return std::regex_replace(console, location, "$1XXXXXXXX\r\n");
}

// The file's sha256 in hex, by coreutils' sha256sum; "" when it cannot be read.
inline std::string Sha256(const fs::path& path) {
  const Outcome summed =
      RunIn(path.parent_path(), {.command = {"/usr/bin/sha256sum", path.string()}, .buildMachine = true});
  return summed.exitCode == 0 && summed.out.size() >= 64 ? summed.out.substr(0, 64) : "";
}

}  // namespace harness
