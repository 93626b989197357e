// SPDX-License-Identifier: MIT
// What a Screen needs from the world behind it. Internal to the console.
#pragma once

#include <memory>
#include <optional>
#include <termios.h>
#include <string>

#include "console/Screen.h"

namespace gronch {

// Keys, as waitKey and pollKey hand them to Screen:
// - a key with a character arrives as a one-byte text: Enter as "\r" or
//   "\n", Backspace as "\b" or "\x7f", Esc as "\x1b";
// - a function or cursor key arrives as a two-byte text, "\0" followed by
//   its PC scan code (the PC's extended keys): never empty, never "Y"/"y";
// - pollKey returns "" when no key is waiting; waitKey returns "" only when
//   no key can ever come again (the keyboard is gone), which ends the input.
class ScreenBackend {
 public:
  virtual ~ScreenBackend() = default;
  virtual bool headless() const = 0;
  // Shows the model; called at a bounded rate and before every wait.
  virtual void present(const ScreenModel& model) = 0;
  // Blocks until a key arrives; a key without a character is returned as a
  // non-empty text that is neither "Y" nor "y".
  virtual std::string waitKey() = 0;
  // The oldest waiting key, or "" at once when none is waiting.
  virtual std::string pollKey() = 0;
  // Whether waitKey would return a key at once, without waiting: keys typed
  // ahead need no frame between them.
  virtual bool keyWaiting() const { return false; }
  // Headless backends read whole lines instead of keys; nullopt at the end.
  virtual std::optional<std::string> readWholeLine() { return std::nullopt; }
  // Before readWholeLine: the prompt, after any message written since the
  // last typed line, for a backend that prints the dialog line by line.
  virtual void showPrompt(std::string_view text) { (void)text; }
  // Whether the cursor shows in the frames that follow: only while a prompt
  // waits for typed text.
  virtual void setCursorShown(bool shown) { (void)shown; }
  // A short warning sound: a key the line editor refuses.
  virtual void bell() {}
  virtual void tone(int hertz, int ticks) = 0;
  virtual void noteMessage(std::string_view message) = 0;
  virtual void finish(const ScreenModel& model) = 0;
};

// The terminal backend, for a process whose standard input and output are
// both terminals; for a terminal without cursor addressing, the line backend.
std::unique_ptr<ScreenBackend> makeTerminalBackend();
// The line backend: the headless one on a terminal that cannot show a
// screen. Each prompt is printed before its line is read with the terminal's
// own echo, and a single key answers the completion question.
std::unique_ptr<ScreenBackend> makeLineBackend(int inFd, int outFd, int errFd);
// The headless backend: answers are whole lines of inFd, the final screen is
// printed to outFd as UTF-8 text at finish, messages go to errFd.
std::unique_ptr<ScreenBackend> makeHeadlessBackend(int inFd, int outFd, int errFd);

// The modes the signal handlers put back on the terminal, nullptr for none.
void keepTerminalModesForSignals(const termios* modes);

}  // namespace gronch
