// The small shared records of one run: numbers, failure codes, the four
// answers and the counters that the screens show.
#pragma once

#include <stdexcept>
#include <string>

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
inline constexpr ErrorCode fileNotFound = 53;
inline constexpr ErrorCode diskFull = 61;
inline constexpr ErrorCode tooManyFiles = 67;
inline constexpr ErrorCode writeProtected = 70;
inline constexpr ErrorCode driveNotReady = 71;
inline constexpr ErrorCode mediaError = 72;
inline constexpr ErrorCode pathFileAccessError = 75;
inline constexpr ErrorCode pathNotFound = 76;
}  // namespace errors

// Every failure travels as this exception and is caught in one place only,
// the error trap.
class BasicError : public std::runtime_error {
 public:
  explicit BasicError(ErrorCode code)
      : std::runtime_error("BASIC error " + std::to_string(code)), code_(code) {}
  ErrorCode code() const noexcept { return code_; }

 private:
  ErrorCode code_;
};

// The four answers as typed and upper-cased. An option is on exactly when
// its answer is "Y"; "YES" is not.
struct Options {
  Text spaces = "N";
  Text remarks = "N";
  Text combine = "N";
  Text protect = "N";

  bool deleteSpaces() const { return spaces == "Y"; }
  bool deleteRemarks() const { return remarks == "Y"; }
  bool combineLines() const { return combine == "Y"; }
  bool protectLines() const { return protect == "Y"; }
  bool nothingToDo() const {
    return spaces == "N" && remarks == "N" && combine == "N" && protect == "N";
  }
};

// The counts of one run. Lines read and blanks deleted are integers; the
// other three are BASIC reals.
struct RunCounters {
  long linesRead = 0;
  long blanksDeleted = 0;
  Number references = 0;
  Number linesCombined = 0;
  Number remarksDeleted = 0;
};

}  // namespace gronch
