/*
 * Checks how a run ends: the exit code and report line for a run-time error, a plain stop, a lost
 * write, exhausted memory, a floating-point trap and a stack overflow. Each death test runs its
 * block in a child process, which first calls StdoutToStderr, then StartRun where traps are
 * needed, so changes to runState, systemCalls or resource limits vanish with the child. The
 * FloatEnvironment tests change the mode of the test process itself and so must end in masked
 * mode. The TrapNumber tests call the mapping functions directly, without raising a fault.
 */
#include "process/run_errors.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ios>
#include <limits>
#include <new>
#include <string>
#include <string_view>

#include "arith/extended.h"
#include "calc/candidates.h"
#include "textio/channel.h"
#include "textio/system_calls.h"

namespace {

using ::testing::ExitedWithCode;

// Inside a death test: standard output (the report line and the console
// channel) goes to stderr, where the test reads it.
void StdoutToStderr() {
  dup2(STDERR_FILENO, STDOUT_FILENO);
  // A new channel and a reset run state come before the tested call, so that state inherited from
  // the parent process does not show up in the matched text.
  consoleOutput = ConsoleChannel(STDOUT_FILENO);
  ResetRunState();
}

// The number is padded with blanks to three columns and the location with zeros to eight uppercase
// hex digits, so 2 and 0x1234 give "  2" and "00001234". The anchors make the pattern cover all of
// stderr, so extra output fails the test too.
TEST(RunErrorDeathTest, ReportLineLayout) {
  struct Case {
    int32_t number;
    uint32_t location;
    const char* line;
  };
  const Case cases[] = {
      {106, 0x12345, "^Runtime error 106 at 00012345\r\n$"},
      {2, 0x1234, "^Runtime error   2 at 00001234\r\n$"},
      {28, 0xDEADBEEF, "^Runtime error  28 at DEADBEEF\r\n$"},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          StdoutToStderr();
          RunErrorExit(c.number, c.location);
        },
        ExitedWithCode(c.number), c.line);
  }
}

// The text is still held in the channel when the error strikes, so the exit must flush it before
// it writes its own line.
TEST(RunErrorDeathTest, ConsoleTextComesBeforeTheReportLine) {
  EXPECT_EXIT(
      {
        StdoutToStderr();
        WriteText(consoleOutput, "waiting");
        RunErrorExit(200, 1);
      },
      ExitedWithCode(200), "^waitingRuntime error 200 at 00000001\r\n$");
}

// 256 + 28 is 284, or 0x11C, whose low byte is 28. An exit status keeps only eight bits anyway, so
// it is the number in the printed line that proves the masking.
TEST(RunErrorDeathTest, CheckIoReportsTheLowEightBits) {
  EXPECT_EXIT(
      {
        StdoutToStderr();
        runState.ioResult = 256 + 28;
        CheckIo();
      },
      ExitedWithCode(28), "^Runtime error  28 at [0-9A-F]{8}\r\n$");
}

// The empty pattern requires that nothing is printed, and the exit code is the one passed in, not
// the pending 105.
TEST(RunErrorDeathTest, StopRunIgnoresAPendingError) {
  EXPECT_EXIT(
      {
        StdoutToStderr();
        runState.ioResult = 105;
        StopRun(kExitStop);
      },
      ExitedWithCode(kExitStop), "^$");
}

// Takes the place of the write system call; ENOSPC is 28 on Linux, the number the test below
// expects as the run-time error.
ssize_t FailWithNoSpace(int, const void*, size_t) {
  errno = ENOSPC;
  return -1;
}

// WriteText only buffers these few bytes, so the failure first appears when EndRun flushes them.
// The report line must come out even while the replacement is in place.
TEST(RunErrorDeathTest, NormalEndWithLostConsoleTextIsAnError) {
  EXPECT_EXIT(
      {
        StdoutToStderr();
        WriteText(consoleOutput, "last words");
        systemCalls.write.current = FailWithNoSpace;
        EndRun();
      },
      ExitedWithCode(28), "^Runtime error  28 at [0-9A-F]{8}\r\n$");
}

// Leaves the process room for only `bytes` more of address space.
void LimitAddressSpaceToUsedPlus(rlim_t bytes) {
  // The first field of statm is the total address space in pages, the same quantity RLIMIT_AS
  // bounds. With 1000 pages of 4096 bytes and 256 KB to spare, the limit is 4096000 + 262144
  // bytes. Call it only in a child process, since the lowered hard limit cannot be raised again
  // without privilege.
  long pages = 0;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1) std::abort();
  std::fclose(statm);
  const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + bytes;
  const rlimit both{limit, limit};
  setrlimit(RLIMIT_AS, &both);
}

