#include "console/TerminalMapping.h"

// Functions, not macros: curses would otherwise rename clear(), move() and
// friends in every header that follows.
#define NCURSES_NOMACROS
#include <curses.h>

#include <array>

#include "console/Glyphs.h"

namespace gronch {
namespace {

// Terminal colour number of each of the eight PC base colours.
constexpr std::array<int, 8> terminalBase = {
    0,  // black
    4,  // blue
    2,  // green
    6,  // cyan
    1,  // red
    5,  // magenta
    3,  // brown: the terminal's yellow, which it shows dark
    7,  // grey
};

}  // namespace

TerminalColour terminalColourFor(Colour pc, int terminalColours) {
  TerminalColour t;
  const int fg = pc.foreground & 31;
  t.blink = fg >= 16;
  const int base = terminalBase[static_cast<std::size_t>(fg & 7)];
  const bool bright = (fg & 8) != 0;
  if (bright && terminalColours >= 16) {
    t.foreground = base + 8;
  } else {
    t.foreground = base;
    t.bold = bright;
  }
  t.background = terminalBase[static_cast<std::size_t>(pc.background & 7)];
  return t;
}

char32_t terminalGlyph(std::uint8_t byte, bool utf8Terminal) {
  if (byte >= 32 && byte <= 126) return byte;
  if (!utf8Terminal) return U'?';
  return cp437CodePoint(byte);
}

int byteForTypedCharacter(char32_t c, bool utf8Terminal) {
  if (c < 0x80) return static_cast<int>(c);
  if (!utf8Terminal) return c <= 0xFF ? static_cast<int>(c) : -1;
  // Only the glyphs of 128-255: a typed arrow must not turn into ESC.
  for (int b = 128; b < 256; ++b)
    if (cp437CodePoint(static_cast<std::uint8_t>(b)) == c) return b;
  return -1;
}

int scanCodeForCursesKey(int key) {
  if (key >= KEY_F(1) && key <= KEY_F(10)) return 59 + (key - KEY_F(1));
  if (key == KEY_F(11)) return 133;
  if (key == KEY_F(12)) return 134;
  // Shifted F1-F12, as xterm sends them.
  if (key >= KEY_F(13) && key <= KEY_F(22)) return 84 + (key - KEY_F(13));
  if (key == KEY_F(23)) return 135;
  if (key == KEY_F(24)) return 136;
  switch (key) {
    case KEY_UP: return 72;
    case KEY_DOWN: return 80;
    case KEY_LEFT: return 75;
    case KEY_RIGHT: return 77;
    case KEY_HOME: return 71;
    case KEY_END: return 79;
    case KEY_PPAGE: return 73;
    case KEY_NPAGE: return 81;
    case KEY_IC: return 82;
    case KEY_DC: return 83;
    case KEY_B2: return 76;  // keypad 5
    case KEY_BTAB: return 15;
    default: return 0;
  }
}

}  // namespace gronch
