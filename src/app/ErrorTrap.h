// The one place where failures are handled: two tones, the message for the
// failure's code at the cursor in bright white, and then either the dialog
// again (input not found) or the end of the program.
#pragma once

#include <string_view>

#include "basictext/Types.h"
#include "console/Screen.h"

namespace gronch {

class ErrorTrap {
 public:
  enum class Continuation { AskInputAgain, End };

  void arm() { armed_ = true; }
  void disarm() { armed_ = false; }
  bool armed() const { return armed_; }

  // The message shown for code; inputName is named by the not-found message.
  static Text messageFor(ErrorCode code, std::string_view inputName);
  // The same failure as one line of a command-line report, such as
  // "File not found (BASIC error 53)".
  static Text reportFor(ErrorCode code);
  Continuation handle(ErrorCode code, std::string_view inputName, Screen& screen);

 private:
  bool armed_ = false;
};

}  // namespace gronch
