// SPDX-License-Identifier: MIT
// How a PC text cell becomes a terminal cell: the colour, the glyph and the
// typed characters. Pure functions, so that they can be checked without a
// terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/Screen.h"

namespace gronch {

// How the terminal is asked for colours, from the best it offers.
enum class ColourMode {
  None,     // no colours: the layout only, with bold and blink
  Ansi8,    // the 8 base colours; the bright half in bold
  Ansi16,   // the 16 colours of the terminal's own palette
  Cube256,  // the nearest entries of the fixed 256-colour palette
  Direct,   // the CGA colours themselves, as 24-bit colour
};

// terminalColours: terminfo's "colors" (0 or less for none); rgb: terminfo's
// RGB capability; colorTerm and noColor: the environment's COLORTERM and
// NO_COLOR, nullptr when unset. NO_COLOR set to any non-empty text turns
// colour off; COLORTERM "truecolor" or "24bit" means direct colour.
ColourMode colourModeFor(int terminalColours, bool rgb, const char* colorTerm, const char* noColor);

// A terminal colour: in Ansi8/Ansi16/Cube256 the colour numbers of the
// terminal, in Direct the colours as 0xRRGGBB, in None both -1; plus the
// attributes that carry what the colour cannot.
struct TerminalColour {
  int foreground = -1;
  int background = -1;
  bool bold = false;   // the bright half where no bright colour is shown
  bool blink = false;  // foreground 16-31
  friend bool operator==(const TerminalColour&, const TerminalColour&) = default;
};

TerminalColour terminalColourFor(Colour pc, ColourMode mode);

// What a cell holding `byte` shows, as the bytes sent to the terminal:
// bytes 32-126 themselves, every other byte its PC glyph on a UTF-8
// terminal and '?' elsewhere. Never a control character.
std::string_view terminalGlyphBytes(std::uint8_t byte, bool utf8Terminal);
// The same glyph as a code point.
char32_t terminalGlyph(std::uint8_t byte, bool utf8Terminal);

// The byte a typed character stands for: ASCII itself; on a UTF-8 terminal a
// PC glyph of 128-255 its byte; elsewhere a character up to 255 that byte.
// -1 when the PC has no such character.
int byteForTypedCharacter(char32_t c, bool utf8Terminal);

}  // namespace gronch
