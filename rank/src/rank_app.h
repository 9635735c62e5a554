// The whole program behind main(): options, the report, the list, the plot.
//
// Exit codes and message shapes:
//   0  success (a report with no result line gives an empty list)
//   1  bad data or an unreadable or unwritable file:
//        "resdiv-rank: rcon.txt:3: truncated line: expected \" Ri:\""
//        "resdiv-rank: rcon.txt: No such file or directory"
//   2  usage error: "resdiv-rank: unrecognized option '--foo'" and a hint line
#pragma once

#include <string>
#include <vector>

#include "command_line.h"
#include "output.h"

inline constexpr int kExitOk = 0;
inline constexpr int kExitBadData = 1;
// kExitUsage (2) comes with the command line.

// args excludes the program name; out receives the list (or help, version),
// err the messages, each line ended by "\n".
int RunRank(const std::vector<std::string>& args, TextSink& out, std::string& err);
int RunRank(const std::vector<std::string>& args, std::string& out, std::string& err);
