// SPDX-License-Identifier: MIT
#include "console/TerminalMapping.h"

#include <cstring>

#include "console/Glyphs.h"
#include "console/Palette.h"

namespace gronch {

ColourMode colourModeFor(int terminalColours, bool rgb, const char* colorTerm, const char* noColor) {
  // Tested first, so NO_COLOR wins even over COLORTERM=truecolor.
  if (noColor != nullptr && noColor[0] != '\0') return ColourMode::None;
  // Below 8 colours, or -1 for none, neither rgb nor COLORTERM can bring colour back.
  if (terminalColours < 8) return ColourMode::None;
  const bool directByName = colorTerm != nullptr &&
                            (std::strcmp(colorTerm, "truecolor") == 0 || std::strcmp(colorTerm, "24bit") == 0);
  if (rgb || directByName) return ColourMode::Direct;
  if (terminalColours >= 256) return ColourMode::Cube256;
  if (terminalColours >= 16) return ColourMode::Ansi16;
  return ColourMode::Ansi8;
}

TerminalColour terminalColourFor(Colour pc, ColourMode mode) {
  TerminalColour t;
  // Bit 16 is blink and the low four bits pick the palette entry: 28 blinks and shows entry 12,
  // which is bright because bit 8 is set.
  const int fg = pc.foreground & 31;
  t.blink = fg >= 16;
  const PcColourLook& front = pcPalette[static_cast<std::size_t>(fg & 15)];
  const PcColourLook& back = pcPalette[static_cast<std::size_t>(pc.background & 7)];
  const bool bright = (fg & 8) != 0;
  switch (mode) {
    case ColourMode::None:
      t.bold = bright;
      break;
    case ColourMode::Ansi8:
      // Only 0-7 can be asked for here, so an index of 12 becomes 4 and bold carries the lost
      // brightness.
      t.foreground = front.ansiIndex & 7;
      t.background = back.ansiIndex;
      t.bold = bright;
      break;
    case ColourMode::Ansi16:
      t.foreground = front.ansiIndex;
      t.background = back.ansiIndex;
      break;
    case ColourMode::Cube256:
      t.foreground = front.cubeIndex;
      t.background = back.cubeIndex;
      break;
    case ColourMode::Direct:
      t.foreground = front.red << 16 | front.green << 8 | front.blue;
      t.background = back.red << 16 | back.green << 8 | back.blue;
      break;
  }
  return t;
}

std::string_view terminalGlyphBytes(std::uint8_t byte, bool utf8Terminal) {
  // cp437Utf8 gives bytes 32-126 as themselves.
  if (utf8Terminal || (byte >= 32 && byte <= 126)) return cp437Utf8(byte);
  return "?";
}

char32_t terminalGlyph(std::uint8_t byte, bool utf8Terminal) {
  // Decoded from the glyph's bytes: one byte, or a PC glyph of two or three.
  const std::string_view b = terminalGlyphBytes(byte, utf8Terminal);
  // Through unsigned char, since a signed char above 127 would sign-extend and spoil the shifts.
  const auto at = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(b[i])); };
  if (b.size() == 1) return at(0);
  // The lead byte gives its low five bits, the next its low six: C3 A9 becomes 3 << 6 | 0x29, or
  // U+00E9.
  if (b.size() == 2) return (at(0) & 0x1F) << 6 | (at(1) & 0x3F);
  return (at(0) & 0x0F) << 12 | (at(1) & 0x3F) << 6 | (at(2) & 0x3F);
}

int byteForTypedCharacter(char32_t c, bool utf8Terminal) {
  if (c < 0x80) return static_cast<int>(c);
  // Without UTF-8 a typed byte above 127 passes unchanged, so 0xE9 stays 233 while U+2588 gives
  // -1.
  if (!utf8Terminal) return c <= 0xFF ? static_cast<int>(c) : -1;
  // Only the glyphs of 128-255: a typed arrow must not turn into ESC.
  for (int b = 128; b < 256; ++b)
    if (cp437CodePoint(static_cast<std::uint8_t>(b)) == c) return b;
  return -1;
}

}  // namespace gronch
