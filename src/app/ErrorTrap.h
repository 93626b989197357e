// SPDX-License-Identifier: MIT
// The one place where failures are handled: two tones, the message for the
// failure's code at the cursor in bright white, and then either the dialog
// again (input not found) or the end of the program. Its table gives every
// failure its message, on the screen and in a command-line report.
#pragma once

#include <string_view>

#include "app/Failure.h"
#include "basictext/Types.h"
#include "console/Screen.h"

namespace gronch {

class ErrorTrap {
 public:
  enum class Continuation { AskInputAgain, End };

  // The message shown for code; inputName is named by the not-found message.
  // A code without a screen message of its own shows the failure's own
  // message when it brings one (a damaged tokenized program says what is
  // wrong), else the generic row.
  static Text messageFor(ErrorCode code, std::string_view inputName,
                         std::string_view ownMessage = {});
  // The same failure as one line of a command-line report, such as
  // "Bad file mode (BASIC error 54)"; a failure of the operating system
  // gives its reason instead, as in "Is a directory (BASIC error 75)".
  static Text reportFor(ErrorCode code, std::string_view ownMessage = {}, int systemError = 0);
  // A failed crunch as that line: "A protected program", or for an empty
  // line "empty line after line 230 (BASIC error 5)". A reader gone away
  // has none.
  static Text reportFor(const Failure& failure);
  Continuation handle(ErrorCode code, std::string_view inputName, Screen& screen,
                      std::string_view ownMessage = {});
};

}  // namespace gronch
