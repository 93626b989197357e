// SPDX-License-Identifier: MIT
// The small shared records of BASIC text: numbers, line lengths and the
// failure codes in BASIC's numbering.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace gronch {

// A BASIC program text: bytes, 1-based positions, at most 255 of them.
using Text = std::string;

// BASIC's real numbers. Every value that matters is an integer below 65,536,
// so comparisons are exact.
using Number = double;
using LineNumber = Number;

// The longest line BASIC can hold, and the longest line gronch ever writes.
inline constexpr int maxLineLength = 255;

// A failure number in BASIC's numbering.
using ErrorCode = int;
namespace errors {
inline constexpr ErrorCode illegalFunctionCall = 5;
inline constexpr ErrorCode lineBufferOverflow = 23;
// The output of a crunch does not read as its input: nothing is written.
inline constexpr ErrorCode internalError = 51;
inline constexpr ErrorCode badFileMode = 54;  // a damaged tokenized program
inline constexpr ErrorCode fileNotFound = 53;
// The input was replaced or rewritten between the passes; BASIC's "File
// already open": another program had it open for writing meanwhile.
inline constexpr ErrorCode inputChanged = 55;
inline constexpr ErrorCode diskFull = 61;
inline constexpr ErrorCode tooManyFiles = 67;
inline constexpr ErrorCode writeProtected = 70;
inline constexpr ErrorCode driveNotReady = 71;
inline constexpr ErrorCode mediaError = 72;
inline constexpr ErrorCode pathFileAccessError = 75;
inline constexpr ErrorCode pathNotFound = 76;
}  // namespace errors

// Every failure travels as this exception and is caught in one place only,
// the error trap. A failure that the trap's table has no message for may
// bring its own, which says what is wrong. A failure of the operating system
// keeps its errno, whose reason the command line's report names.
class BasicError : public std::runtime_error {
 public:
  explicit BasicError(ErrorCode code, std::string message = {})
      : std::runtime_error(message.empty() ? "BASIC error " + std::to_string(code) : message),
        code_(code), message_(std::move(message)) {}
  static BasicError fromSystem(ErrorCode code, int systemError) {
    BasicError e(code);
    e.systemError_ = systemError;
    return e;
  }
  ErrorCode code() const noexcept { return code_; }
  const std::string& message() const noexcept { return message_; }  // empty when none
  int systemError() const noexcept { return systemError_; }         // 0 when none

 private:
  ErrorCode code_;
  std::string message_;
  int systemError_ = 0;
};

}  // namespace gronch
