// SPDX-License-Identifier: MIT
// The colour, glyph and typed-character mapping of the terminal backend.
#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <string>

#include "console/Palette.h"
#include "console/TerminalMapping.h"

namespace gronch {
namespace {

// These tests hold the terminal mapping against expected values: PC colours for each colour mode,
// the choice of that mode, and PC bytes to screen characters and back. The colour table serves all
// five modes in one loop. The 256-colour entries are also checked by calculation, with the xterm
// palette worked out here and searched for the nearest colour. The glyph test depends on the
// process locale, so it sets one and puts the old one back.
struct ColourCase {
  // 0 to 15 is the colour itself; adding 16 makes it blink.
  int pc;
  // Foreground and background come first, then two flags, false when left out. The first flag
  // stands in for brightness where the mode has no separate bright colours, as light red 12
  // becomes red 1 with the flag in Ansi8; the second is blinking. In None both colours are -1 and
  // only the flags tell colours apart.
  TerminalColour ansi16, ansi8, cube, none;
  int rgb;  // the CGA colour, as direct colour shows it
};

// PC order: black, blue, green, cyan, red, magenta, brown, grey, then bright.
const ColourCase colourCases[] = {
    {0, {0, 0}, {0, 0}, {16, 16}, {-1, -1}, 0x000000},
    {1, {4, 0}, {4, 0}, {19, 16}, {-1, -1}, 0x0000AA},
    {2, {2, 0}, {2, 0}, {34, 16}, {-1, -1}, 0x00AA00},
    {3, {6, 0}, {6, 0}, {37, 16}, {-1, -1}, 0x00AAAA},
    {4, {1, 0}, {1, 0}, {124, 16}, {-1, -1}, 0xAA0000},
    {5, {5, 0}, {5, 0}, {127, 16}, {-1, -1}, 0xAA00AA},
    {6, {3, 0}, {3, 0}, {130, 16}, {-1, -1}, 0xAA5500},  // brown, not dark yellow
    {7, {7, 0}, {7, 0}, {248, 16}, {-1, -1}, 0xAAAAAA},
    {8, {8, 0}, {0, 0, true}, {240, 16}, {-1, -1, true}, 0x555555},
    {9, {12, 0}, {4, 0, true}, {63, 16}, {-1, -1, true}, 0x5555FF},
    {10, {10, 0}, {2, 0, true}, {83, 16}, {-1, -1, true}, 0x55FF55},
    {11, {14, 0}, {6, 0, true}, {87, 16}, {-1, -1, true}, 0x55FFFF},
    {12, {9, 0}, {1, 0, true}, {203, 16}, {-1, -1, true}, 0xFF5555},  // light red
    {13, {13, 0}, {5, 0, true}, {207, 16}, {-1, -1, true}, 0xFF55FF},
    {14, {11, 0}, {3, 0, true}, {227, 16}, {-1, -1, true}, 0xFFFF55},  // yellow
    {15, {15, 0}, {7, 0, true}, {231, 16}, {-1, -1, true}, 0xFFFFFF},  // bright white
    {16 + 7, {7, 0, false, true}, {7, 0, false, true}, {248, 16, false, true}, {-1, -1, false, true}, 0xAAAAAA},
    {16 + 15, {15, 0, false, true}, {7, 0, true, true}, {231, 16, false, true}, {-1, -1, true, true}, 0xFFFFFF},
};

TEST(TerminalColour, EachModeShowsThePcColour) {
  for (const ColourCase& c : colourCases) {
    const Colour pc{static_cast<std::uint8_t>(c.pc), 0};
    EXPECT_EQ(terminalColourFor(pc, ColourMode::Ansi16), c.ansi16) << "PC colour " << c.pc;
    EXPECT_EQ(terminalColourFor(pc, ColourMode::Ansi8), c.ansi8) << "PC colour " << c.pc;
    EXPECT_EQ(terminalColourFor(pc, ColourMode::Cube256), c.cube) << "PC colour " << c.pc;
    EXPECT_EQ(terminalColourFor(pc, ColourMode::None), c.none) << "PC colour " << c.pc;
    const TerminalColour direct = terminalColourFor(pc, ColourMode::Direct);
    // Direct colour carries brightness in the RGB value itself, so the first flag stays false even
    // for 8 to 15. Blinking is not part of the RGB value and still needs its flag.
    EXPECT_EQ(direct, (TerminalColour{c.rgb, 0, false, c.pc >= 16})) << "PC colour " << c.pc;
  }
}

TEST(TerminalColour, BackgroundFollowsThePcOrderToo) {
  // PC and ANSI numbers have the red and blue bits swapped: blue is 1 on the PC and 4 in ANSI, red
  // the other way round. Brown, 6 or binary 110, becomes 011, which is 3.
  EXPECT_EQ(terminalColourFor(Colour{7, 1}, ColourMode::Ansi16).background, 4);
  EXPECT_EQ(terminalColourFor(Colour{7, 4}, ColourMode::Ansi16).background, 1);
  EXPECT_EQ(terminalColourFor(Colour{7, 6}, ColourMode::Ansi8).background, 3);
  EXPECT_EQ(terminalColourFor(Colour{7, 6}, ColourMode::Direct).background, 0xAA5500);
}

// The fixed part of the 256-colour palette as xterm defines it.
int xtermRgb(int index) {
  // The last 24 entries are a grey ramp in steps of 10, from 8 at 232 to 238 at 255. Entry 248 is
  // 8 + 160 = 168, close to the PC grey of 170.
  if (index >= 232) {
    const int v = 8 + 10 * (index - 232);
    return v << 16 | v << 8 | v;
  }
  const int levels[] = {0, 95, 135, 175, 215, 255};
  // The colour cube starts at entry 16. A smaller index would give a negative position and read
  // outside the table.
  const int i = index - 16;
  // The position is a three-digit number in base 6, red first. Entry 130 gives 114, digits 3, 1
  // and 0, so red 175, green 95 and blue 0: the nearest to brown.
  return levels[i / 36] << 16 | levels[i / 6 % 6] << 8 | levels[i % 6];
}

int distance(int a, int b) {
  int d = 0;
  // Adds up the squared difference of each colour channel. No root is taken because only the order
  // of distances counts. Brown, 170,85,0, against entry 130 gives 25 + 100 + 0 = 125.
  for (int shift : {16, 8, 0}) {
    const int delta = (a >> shift & 255) - (b >> shift & 255);
    d += delta * delta;
  }
  return d;
}

TEST(TerminalColour, CubeEntriesAreTheNearestOfTheFixedPalette) {
  for (int pc = 0; pc < 16; ++pc) {
    const PcColourLook& look = pcPalette[static_cast<std::size_t>(pc)];
    const int rgb = look.red << 16 | look.green << 8 | look.blue;
    // The search skips entries 0 to 15, which terminals may set to other colours. An equally near
    // entry is accepted, since the check is "not farther", so a tie does not fail.
    for (int i = 16; i < 256; ++i)
      EXPECT_LE(distance(rgb, xtermRgb(look.cubeIndex)), distance(rgb, xtermRgb(i)))
          << "PC colour " << pc << ": entry " << i << " is nearer than " << look.cubeIndex;
  }
}

TEST(TerminalColour, ModeFollowsTerminfoAndTheEnvironment) {
  struct Case {
    int colours;
    bool rgb;
    const char* colorTerm;
    // A null pointer means that the variable is not set, here and for colorTerm.
    const char* noColor;
    ColourMode mode;
  };
  // The cases fix an order of precedence. A NO_COLOR that is not empty beats everything; then too
  // few colours gives None, even with "truecolor"; then the RGB flag or a known COLORTERM value
  // gives Direct; only after that does the number of colours decide.
  const Case cases[] = {
      {8, false, nullptr, nullptr, ColourMode::Ansi8},
      {16, false, nullptr, nullptr, ColourMode::Ansi16},
      {256, false, nullptr, nullptr, ColourMode::Cube256},
      {256, true, nullptr, nullptr, ColourMode::Direct},
      {256, false, "truecolor", nullptr, ColourMode::Direct},
      {8, false, "24bit", nullptr, ColourMode::Direct},
      {256, false, "yes", nullptr, ColourMode::Cube256},
      {256, true, "truecolor", "1", ColourMode::None},
      {256, false, nullptr, "", ColourMode::Cube256},  // an empty NO_COLOR is unset
      {-1, false, "truecolor", nullptr, ColourMode::None},
      {2, false, nullptr, nullptr, ColourMode::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(colourModeFor(c.colours, c.rgb, c.colorTerm, c.noColor), c.mode)
        << c.colours << " colours, RGB " << c.rgb << ", COLORTERM " << (c.colorTerm ? c.colorTerm : "unset")
        << ", NO_COLOR " << (c.noColor ? c.noColor : "unset");
}

std::string hex(char32_t c) { return std::to_string(static_cast<unsigned>(c)); }

TEST(TerminalGlyph, EveryByteIsOnePrintableGlyph) {
  const char* old = std::setlocale(LC_CTYPE, nullptr);
  // Copied because the text setlocale returns may be overwritten by the next call to it.
  const std::string saved = old ? old : "C";
  // wcwidth answers according to the locale, so without a UTF-8 one the width checks below would
  // mean nothing and the test stops. A failed call leaves the old locale in place.
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  for (int b = 0; b < 256; ++b) {
    const char32_t utf8 = terminalGlyph(static_cast<std::uint8_t>(b), true);
    const char32_t plain = terminalGlyph(static_cast<std::uint8_t>(b), false);
    if (b >= 32 && b <= 126) {
      EXPECT_EQ(utf8, static_cast<char32_t>(b));
      EXPECT_EQ(plain, static_cast<char32_t>(b));
      continue;
    }
    // Never a C0 or C1 control, never DEL: nothing a terminal would obey.
    EXPECT_TRUE(utf8 >= 0x20 && !(utf8 >= 0x7F && utf8 <= 0x9F)) << "byte " << b << " -> " << hex(utf8);
    // One cell wide, or the row would shift.
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(utf8)), 1) << "byte " << b << " -> " << hex(utf8);
    // Outside UTF-8 only printable ASCII passes through; each other byte still fills its one cell,
    // as a question mark.
    EXPECT_EQ(plain, U'?') << "byte " << b;
  }
  // The locale belongs to the whole process, so later tests would otherwise run with this one.
  std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(TerminalGlyph, ControlBytesShowTheirPcGlyphs) {
  EXPECT_EQ(terminalGlyph(27, true), U'\u2190');  // ESC: left arrow
  EXPECT_EQ(terminalGlyph(7, true), U'\u2022');   // BEL: bullet
  EXPECT_EQ(terminalGlyph(13, true), U'\u266A');  // CR: note
  EXPECT_EQ(terminalGlyph(127, true), U'\u2302');
  EXPECT_EQ(terminalGlyph(0x9B, true), U'\u00A2');  // the C1 CSI byte: cent sign
  EXPECT_EQ(terminalGlyph(0xDB, true), U'\u2588');
  // Byte 0 shows as a blank, so it takes up a cell like the other bytes.
  EXPECT_EQ(terminalGlyph(0, true), U' ');
}

TEST(TypedCharacter, MapsBackToPcBytes) {
  EXPECT_EQ(byteForTypedCharacter(U'a', true), 'a');
  EXPECT_EQ(byteForTypedCharacter(U'\r', true), '\r');
  // The result is the PC's number for the character, not its Unicode value: U+00E9 is 233 but
  // comes back as 130.
  EXPECT_EQ(byteForTypedCharacter(U'\u00E9', true), 130);  // e acute
  EXPECT_EQ(byteForTypedCharacter(U'\u2588', true), 0xDB);
  // The glyphs of control bytes never come back as controls.
  EXPECT_EQ(byteForTypedCharacter(U'\u2190', true), -1);
  // A character that the PC set lacks gives -1, which no byte value can be mistaken for.
  EXPECT_EQ(byteForTypedCharacter(U'\u4E00', true), -1);
  // In an 8-bit locale the character is the byte.
  EXPECT_EQ(byteForTypedCharacter(0xE9, false), 0xE9);
  // Above 255 there is no such byte. Cutting the value to its low 8 bits would turn 0x263A into
  // 0x3A, a colon nobody typed.
  EXPECT_EQ(byteForTypedCharacter(0x263A, false), -1);
}

}  // namespace
}  // namespace gronch
