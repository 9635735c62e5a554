// Run-time errors and the three ends of a run.
//
//   normal end     EndRun()             exit 0, nothing more written
//   own stop       StopRun(1)           exit 1, the caller wrote its message
//   run-time error RunErrorExit(n, loc) "Runtime error 106 at 0000A1B4" + CR LF
//                                       on standard output, exit n
// The location is a code address as an offset from the executable's load
// address, so `addr2line -e build/resdiv/resdiv 0xA1B4` names the place.
//
// CheckIo ends the run on the pending I/O result (textio/io_result.h).  The
// exit code and the error's location stand beside it in the run's record,
// runState (textio/run_state.h).
#pragma once

#include <cstdint>

#include "process/error_numbers.h"
#include "textio/io_result.h"

// Start-up, before anything else: traps routed to TrapToRunError, SIGPIPE and
// SIGXFSZ ignored (a failed write only stores its error), the run's
// floating-point environment loaded (traps live), the run's record reset.
// A failed allocation needs nothing installed: the replaced operator new
// ends the run with 203 itself.
void StartRun();

// Ends the run with RunErrorExit(ioResult & 0xFF, return address) when an I/O
// error is pending; otherwise does nothing.
void CheckIo();

[[noreturn]] void StopRun(int32_t code);
[[noreturn]] void RunErrorExit(int32_t number, uint32_t location);
// The common end: report line if due, open file channels written out and
// closed (failures ignored), console output written out, exit.  At a normal
// end a failure to write out the console output is itself a run-time error.
[[noreturn]] void EndRun();

enum class TrapKind : uint8_t {
  kFloatDivisionByZero, kIntegerDivisionByZero, kFloatInvalid, kFloatStackFault,
  kFloatInexact, kFloatOverflow, kFloatUnderflow, kFloatDenormal, kBoundsExceeded,
  kIntegerOverflow, kAccessViolation, kPrivilegedInstruction, kStackOverflow, kOther,
};
int32_t TrapNumber(TrapKind kind);
// A memory fault at address `fault` while the stack pointer stood at
// stackPointer: within 64 KB of it, on either side, a stack overflow;
// anywhere else an access violation.
TrapKind MemoryTrapKind(uintptr_t fault, uintptr_t stackPointer);
[[noreturn]] void TrapToRunError(TrapKind kind, uint32_t location);

// Offset of a code address from the executable's load address, 32 bits.
uint32_t CodeLocation(const void* address);
