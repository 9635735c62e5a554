#include "process/run_errors.h"

#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdlib>
#include <new>

#include "arith/extended.h"
#include "textio/channel.h"

namespace {

// "Runtime error     at 00000000": the number ends at 16, the address fills 21..28.
constexpr char kReportTemplate[] = "Runtime error     at 00000000\r\n";
constexpr int kNumberLastDigit = 16;
constexpr int kAddressFirstDigit = 21;
constexpr int kAddressDigits = 8;

// The return address of this call, as a location in the caller.
[[gnu::noinline]] uint32_t CallerLocation() { return CodeLocation(__builtin_return_address(0)); }

void ReportRunError() {
  char line[sizeof kReportTemplate];
  for (size_t i = 0; i < sizeof line; ++i) line[i] = kReportTemplate[i];
  unsigned number = static_cast<unsigned>(runState.exitCode);
  int at = kNumberLastDigit;
  do {
    line[at--] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  uint32_t address = runState.errorAddress;
  for (int i = kAddressFirstDigit + kAddressDigits - 1; i >= kAddressFirstDigit; --i) {
    line[i] = "0123456789ABCDEF"[address & 0xF];
    address >>= 4;
  }
  // Everything the run wrote before comes first.
  if (consoleOutput.state == ChannelState::kOutput) WriteBlock(consoleOutput);
  [[maybe_unused]] const ssize_t ignored = write(STDOUT_FILENO, line, sizeof line - 1);
}

TrapKind FloatTrapKind(int code) {
  switch (code) {
    case FPE_INTDIV: return TrapKind::kIntegerDivisionByZero;
    case FPE_INTOVF: return TrapKind::kIntegerOverflow;
    case FPE_FLTDIV: return TrapKind::kFloatDivisionByZero;
    case FPE_FLTOVF: return TrapKind::kFloatOverflow;
    case FPE_FLTUND: return TrapKind::kFloatUnderflow;
    case FPE_FLTRES: return TrapKind::kFloatInexact;
    case FPE_FLTINV: return TrapKind::kFloatInvalid;
    case FPE_FLTSUB: return TrapKind::kBoundsExceeded;
    default: return TrapKind::kFloatStackFault;
  }
}

// Where the trapping thread stood: its instruction and its stack pointer.
struct TrapPoint {
  const void* instruction;
  uintptr_t stack;
};

TrapPoint TrapPointOf([[maybe_unused]] const siginfo_t* info, const void* context) {
  const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  return {reinterpret_cast<const void*>(uc->uc_mcontext.gregs[REG_RIP]),
          static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RSP])};
#elif defined(__aarch64__)
  return {reinterpret_cast<const void*>(uc->uc_mcontext.pc), uc->uc_mcontext.sp};
#else
  (void)uc;
  return {info->si_addr, 0};
#endif
}

void OnTrapSignal(int signal, siginfo_t* info, void* context) {
  const TrapPoint at = TrapPointOf(info, context);
  TrapKind kind = TrapKind::kOther;
  if (signal == SIGFPE) kind = FloatTrapKind(info->si_code);
  if (signal == SIGSEGV || signal == SIGBUS)
    kind = MemoryTrapKind(reinterpret_cast<uintptr_t>(info->si_addr), at.stack);
  if (signal == SIGILL && (info->si_code == ILL_PRVOPC || info->si_code == ILL_PRVREG))
    kind = TrapKind::kPrivilegedInstruction;
  TrapToRunError(kind, CodeLocation(at.instruction));
}

// The trap handler runs on its own stack so that a stack overflow can be reported.
alignas(16) unsigned char trapStack[64 * 1024];

