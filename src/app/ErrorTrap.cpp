// SPDX-License-Identifier: MIT
#include "app/ErrorTrap.h"

#include <cstring>
#include <string>

#include "basictext/BasicText.h"
#include "console/Palette.h"
#include "posix/FileErrors.h"

namespace gronch {

namespace {

// The trap's table: for each code the message on the screen and the short
// text that a one-line report on standard error gives. Codes without a
// screen message get the generic row on the screen and BASIC's own name of
// the error in a report.
struct Message {
  // The key find() compares; the first entry with it wins.
  ErrorCode code;
  // With nullptr, a failure's own message, when it has one, comes before the generic row.
  const char* screen;  // nullptr: the generic row
  const char* brief;
};
constexpr Message messages[] = {
    {errors::fileNotFound, nullptr, "File not found"},  // screen text names the file
    {errors::diskFull, "Disk full, program terminated", "Disk full"},
    {errors::tooManyFiles, "Too many files on disk.", "Too many files on disk"},
    {errors::writeProtected, "Disk is write protected.", "Disk is write protected"},
    {errors::driveNotReady, "Check disk drive.", "Check disk drive"},
    {errors::mediaError, "Disk media error.", "Disk media error"},
    {errors::inputChanged, "Input changed while it was being GRONCHED",
     "Input changed while it was being GRONCHED"},
    {errors::illegalFunctionCall, nullptr, "Illegal function call"},
    {errors::outOfMemory, nullptr, "Out of memory"},
    {errors::lineBufferOverflow, nullptr, "Line buffer overflow"},
    {errors::internalError, nullptr, "Internal error"},
    {errors::badFileMode, nullptr, "Bad file mode"},
    {errors::badFileNumber, nullptr, "Bad file number"},
    {errors::deviceIoError, nullptr, "Device I/O error"},
    {errors::inputPastEnd, nullptr, "Input past end"},
    {errors::badFileName, nullptr, "Bad file name"},
    {errors::pathFileAccessError, nullptr, "Path/File access error"},
    {errors::pathNotFound, nullptr, "Path not found"},
};

// Returns a pointer into the constant table, or nullptr for a code it does not list, so callers
// test the result before using it.
const Message* find(ErrorCode code) {
  for (const Message& m : messages)
    if (m.code == code) return &m;
  return nullptr;
}

}  // namespace

// Picks the first text that applies: the missing file's, the table's screen text, the failure's
// own message, then the generic row. A full disk thus shows "Disk full, program terminated" even
// when ownMessage is given, while an internal error shows its ownMessage.
Text ErrorTrap::messageFor(ErrorCode code, std::string_view inputName,
                          std::string_view ownMessage) {
  // Tested before the table because this text is built with the input's name, which a constant
  // entry cannot hold.
  if (code == errors::fileNotFound) return "File " + Text(inputName) + " not found, reenter.";
  const Message* m = find(code);
  if (m && m->screen) return m->screen;
  if (!ownMessage.empty()) return Text(ownMessage);
  return "***** ERROR ***** BASIC error= " + errorNumberText(code);
}

// A nonzero systemError decides the text, through strerror, before the table or ownMessage is
// looked at. The BASIC number is appended in each case.
Text ErrorTrap::reportFor(ErrorCode code, std::string_view ownMessage, int systemError) {
  const Text number = " (BASIC error " + std::to_string(code) + ")";
  if (systemError != 0) return std::strerror(systemError) + number;
  const Message* m = find(code);
  // ownMessage counts only where the table has no screen text, the same precedence as in
  // messageFor(). An unlisted code without one is reported as "Error".
  if (!ownMessage.empty() && !(m && m->screen)) return Text(ownMessage) + number;
  return Text(m ? m->brief : "Error") + number;
}

// Only a basicError goes through the table; an emptyLine or crunchRefused failure is told by its
// where text.
Text ErrorTrap::reportFor(const Failure& failure) {
  switch (failure.kind) {
    case Failure::Kind::basicError:
      return reportFor(failure.code, failure.ownMessage, failure.systemError);
    case Failure::Kind::emptyLine:
      return failure.where + " (BASIC error " + std::to_string(failure.code) + ")";
    case Failure::Kind::notAscii: return "Not an ASCII file";
    case Failure::Kind::protectedProgram: return "A protected program";
    case Failure::Kind::crunchRefused: return failure.where;
    case Failure::Kind::readerGone: break;
  }
  // Reached for readerGone, which gives an empty report.
  return {};
}

// Sounds the tones, shows the message and tells the caller how to go on. Only fileNotFound lets
// the dialog continue: Dialog then asks from its first question again with the protected numbers
// kept. Every other code ends the run.
ErrorTrap::Continuation ErrorTrap::handle(ErrorCode code, std::string_view inputName,
                                          Screen& screen, std::string_view ownMessage) {
  for (const Tone& t : failureTones) screen.tone(t.hertz, t.ticks);
  screen.setColour(15, 0);
  const Text message = messageFor(code, inputName, ownMessage);
  screen.write(message);
  screen.newLine();
  screen.noteMessage(message);
  // Set back before the branch, so that both ways out leave 7 on 0 rather than the message's 15.
  screen.setColour(7, 0);
  if (code == errors::fileNotFound) {
    screen.clear();
    return Continuation::AskInputAgain;
  }
  return Continuation::End;
}

}  // namespace gronch
