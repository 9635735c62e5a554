// STUB: replaced by the text channel implementation.
#include "textio/channel.h"
// Handles 0 and 1 are standard input and standard output.
TextChannel consoleInput = ConsoleChannel(0);
TextChannel consoleOutput = ConsoleChannel(1);
// Sets just the handle; the other fields keep whatever TextChannel's own initialization gives
// them.
TextChannel ConsoleChannel(int fd) { TextChannel ch; ch.standardHandle = fd; return ch; }
WriteCallFn channelWriteCall = nullptr;
void WriteText(TextChannel&, std::string_view) {}
void WriteReal(TextChannel&, Extended, int, int) {}
void WriteLine(TextChannel&) {}
int WriteBlock(TextChannel&) { return 0; }
void CreateTextFile(TextChannel&, const char*) {}
void CloseTextFile(TextChannel&) {}
void CloseOpenFileChannels() {}
