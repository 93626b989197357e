// The colour, glyph and typed-character mapping of the terminal backend.
#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <string>

#include "console/TerminalMapping.h"

namespace gronch {
namespace {

struct ColourCase {
  int pc;
  TerminalColour sixteen;  // on a terminal with 16 or more colours
  TerminalColour eight;    // on an 8-colour terminal
};

// PC order: black, blue, green, cyan, red, magenta, brown, grey, then bright.
const ColourCase colourCases[] = {
    {0, {0, 0, false, false}, {0, 0, false, false}},
    {1, {4, 0, false, false}, {4, 0, false, false}},
    {2, {2, 0, false, false}, {2, 0, false, false}},
    {3, {6, 0, false, false}, {6, 0, false, false}},
    {4, {1, 0, false, false}, {1, 0, false, false}},
    {5, {5, 0, false, false}, {5, 0, false, false}},
    {6, {3, 0, false, false}, {3, 0, false, false}},
    {7, {7, 0, false, false}, {7, 0, false, false}},
    {8, {8, 0, false, false}, {0, 0, true, false}},
    {9, {12, 0, false, false}, {4, 0, true, false}},
    {10, {10, 0, false, false}, {2, 0, true, false}},
    {11, {14, 0, false, false}, {6, 0, true, false}},
    {12, {9, 0, false, false}, {1, 0, true, false}},  // light red
    {13, {13, 0, false, false}, {5, 0, true, false}},
    {14, {11, 0, false, false}, {3, 0, true, false}},  // yellow
    {15, {15, 0, false, false}, {7, 0, true, false}},  // bright white
    {16 + 7, {7, 0, false, true}, {7, 0, false, true}},
    {16 + 15, {15, 0, false, true}, {7, 0, true, true}},  // the sorting notice
    {16 + 12, {9, 0, false, true}, {1, 0, true, true}},
};

TEST(TerminalColour, PcPaletteMapsOntoTheTerminalOrder) {
  for (const ColourCase& c : colourCases) {
    const Colour pc{static_cast<std::uint8_t>(c.pc), 0};
    EXPECT_EQ(terminalColourFor(pc, 256), c.sixteen) << "PC colour " << c.pc << " on 256 colours";
    EXPECT_EQ(terminalColourFor(pc, 16), c.sixteen) << "PC colour " << c.pc << " on 16 colours";
    EXPECT_EQ(terminalColourFor(pc, 8), c.eight) << "PC colour " << c.pc << " on 8 colours";
  }
}

TEST(TerminalColour, BackgroundFollowsThePcOrderToo) {
  EXPECT_EQ(terminalColourFor(Colour{7, 1}, 256).background, 4);
  EXPECT_EQ(terminalColourFor(Colour{7, 4}, 256).background, 1);
  EXPECT_EQ(terminalColourFor(Colour{7, 6}, 8).background, 3);
}

std::string hex(char32_t c) { return std::to_string(static_cast<unsigned>(c)); }

TEST(TerminalGlyph, EveryByteIsOnePrintableGlyph) {
  const char* old = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = old ? old : "C";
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
    EXPECT_EQ(plain, U'?') << "byte " << b;
  }
  std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(TerminalGlyph, ControlBytesShowTheirPcGlyphs) {
  EXPECT_EQ(terminalGlyph(27, true), U'\u2190');  // ESC: left arrow
  EXPECT_EQ(terminalGlyph(7, true), U'\u2022');   // BEL: bullet
  EXPECT_EQ(terminalGlyph(13, true), U'\u266A');  // CR: note
  EXPECT_EQ(terminalGlyph(127, true), U'\u2302');
  EXPECT_EQ(terminalGlyph(0x9B, true), U'\u00A2');  // the C1 CSI byte: cent sign
  EXPECT_EQ(terminalGlyph(0xDB, true), U'\u2588');
  EXPECT_EQ(terminalGlyph(0, true), U' ');
}

TEST(TypedCharacter, MapsBackToPcBytes) {
  EXPECT_EQ(byteForTypedCharacter(U'a', true), 'a');
  EXPECT_EQ(byteForTypedCharacter(U'\r', true), '\r');
  EXPECT_EQ(byteForTypedCharacter(U'\u00E9', true), 130);  // e acute
  EXPECT_EQ(byteForTypedCharacter(U'\u2588', true), 0xDB);
  // The glyphs of control bytes never come back as controls.
  EXPECT_EQ(byteForTypedCharacter(U'\u2190', true), -1);
  EXPECT_EQ(byteForTypedCharacter(U'\u4E00', true), -1);
  // In an 8-bit locale the character is the byte.
  EXPECT_EQ(byteForTypedCharacter(0xE9, false), 0xE9);
  EXPECT_EQ(byteForTypedCharacter(0x263A, false), -1);
}

}  // namespace
}  // namespace gronch
