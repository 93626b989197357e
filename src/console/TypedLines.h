// SPDX-License-Identifier: MIT
// The typing at a terminal without cursor addressing (TERM=dumb), read line
// by line. The program takes the keys unechoed and echoes each line itself
// as it reads it, so that a line typed ahead shows after its own prompt
// rather than where it was typed, and prompts never run together. Erase,
// kill and end of file are the terminal's own keys; where the terminal
// echoed nothing itself, nothing is echoed.
#pragma once

#include <termios.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/TerminalSession.h"

namespace gronch {

class TypedLines {
 public:
  // Takes the terminal on inFd; nullptr where inFd is no terminal.
  static std::unique_ptr<TypedLines> take(int inFd, int outFd);
  TypedLines(int inFd, int outFd, const termios& modes);

  // The next line, echoed as it is taken, then a line end; nullopt at the
  // end of the input. Throws AnswerTooLong once it is longer than an answer.
  std::optional<std::string> line();
  // One key, echoed, then a line end; nullopt at the end of the input. A
  // key typed ahead on a line of its own takes that line with it.
  std::optional<char> key();
  // Gives the terminal back as it was found.
  void release() { session_.end(""); }

 private:
  std::optional<char> nextByte(int timeoutMs = -1);
  void erase(std::string& text);
  void echo(std::string_view text);

  int inFd_;
  int outFd_;
  TerminalSession session_;
  char eraseKey_, killKey_, endKey_;
  bool echoes_;
  std::string pending_;  // read and not taken yet
};

}  // namespace gronch
