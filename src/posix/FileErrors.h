// SPDX-License-Identifier: MIT
// How operating-system failures of the two program files become the BASIC
// error numbers that the error trap reports.
#pragma once

#include "basictext/Types.h"

namespace gronch {

namespace errors {
// A descriptor that is not open, such as a standard stream that was closed
// when the program started, named as the input or the output; and a
// TextFile used before it was opened, which only the program can do.
inline constexpr ErrorCode badFileNumber = 52;
inline constexpr ErrorCode inputPastEnd = 62;
// An input larger than the largest program BASIC can hold in memory.
inline constexpr ErrorCode outOfMemory = 7;
// Failures with no better number: shown by the trap's generic message.
inline constexpr ErrorCode deviceIoError = 57;
inline constexpr ErrorCode badFileName = 64;
}  // namespace errors

// The step of writing the output at which a failure occurred.
enum class FileStep { create, write, sync, close, rename };

// Opening or reading the input.
ErrorCode inputErrorCode(int err);

// Creating, writing, completing or renaming the output.
ErrorCode outputErrorCode(int err, FileStep step);

// The failures to raise for err, which keep it as their reason.
inline BasicError inputError(int err) { return BasicError::fromSystem(inputErrorCode(err), err); }
inline BasicError outputError(int err, FileStep step) {
  return BasicError::fromSystem(outputErrorCode(err, step), err);
}

}  // namespace gronch