TEST(RunErrorDeathTest, ExhaustedHeap) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer answers a failed allocation itself";
#endif
  // No address space can hold 2^62 bytes, so the request fails at once without using up memory.
  // Calling operator new directly matters, because a compiler may drop an unused new expression.
  EXPECT_EXIT(
      {
        StdoutToStderr();
        static_cast<void>(::operator new(std::size_t{1} << 62));
      },
      ExitedWithCode(kErrHeapExhausted), "^Runtime error 203 at [0-9A-F]{8}\r\n$");
}

// A candidate set is mapped on its own; no room left for its 740 KB.
TEST(RunErrorDeathTest, NoRoomForACandidateSet) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves its own address space";
#endif
  if (std::string_view(RESDIV_LAUNCHER) != "")
    GTEST_SKIP() << "an emulator maps the program's memory from its own reservation, past the limit";
  EXPECT_EXIT(
      {
        StdoutToStderr();
        LimitAddressSpaceToUsedPlus(256 << 10);
        static_cast<void>(NewSet());
      },
      ExitedWithCode(kErrHeapExhausted), "^Runtime error 203 at [0-9A-F]{8}\r\n$");
}

// Volatile keeps the compiler from working out the operations below in advance; they have to
// execute at run time to trap.
volatile float zero = 0.0f;
volatile float big = 1e38f;

TEST(RunErrorDeathTest, FloatingPointTrapsEndTheRunAtTheOperation) {
  struct Case {
    const char* what;
    std::function<float()> operation;
    int32_t number;
  };
  // In the last case 1e39 still fits Extended but exceeds the largest single, about 3.4e38, so the
  // store traps and not the multiplication.
  const Case cases[] = {
      {"division by zero", [] { return StoreSingle(Extended(1) / Extended(zero)); }, 200},
      {"zero by zero", [] { return StoreSingle(Extended(zero) / Extended(zero)); }, 207},
      {"store beyond single range", [] { return StoreSingle(Extended(big) * Extended(10)); }, 205},
  };
  // If an operation failed to trap, "not reached" would precede the report line and break the
  // anchored pattern. Passing the result on keeps the operation in use.
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          StdoutToStderr();
          StartRun();
          const float result = c.operation();
          WriteText(consoleOutput, "not reached");
          RunErrorExit(static_cast<int32_t>(result), 1);
        },
        ExitedWithCode(c.number), "^Runtime error [ 0-9]{3} at [0-9A-F]{8}\r\n$")
        << c.what;
  }
}

// The product 1e-60 is an ordinary Extended value but lies far below the smallest single denormal,
// about 1.4e-45, so the store gives 0. The empty pattern matches any output; the exit code 42
// alone decides.
TEST(RunErrorDeathTest, UnderflowAndDenormalsDoNotTrap) {
  EXPECT_EXIT(
      {
        StdoutToStderr();
        StartRun();
        volatile float tiny = 1e-30f;
        const float result = StoreSingle(Extended(tiny) * Extended(tiny));
        StopRun(result == 0.0f ? 42 : 43);
      },
      ExitedWithCode(42), "");
}

#if defined(RESDIV_NATIVE_EXTENDED)
TEST(FloatEnvironment, TrappingControlWordReadsBackWithReservedBit) {
  LoadTrappingFloatEnvironment();
  uint16_t cw = 0;
  asm volatile("fnstcw %0" : "=m"(cw));
  // Masked mode returns before the expectation runs, so that no test framework code executes with
  // traps on. In the low byte 0x72, bits 0, 2 and 3 are clear, which lets invalid, zero divide and
  // overflow trap, while denormal, underflow and inexact stay masked; bit 6 is the reserved one.
  LoadMaskedFloatEnvironment();
  EXPECT_EQ(cw, 0x1372);
}
#endif

TEST(FloatEnvironment, MaskedModeRaisesStickyFlags) {
  LoadMaskedFloatEnvironment();
  // Drops flags left by earlier work. Taking the flags also clears them, which the final
  // expectation of 0 confirms.
  TakeFloatFlags();
  EXPECT_EQ(StoreSingle(Extended(1) / Extended(zero)), std::numeric_limits<float>::infinity());
  EXPECT_EQ(TakeFloatFlags(), kFloatDivideByZero);
  StoreSingle(Extended(big) * Extended(10));
  EXPECT_EQ(TakeFloatFlags(), kFloatOverflow);
  EXPECT_EQ(TakeFloatFlags(), 0u);
}