void RouteTrapsToRunError() {
  stack_t altStack = {};
  altStack.ss_sp = trapStack;
  altStack.ss_size = sizeof trapStack;
  sigaltstack(&altStack, nullptr);
  struct sigaction action = {};
  action.sa_sigaction = OnTrapSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  sigaction(SIGFPE, &action, nullptr);
  sigaction(SIGILL, &action, nullptr);
#if !defined(__SANITIZE_ADDRESS__)
  // Under AddressSanitizer its own report of a memory fault is the useful one.
  sigaction(SIGSEGV, &action, nullptr);
  sigaction(SIGBUS, &action, nullptr);
#endif
  // A write into a closed pipe or past the file-size limit only stores its error.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

// Traps of the software arithmetic backend (the x87 raises SIGFPE instead).
void OnFloatTrap(unsigned flag, const void* address) {
  const TrapKind kind = flag == kFloatDivideByZero ? TrapKind::kFloatDivisionByZero
                        : flag == kFloatOverflow   ? TrapKind::kFloatOverflow
                                                   : TrapKind::kFloatInvalid;
  TrapToRunError(kind, CodeLocation(address));
}

[[noreturn, gnu::noinline]] void HeapExhausted() {
  RunErrorExit(kErrHeapExhausted, CodeLocation(__builtin_return_address(0)));
}

}  // namespace

extern "C" const char __executable_start;  // the executable's load address (linker-defined)

uint32_t CodeLocation(const void* address) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address) -
                               reinterpret_cast<uintptr_t>(&__executable_start));
}

void StartRun() {
  RouteTrapsToRunError();
  SetFloatTrapHandler(OnFloatTrap);
  LoadTrappingFloatEnvironment();
  ResetRunState();
}

[[gnu::noinline]] void CheckIo() {
  if (runState.ioResult != 0) RunErrorExit(runState.ioResult & 0xFF, CodeLocation(__builtin_return_address(0)));
}

void StopRun(int32_t code) {
  runState.exitCode = code;
  EndRun();
}

void RunErrorExit(int32_t number, uint32_t location) {
  runState.exitCode = number;
  runState.errorAddress = location;
  EndRun();
}

void EndRun() {
  // Whatever the run produced reaches its file, even when the run ends early.
  CloseOpenFileChannels();
  if (runState.errorAddress != 0) {
    ReportRunError();
    runState.errorAddress = 0;
  }
  if (consoleOutput.state == ChannelState::kOutput) {
    runState.ioResult = 0;
    CloseTextFile(consoleOutput);
    // A normal end whose last console text was lost is no success.
    if (runState.exitCode == kExitNormal && runState.ioResult != 0) RunErrorExit(runState.ioResult & 0xFF, CallerLocation());
  }
  _exit(runState.exitCode);
}

int32_t TrapNumber(TrapKind kind) {
  switch (kind) {
    case TrapKind::kFloatDivisionByZero:
    case TrapKind::kIntegerDivisionByZero: return kErrDivisionByZero;
    case TrapKind::kFloatInvalid:
    case TrapKind::kFloatStackFault:
    case TrapKind::kFloatInexact: return kErrInvalidOperation;
    case TrapKind::kFloatOverflow: return kErrFloatOverflow;
    case TrapKind::kFloatUnderflow:
    case TrapKind::kFloatDenormal: return kErrFloatUnderflow;
    case TrapKind::kBoundsExceeded: return kErrRangeCheck;
    case TrapKind::kIntegerOverflow: return kErrIntegerOverflow;
    case TrapKind::kAccessViolation: return kErrAccessViolation;
    case TrapKind::kPrivilegedInstruction: return kErrPrivilegedInstruction;
    case TrapKind::kStackOverflow: return kErrStackOverflow;
    case TrapKind::kOther: return kErrUnknownTrap;
  }
  return kErrUnknownTrap;
}

// A fault within this distance of the stack pointer is taken as a stack overflow.
constexpr uintptr_t kStackGuardReach = 64 * 1024;

TrapKind MemoryTrapKind(uintptr_t fault, uintptr_t stackPointer) {
  const uintptr_t distance = fault > stackPointer ? fault - stackPointer : stackPointer - fault;
  return distance < kStackGuardReach ? TrapKind::kStackOverflow : TrapKind::kAccessViolation;
}

void TrapToRunError(TrapKind kind, uint32_t location) { RunErrorExit(TrapNumber(kind), location); }

// Every allocation of the run comes here, so an exhausted heap ends the run
// with 203 at a location inside this executable.
void* operator new(std::size_t size) {
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  HeapExhausted();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return ::operator new(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return ::operator new(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
