// The run's exit codes and run-time error numbers; the I/O failure numbers
// (103 to 106) stand with the pending I/O result in textio/io_result.h.
#pragma once

#include <cstdint>

inline constexpr int32_t kExitNormal = 0;
inline constexpr int32_t kExitStop = 1;
inline constexpr int32_t kErrDivisionByZero = 200;
inline constexpr int32_t kErrRangeCheck = 201;
inline constexpr int32_t kErrStackOverflow = 202;
inline constexpr int32_t kErrHeapExhausted = 203;
inline constexpr int32_t kErrFloatOverflow = 205;
inline constexpr int32_t kErrFloatUnderflow = 206;
inline constexpr int32_t kErrInvalidOperation = 207;
inline constexpr int32_t kErrIntegerOverflow = 215;
inline constexpr int32_t kErrAccessViolation = 216;
inline constexpr int32_t kErrPrivilegedInstruction = 218;
inline constexpr int32_t kErrUnknownTrap = 255;