// A scope's mode holds inside it; its end loads the mode before it again,
// without the flags raised inside (a pending flag would trap at once).
TEST(FloatEnvironment, ScopeLoadsItsModeAndRestoresTheOneBefore) {
  for (const FloatMode before : {FloatMode::kMasked, FloatMode::kTrapping}) {
    if (before == FloatMode::kMasked)
      LoadMaskedFloatEnvironment();
    else
      LoadTrappingFloatEnvironment();
    ASSERT_EQ(CurrentFloatMode(), before);
    {
      const FloatModeScope masked(FloatMode::kMasked);
      EXPECT_EQ(CurrentFloatMode(), FloatMode::kMasked);
      {
        const FloatModeScope trapping(FloatMode::kTrapping);
        EXPECT_EQ(CurrentFloatMode(), FloatMode::kTrapping);
      }
      EXPECT_EQ(CurrentFloatMode(), FloatMode::kMasked);
      // Raises overflow while masked, so that the end of the outer scope has a flag to discard.
      StoreSingle(Extended(big) * Extended(10));
    }
    EXPECT_EQ(CurrentFloatMode(), before);
    EXPECT_EQ(TakeFloatFlags(), 0u);
  }
  LoadMaskedFloatEnvironment();
}

TEST(TrapNumber, MapsEveryKind) {
  struct Case {
    TrapKind kind;
    int32_t number;
  };
  const Case cases[] = {
      {TrapKind::kFloatDivisionByZero, 200}, {TrapKind::kIntegerDivisionByZero, 200},
      {TrapKind::kFloatInvalid, 207},        {TrapKind::kFloatStackFault, 207},
      {TrapKind::kFloatInexact, 207},        {TrapKind::kFloatOverflow, 205},
      {TrapKind::kFloatUnderflow, 206},      {TrapKind::kFloatDenormal, 206},
      {TrapKind::kBoundsExceeded, 201},      {TrapKind::kIntegerOverflow, 215},
      {TrapKind::kAccessViolation, 216},     {TrapKind::kPrivilegedInstruction, 218},
      {TrapKind::kStackOverflow, 202},       {TrapKind::kOther, 255},
  };
  for (const Case& c : cases) EXPECT_EQ(TrapNumber(c.kind), c.number);
}

// A fault near the stack pointer, on either side, is the stack's: a frame's
// first store lands below it, a push or a callee's arguments above.
TEST(TrapNumber, StackOverflowIsAFaultNearTheStackPointer) {
  // The stack pointer is far from both ends of the address range, so adding or subtracting the
  // reach cannot wrap. The reach is exclusive: a distance of 65535 bytes counts as the stack,
  // 65536 does not.
  constexpr uintptr_t kSp = uintptr_t{1} << 40;
  constexpr uintptr_t kReach = 64 * 1024;
  struct Case {
    uintptr_t fault;
    TrapKind kind;
  };
  const Case cases[] = {
      {kSp, TrapKind::kStackOverflow},
      {kSp - 8, TrapKind::kStackOverflow},
      {kSp + 8, TrapKind::kStackOverflow},
      {kSp - (kReach - 1), TrapKind::kStackOverflow},
      {kSp + (kReach - 1), TrapKind::kStackOverflow},
      {kSp - kReach, TrapKind::kAccessViolation},
      {kSp + kReach, TrapKind::kAccessViolation},
      {0, TrapKind::kAccessViolation},  // a null pointer
      {UINTPTR_MAX, TrapKind::kAccessViolation},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MemoryTrapKind(c.fault, kSp), c.kind) << std::hex << "fault at sp" << (c.fault >= kSp ? "+" : "-")
                                                    << (c.fault >= kSp ? c.fault - kSp : kSp - c.fault);
}

volatile int32_t endless = INT32_MAX;

// Each call must really use stack: noinline and the volatile frame keep its 1024 bytes, and the
// addition after the inner call prevents a tail call from becoming a loop. An 8 MB stack is gone
// after at most about 8192 calls, long before the depth runs out.
[[gnu::noinline]] int32_t Deeper(int32_t depth, volatile char* caller) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(caller[0] + 1);
  if (depth == 0) return frame[0];
  return Deeper(depth - 1, frame) + frame[0];
}

TEST(RunErrorDeathTest, RunawayRecursionIsAStackOverflow) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reports a stack overflow itself";
#endif
  if (std::string_view(RESDIV_LAUNCHER) != "") GTEST_SKIP() << "the emulator keeps the stack itself";
  // StartRun comes first so that the fault is turned into a report. Had the recursion returned,
  // StopRun would print no line and the pattern would fail.
  EXPECT_EXIT(
      {
        StdoutToStderr();
        StartRun();
        volatile char start[1] = {0};
        StopRun(Deeper(endless, start));
      },
      ExitedWithCode(kErrStackOverflow), "^Runtime error 202 at [0-9A-F]{8}\r\n$");
}

}  // namespace
