// The whole program behind main(): options, candidates, the search, the list.
//
// Exit codes and message shapes:
//   0  a list was written, or the divider of --upper and --lower checked
//      meets every limit
//   1  the divider checked does not meet a limit, each such on standard error:
//        "resdiv-find: limit not met: current at most 500 uA: current 640 uA"
//      no divider meets the limits, with the reason on standard error:
//        "resdiv-find: no divider within 1% of 3 V loaded; closest with 2 parts: ..."
//      or a file that cannot be read or written:
//        "resdiv-find: parts.txt:3: '4k7k': two multipliers"
//   2  usage error: "resdiv-find: unrecognized option '--foo'" and a hint line
#pragma once

#include <string>
#include <vector>

#include "command_line.h"
#include "output.h"

inline constexpr int kFindOk = 0;
// No divider meets the limits, a checked one fails one, or a file cannot be
// read or written.
inline constexpr int kFindFailure = 1;
inline constexpr int kFindUsage = kExitUsage;

// The processors this process may run on (its affinity mask, as taskset
// sets it), at least 1: the default number of search threads.
int AvailableProcessors();

// args excludes the program name; out receives the list (or help, version),
// err the messages, each line ended by "\n".
int RunFind(const std::vector<std::string>& args, TextSink& out, std::string& err);
