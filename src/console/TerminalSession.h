// SPDX-License-Identifier: MIT
// The program's hold on the terminal: the modes it found and its own, and
// what it changes on the terminal, each change as the bytes that make it
// and the bytes that undo it. Changes are made in the order of Change and
// undone in the reverse order.
//
// The signal handlers give the terminal back too: a termination signal
// puts back the modes found and writes the undo bytes, and Ctrl-Z does so
// until the program is continued, when the raw modes and the changes are
// made again and the screen is painted anew. For them the bytes are kept,
// joined, in fixed buffers that are written before any handler can read
// them. There is one terminal, so one session at a time.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace gronch {

// Async-signal-safe. A terminal that is gone is no reason to fail the run.
void writeToTerminal(int fd, std::string_view bytes) noexcept;

class TerminalSession {
 public:
  enum class Change {
    screen,      // the alternate screen; without one, a fresh line below the screen at the end
    cursor,      // hidden
    wrap,        // automatic margins off
    attributes,  // colours and attributes: plain at the end
    keypad,      // the keypad sends its application sequences
    frame,       // a frame in synchronized output, cut off by a signal
  };
  static constexpr std::size_t changeCount = 6;

  TerminalSession(int inFd, int outFd) : inFd_(inFd), outFd_(outFd) {}
  ~TerminalSession() { end(""); }
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // The bytes of a change; the undo may change while the session runs.
  void set(Change change, std::string makeBytes, std::string undoBytes);
  void setUndo(Change change, std::string undoBytes);

  // The program's modes: keys one at a time, unechoed, with Enter as CR;
  // or the same with Enter as LF, for a program that echoes what it reads.
  // Ctrl-C still raises SIGINT.
  enum class Modes { keys, unechoed };

  // Takes the terminal: the modes set, the handlers of resize and Ctrl-Z in
  // place; then writes the changes and after them extra.
  void begin(Modes modes, std::string_view extra);
  // Gives it back as it was found (once), then writes after.
  void end(std::string_view after);

  // Whether the terminal is to be measured and painted anew: it was resized,
  // or continued after a stop. takeRepaint also clears it.
  static bool repaintDue();
  static bool takeRepaint();

 private:
  void keepForSignals() const;

  int inFd_;
  int outFd_;
  std::array<std::string, changeCount> make_{};
  std::array<std::string, changeCount> undo_{};
  bool begun_ = false;
  bool ended_ = false;
};

}  // namespace gronch
