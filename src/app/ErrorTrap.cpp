#include "app/ErrorTrap.h"

#include "basictext/BasicText.h"
#include "console/Palette.h"

namespace gronch {

Text ErrorTrap::messageFor(ErrorCode code, std::string_view inputName) {
  switch (code) {
    case errors::fileNotFound:
      return "File " + Text(inputName) + " not found, reenter.";
    case errors::diskFull: return "Disk full, program terminated";
    case errors::tooManyFiles: return "Too many files on disk.";
    case errors::writeProtected: return "Disk is write protected.";
    case errors::driveNotReady: return "Check disk drive.";
    case errors::mediaError: return "Disk media error.";
    default: return "***** ERROR ***** BASIC error= " + errorNumberText(code);
  }
}

ErrorTrap::Continuation ErrorTrap::handle(ErrorCode code, std::string_view inputName,
                                          Screen& screen) {
  for (const Tone& t : failureTones) screen.tone(t.hertz, t.ticks);
  screen.setColour(15, 0);
  const Text message = messageFor(code, inputName);
  screen.write(message);
  screen.newLine();
  screen.noteMessage(message);
  screen.setColour(7, 0);
  if (code == errors::fileNotFound) {
    screen.clear();
    return Continuation::AskInputAgain;
  }
  return Continuation::End;
}

}  // namespace gronch
