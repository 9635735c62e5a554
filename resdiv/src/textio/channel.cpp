// The text channels: the console opened at its first read or write, named
// text files, 128-byte buffering and the line-end flush.
#include "textio/channel.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "textio/io_result.h"
#include "textio/real_format.h"
#include "textio/run_state.h"
#include "textio/system_calls.h"

namespace {

// The open file channels stand in the run's record, so that a run ending
// early can still write out their buffers.
void RegisterOpenFile(TextChannel& ch) {
  TextChannel** const first = std::begin(runState.openFiles);
  TextChannel** const last = std::end(runState.openFiles);
  TextChannel** slot = std::find(first, last, &ch);
  if (slot == last) slot = std::find(first, last, nullptr);
  // A full registry only loses the early-end write-out, never the channel.
  if (slot != last) *slot = &ch;
}

void UnregisterOpenFile(TextChannel& ch) {
  std::replace(std::begin(runState.openFiles), std::end(runState.openFiles), &ch, static_cast<TextChannel*>(nullptr));
}

// Line-end flush for character devices (terminals, ptys, /dev/null); files,
// pipes and sockets leave in whole blocks.  False when the type is unknown.
bool ChooseLineEndFlush(TextChannel& ch) {
  struct stat st;
  if (systemCalls.fstat.current(ch.handle, &st) != 0) return false;
  ch.lineEndFlush = S_ISCHR(st.st_mode);
  return true;
}

void ResetForOutput(TextChannel& ch) {
  ch.state = ChannelState::kOutput;
  ch.crlfLineEnds = true;
  ch.lineEndFlush = false;
  ch.blockLost = false;
  ch.position = 0;
  ch.count = 0;
}

void OpenConsoleOutput(TextChannel& ch) {
  ResetForOutput(ch);
  ch.handle = ch.standardHandle;
  if (systemCalls.fcntl.current(ch.handle, F_GETFD) == -1) {
    runState.ioResult = errno;
    ch.state = ChannelState::kClosed;
    ch.handle = -1;
    return;
  }
  if (!ChooseLineEndFlush(ch)) {
    // The console handle is not ours to close: releasing it is not keeping it.
    ch.state = ChannelState::kClosed;
    ch.handle = -1;
    runState.ioResult = kErrOutputNotOpen;
  }
}

// PutBytes when the bytes fill the buffer or the channel is not open for
// output yet.
[[gnu::noinline]] bool PutBytesThroughBlocks(TextChannel& ch, const char* bytes, size_t size) {
  if (ch.state != ChannelState::kOutput) {
    // A console channel reading input is not reopened for writing.
    if (ch.kind == ChannelKind::kConsole && ch.state == ChannelState::kClosed) OpenConsoleOutput(ch);
    if (ch.state != ChannelState::kOutput) {
      runState.ioResult = kErrOutputNotOpen;
      return false;
    }
  }
  while (size > 0) {
    const size_t room = static_cast<size_t>(kChannelBufferSize - ch.position);
    const size_t n = std::min(room, size);
    std::memcpy(ch.buffer + ch.position, bytes, n);
    ch.position += static_cast<int>(n);
    bytes += n;
    size -= n;
    if (ch.position == kChannelBufferSize) {
      if (const int err = WriteBlock(ch); err != 0) {
        runState.ioResult = err;
        return false;
      }
    }
  }
  return true;
}

// Appends bytes, writing out every full buffer.  Returns false when the
// operation's remaining text is to be dropped (channel not open, or a block
// write failed; ioResult holds why).
bool PutBytes(TextChannel& ch, const char* bytes, size_t size) {
  // Most texts are short and fit with room to spare: no block to write.
  if (ch.state == ChannelState::kOutput && size < static_cast<size_t>(kChannelBufferSize - ch.position)) {
    std::memcpy(ch.buffer + ch.position, bytes, size);
    ch.position += static_cast<int>(size);
    return true;
  }
  return PutBytesThroughBlocks(ch, bytes, size);
}

constexpr uint8_t kEndMark = 26;  // Ctrl-Z: end of input while the CR LF flag is set

bool OpenConsoleInput(TextChannel& ch) {
  // Step 1: open, with an empty buffer.
  ch.crlfLineEnds = true;
  ch.state = ChannelState::kInput;
  ch.position = 0;
  ch.count = 0;
  // Step 2: the descriptor must exist; console, file and pipe read alike.
  ch.handle = ch.standardHandle;
  if (systemCalls.fcntl.current(ch.handle, F_GETFD) == -1) {
    runState.ioResult = errno;
    ch.state = ChannelState::kClosed;
    ch.handle = -1;
  }
  // Step 3: the next GetInputChar tries again.
  if (ch.state != ChannelState::kInput) {
    runState.ioResult = kErrInputNotOpen;
    return false;
  }
  return true;
}

// One read of at most a buffer load; returns 0 or the failure's errno.
int FillInputBuffer(TextChannel& ch) {
  ch.position = 0;
  ch.count = 0;
  ssize_t got;
  do {
    got = systemCalls.read.current(ch.handle, ch.buffer, kChannelBufferSize);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return errno == EPIPE ? 0 : errno;
  ch.count = static_cast<int>(got);
  return 0;
}

}  // namespace

TextChannel consoleInput = ConsoleChannel(0);
TextChannel consoleOutput = ConsoleChannel(1);

TextChannel ConsoleChannel(int fd) {
  TextChannel ch;
  ch.kind = ChannelKind::kConsole;
  ch.standardHandle = fd;
  return ch;
}

int WriteBlock(TextChannel& ch) {
  const uint8_t* next = ch.buffer;
  size_t left = static_cast<size_t>(ch.position);
  ch.position = 0;
  // A pipe or an interrupted call may take part of a block; the rest follows
  // at once, so a block is either written whole or reported as failed.
  while (left > 0) {
    const ssize_t done = systemCalls.write.current(ch.handle, next, left);
    if (done < 0) {
      if (errno == EINTR) continue;
      ch.blockLost = true;
      return errno;
    }
    // write(2) taking nothing from a non-empty block would loop forever.
    if (done == 0) {
      ch.blockLost = true;
      return EIO;
    }
    next += done;
    left -= static_cast<size_t>(done);
  }
  return 0;
}

int GetInputChar(TextChannel& ch) {
  if (ch.state != ChannelState::kInput) {
    // An output channel is not taken over: its waiting text would be lost.
    if (ch.state != ChannelState::kClosed || ch.kind != ChannelKind::kConsole) {
      runState.ioResult = kErrInputNotOpen;
      return kEndOfInput;
    }
    if (!OpenConsoleInput(ch)) return kEndOfInput;
  }
  if (ch.position >= ch.count) {
    if (const int err = FillInputBuffer(ch); err != 0) {
      runState.ioResult = err;
      return kEndOfInput;
    }
    if (ch.count == 0) {
      // The mark makes the end permanent without another read.
      if (ch.crlfLineEnds) {
        ch.buffer[0] = kEndMark;
        ch.count = 1;
      }
      return kEndOfInput;
    }
  }
  const uint8_t c = ch.buffer[ch.position];
  if (ch.crlfLineEnds && c == kEndMark) return kEndOfInput;
  ++ch.position;
  return c;
}

void PushBack(TextChannel& ch) { --ch.position; }

void WriteText(TextChannel& ch, std::string_view s) { PutBytes(ch, s.data(), s.size()); }

size_t PutUntilFailure(TextChannel& ch, std::string_view bytes) {
  size_t done = 0;  // the bytes already taken
  for (;;) {
    const size_t room = static_cast<size_t>(kChannelBufferSize - ch.position);
    const size_t left = bytes.size() - done;
    if (left < room) {
      std::memcpy(ch.buffer + ch.position, bytes.data() + done, left);
      ch.position += static_cast<int>(left);
      return bytes.size();
    }
    std::memcpy(ch.buffer + ch.position, bytes.data() + done, room);
    ch.position = kChannelBufferSize;
    done += room;
    if (const int err = WriteBlock(ch); err != 0) {
      runState.ioResult = err;
      return done;
    }
  }
}

void WriteTextsAfterFailure(TextChannel& ch, std::string_view bytes, std::span<const uint16_t> ends, size_t done) {
  // The text that filled the block drops its rest, as WriteText does.
  if (done > 0) done = *std::lower_bound(ends.begin(), ends.end(), done);
  size_t start = 0;
  for (const uint16_t end : ends) {
    if (end > done) WriteText(ch, bytes.substr(std::max(start, done), end - std::max(start, done)));
    start = end;
  }
}

void WriteTexts(TextChannel& ch, std::string_view bytes, std::span<const uint16_t> ends) {
  if (ch.state == ChannelState::kOutput) {
    if (const size_t done = PutUntilFailure(ch, bytes); done < bytes.size())
      WriteTextsAfterFailure(ch, bytes, ends, done);
    return;
  }
  WriteTextsAfterFailure(ch, bytes, ends, 0);
}

void WriteReal(TextChannel& ch, Extended x, int width, int decimals) {
  // Negative widths and decimals are never used; they render as 0.
  width = std::max(width, 0);
  decimals = std::max(decimals, 0);
  // Widths above the rendering's 255 characters get their blanks here, first.
  static constexpr char kBlanks[kChannelBufferSize + 1] =
      "                                                                "
      "                                                                ";
  for (int pad = width - kMaxRealText; pad > 0; pad -= kChannelBufferSize) {
    if (!PutBytes(ch, kBlanks, static_cast<size_t>(std::min(pad, kChannelBufferSize)))) return;
  }
  const RealText t = RealToText(x, std::min(width, kMaxRealText), decimals);
  PutBytes(ch, t.chars, static_cast<size_t>(t.length));
}

void WriteLine(TextChannel& ch) {
  if (ch.crlfLineEnds) {
    PutBytes(ch, "\r\n", 2);
  } else {
    PutBytes(ch, "\n", 1);
  }
  if (ch.state == ChannelState::kOutput) {
    if (ch.lineEndFlush) {
      if (const int err = WriteBlock(ch); err != 0) runState.ioResult = err;
    }
  } else if (ch.kind == ChannelKind::kFile) {
    runState.ioResult = kErrFileNotOpen;
  }
}

void CreateTextFile(TextChannel& ch, const char* name) {
  // Step 1: a fresh file channel.
  UnregisterOpenFile(ch);
  ResetForOutput(ch);
  ch.state = ChannelState::kClosed;
  ch.kind = ChannelKind::kFile;
  ch.handle = -1;
  ch.name[0] = '\0';
  const size_t length = std::strlen(name);
  if (length > static_cast<size_t>(kMaxChannelName)) {
    // Cutting the name would create some other file.
    runState.ioResult = ENAMETOOLONG;
    return;
  }
  std::memcpy(ch.name, name, length + 1);

  // Step 2: open without emptying, so that a file another run holds is
  // refused before any of its text is destroyed.  A symbolic link is refused
  // (ELOOP) rather than followed: in a shared directory another user could
  // aim it at any file the runner may write.
  const int fd = systemCalls.open.current(ch.name, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd == -1) {
    runState.ioResult = errno;
    return;
  }
  // Step 3: the exclusive lock keeps a second writer (a second run in the
  // same directory) out; readers are not affected.
  if (systemCalls.flock.current(fd, LOCK_EX | LOCK_NB) != 0) {
    runState.ioResult = errno;
    systemCalls.close.current(fd);
    return;
  }
  ch.handle = fd;
  struct stat st;
  if (systemCalls.fstat.current(fd, &st) != 0) {
    runState.ioResult = kErrOutputNotOpen;
    systemCalls.close.current(fd);
    ch.handle = -1;
    return;
  }
  // Step 4: empty a regular file; devices and FIFOs have no length to cut.
  if (S_ISREG(st.st_mode) && systemCalls.ftruncate.current(fd, 0) != 0) {
    runState.ioResult = errno;
    systemCalls.close.current(fd);
    ch.handle = -1;
    return;
  }
  ch.lineEndFlush = S_ISCHR(st.st_mode);
  ch.state = ChannelState::kOutput;
  RegisterOpenFile(ch);
}

void CloseTextFile(TextChannel& ch) {
  if (ch.state == ChannelState::kClosed) {
    runState.ioResult = kErrFileNotOpen;
    return;
  }
  if (ch.state == ChannelState::kOutput) {
    if (const int err = WriteBlock(ch); err != 0) {
      runState.ioResult = err;
      return;
    }
  }
  if (ch.kind == ChannelKind::kConsole) return;
  UnregisterOpenFile(ch);
  ch.state = ChannelState::kClosed;
  const int fd = ch.handle;
  ch.handle = -1;
  if (systemCalls.close.current(fd) != 0) runState.ioResult = errno;
}

void CloseOpenFileChannels() {
  const int32_t kept = runState.ioResult;
  for (TextChannel* ch : runState.openFiles) {
    if (ch == nullptr) continue;
    if (ch->blockLost) ch->position = 0;
    CloseTextFile(*ch);
  }
  // A close that failed keeps its channel registered; this is the last chance.
  std::fill(std::begin(runState.openFiles), std::end(runState.openFiles), nullptr);
  runState.ioResult = kept;
}
