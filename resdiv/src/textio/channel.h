// Text channels: buffered 8-bit text streams on standard input, standard
// output or a named file, each with a 128-byte buffer.
//
// Every line end written is CR LF.  A channel whose handle is a character
// device (a terminal, /dev/null) writes its buffer out at each line end; a
// file or a pipe leaves in 128-byte blocks and the rest when it is closed.
// Failures never end the run here: they store their number in ioResult
// (textio/io_result.h) for the next CheckIo.  Every system call goes
// through the table of textio/system_calls.h, where tests replace one.
//
//   WriteText(consoleOutput, "DERIVING..."); WriteLine(consoleOutput);
//     -> "DERIVING...\r\n" waits in the buffer (pipe) or is written (terminal)
//   WriteReal(reportFile, 5.0L, 2, 3)  -> "5.000"
//
// Failure numbers: 105 (write on a channel that is not open for output, or a
// handle whose type cannot be determined), 103 (line-end flush or closing of
// a closed file channel), 104 (standard input cannot be opened), otherwise
// the platform's errno, passed on unchanged.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "arith/extended.h"

inline constexpr int kChannelBufferSize = 128;
inline constexpr int kMaxChannelName = 259;

enum class ChannelState : uint8_t { kClosed, kInput, kOutput };
enum class ChannelKind : uint8_t { kConsole, kFile };

struct TextChannel {
  ChannelState state = ChannelState::kClosed;
  ChannelKind kind = ChannelKind::kConsole;
  // The platform handle the console channel takes when it opens (0 or 1 for
  // the process's channels; tests bind other descriptors).
  int standardHandle = -1;
  int handle = -1;
  bool crlfLineEnds = true;   // line-end style flag; also enables the Ctrl-Z end mark on input
  bool lineEndFlush = false;  // chosen at opening: set for character devices
  bool blockLost = false;     // output: a block write failed since the opening
  int position = 0;           // output: bytes waiting; input: next unread byte
  int count = 0;              // input only: bytes held
  uint8_t buffer[kChannelBufferSize] = {};
  char name[kMaxChannelName + 1] = {};
};

// The process's console channels, closed until their first use.
extern TextChannel consoleInput;
extern TextChannel consoleOutput;

// A console-kind channel that opens on descriptor fd at its first use.
TextChannel ConsoleChannel(int fd);

inline constexpr int kEndOfInput = -1;
// The next byte of an input channel, or kEndOfInput: at the end of input (a
// read of 0 bytes, a broken pipe, a Ctrl-Z byte while the CR LF flag is set;
// permanent) or on a failure, whose number goes to ioResult.  A closed
// console channel opens for input at its first read.
int GetInputChar(TextChannel& ch);
// Delivers the byte GetInputChar returned last once more.
void PushBack(TextChannel& ch);

void WriteText(TextChannel& ch, std::string_view s);
// WriteText of each of the consecutive texts of bytes, text k ending at
// ends[k] (the last at bytes.size()), with the same bytes, block writes and
// failures: a text whose block write fails loses the rest of its bytes, the
// texts after it go on.  While no write fails, the bytes are copied in runs.
//   WriteTexts(ch, "UpperR1000\r\n", {6, 10, 12}) is WriteText of "UpperR", "1000", "\r\n"
void WriteTexts(TextChannel& ch, std::string_view bytes, std::span<const uint16_t> ends);
// WriteTexts in two steps, so that a caller whose texts' ends are dear to
// find finds them only after a failure.  On a channel open for output:
// PutUntilFailure copies bytes in, writing out each block they fill, and
// returns bytes.size(); when a block write fails (its errno in ioResult) it
// stops there and returns the bytes taken, up to that block's end.
//   128 - 60 bytes waiting, PutUntilFailure(ch, 100 bytes) -> 100, one block written, 32 waiting
size_t PutUntilFailure(TextChannel& ch, std::string_view bytes);
// Then, when it took done < bytes.size(): the text that filled the failed
// block drops its rest, the texts after it go on, as WriteTexts does (done 0:
// every text, as WriteText of each in turn).
void WriteTextsAfterFailure(TextChannel& ch, std::string_view bytes, std::span<const uint16_t> ends, size_t done);
// Renders x with RealToText; widths above 255 get width - 255 extra blanks in front.
void WriteReal(TextChannel& ch, Extended x, int width, int decimals);
void WriteLine(TextChannel& ch);
// Writes out the buffer with one (completed) write call; returns 0 or the
// failure's errno.  The buffer is empty afterwards either way.
int WriteBlock(TextChannel& ch);

// Binds ch to the named file, created (0666 minus umask) or emptied; a
// symbolic link of that name is not followed but refused (ELOOP).  Others
// may read it while it is open; a second writer taking the same lock (a
// second resdiv in the same directory) is refused.  On failure ch stays
// closed and ioResult holds the errno (or 105).
void CreateTextFile(TextChannel& ch, const char* name);
// Writes out the buffer and closes a file channel; the console channel keeps
// its handle and stays open.  103 on a closed channel.
void CloseTextFile(TextChannel& ch);
// Closes every file channel still open, ignoring failures (end of a run that
// did not reach its own closing).  Its buffer is written out only while every
// earlier block reached the file: after a lost block the file ends at its
// last whole block, with nothing appended after the gap.
void CloseOpenFileChannels();
