// SPDX-License-Identifier: MIT
// A crunch that failed, as a value: what failed, which side it is blamed on
// and what the failure says of itself. The error trap turns it into the
// dialog's message or a line of the command line's report.
#pragma once

#include <exception>

#include "basictext/Types.h"

namespace gronch {

// The side of a crunch a failure is blamed on: the input program, also when
// it is no program that can be crunched, or the output.
enum class Side { input, output };

struct Failure {
  enum class Kind {
    basicError,        // a BASIC error: code, with ownMessage or systemError when known
    emptyLine,         // error 5 for an empty line between program lines: where it is
    notAscii,          // a line that is no program text; ownMessage is the scanner's
    protectedProgram,  // a protected tokenized program; ownMessage names it
    readerGone,        // the reader of standard output went away: the run ends quietly
    // The output does not read as the input: BASIC error 51, ownMessage
    // for the screen (in the PC's characters), where for a report in UTF-8:
    // "line 120 does not read the same after crunching: ..."
    crunchRefused,
  };
  Kind kind = Kind::basicError;
  Side side = Side::input;
  ErrorCode code = 0;
  Text ownMessage;
  int systemError = 0;  // the operating system's reason, 0 when none
  Text where;           // emptyLine: "empty line after line 230"; crunchRefused
  // The failure as it was raised, for a caller that passes it on as it is.
  std::exception_ptr cause;
};

}  // namespace gronch
