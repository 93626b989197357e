// How a PC text cell becomes a terminal cell: the colour, the glyph and the
// key texts. Pure functions, so that they can be checked without a terminal.
#pragma once

#include <cstdint>
#include <string>

#include "console/Screen.h"

namespace gronch {

// A terminal colour: the foreground and background in the terminal's own
// numbering (0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan,
// 7 white, 8-15 their bright forms), plus the attributes that carry what the
// colour numbers cannot.
struct TerminalColour {
  int foreground = 7;
  int background = 0;
  bool bold = false;   // the bright half on a terminal with only 8 colours
  bool blink = false;  // foreground 16-31
  friend bool operator==(const TerminalColour&, const TerminalColour&) = default;
};

// The PC palette is ordered blue-first (1 blue, 4 red); the terminal's is
// red-first. terminalColours is the number of colours the terminal has
// (curses' COLORS); 16 or more gives the bright colours themselves, fewer
// gives the base colour in bold.
TerminalColour terminalColourFor(Colour pc, int terminalColours);

// The code point a cell holding `byte` shows: bytes 32-126 themselves, every
// other byte its PC glyph on a UTF-8 terminal and '?' elsewhere. Never a
// control character.
char32_t terminalGlyph(std::uint8_t byte, bool utf8Terminal);

// The byte a typed character stands for: ASCII itself; on a UTF-8 terminal a
// PC glyph of 128-255 its byte; elsewhere a character up to 255 that byte.
// -1 when the PC has no such character.
int byteForTypedCharacter(char32_t c, bool utf8Terminal);

// The PC scan code of a curses function or cursor key, 0 when it has none.
// Keys without a character are handed on as "\0" followed by this code.
int scanCodeForCursesKey(int cursesKey);

}  // namespace gronch
