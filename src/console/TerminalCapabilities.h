// SPDX-License-Identifier: MIT
// What the terminal can do: the escape sequences of its terminfo
// description, and what the locale and the environment add (UTF-8, colour).
// Plain data, read once at start, so that frames can be encoded from it
// without a terminal.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "console/TerminalMapping.h"

namespace gronch {

struct TerminalCapabilities {
  std::string cursorAddress;  // cup, taking row and column from 0
  std::string clear;
  std::string plain;  // sgr0: every attribute off
  std::string bold, blink;
  std::string setForeground, setBackground;  // setaf, setab
  std::string hideCursor, showCursor;
  std::string keypadOn, keypadOff;
  // The alternate screen, and automatic margins off and on: both of a pair,
  // or neither.
  std::string enterAlternate, leaveAlternate;
  std::string wrapOff, wrapOn;
  std::string bell;
  // Synchronized output: the terminal holds what comes between the two.
  // Empty where not known yet.
  std::string syncBegin, syncEnd;
  // Writing the bottom-right cell would scroll: automatic margins that
  // cannot be turned off.
  bool lastCellScrolls = false;
  // Whether to ask the terminal whether it knows synchronized output.
  bool askForSync = false;
  ColourMode colourMode = ColourMode::None;
  bool utf8 = false;
  bool virtualConsole = false;  // the Linux console, which has a tone generator
  // The sequences the description gives for keys, and the keys they are.
  std::vector<std::pair<std::string, std::string>> keySequences;

  // The standard mode 2026, for a terminal that says it has it.
  void useStandardSync() {
    syncBegin = "\x1b[?2026h";
    syncEnd = "\x1b[?2026l";
  }
};

// The question for the terminal whether it knows mode 2026; the answer
// comes among the keys.
inline constexpr const char* syncQuery = "\x1b[?2026$p";

// Takes the locale and loads the description of TERM for the terminal on
// fd; throws std::runtime_error for a terminal that cannot show a screen
// (TERM unset or unknown, or no cursor addressing).
TerminalCapabilities loadCapabilities(int fd);
// Frees the description, once the terminal is given back.
void unloadCapabilities();

struct TerminalSize {
  int lines;
  int columns;
};
// The terminal's size as the kernel knows it, or as its description gives it.
TerminalSize measureTerminal(int fd);

}  // namespace gronch
