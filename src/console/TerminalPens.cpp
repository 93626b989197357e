// SPDX-License-Identifier: MIT
#include "console/TerminalPens.h"

#include <cstdio>

#include "console/Terminfo.h"

namespace gronch {
namespace {

// One colour's setting: a 24-bit colour as itself, any other as the
// terminal's colour number; none without colours.
std::string colourSetting(const TerminalCapabilities& c, const std::string& setColour, int colour,
                          int directLayer) {
  if (c.colourMode == ColourMode::None) return {};
  if (c.colourMode != ColourMode::Direct) return terminfo::format(setColour, colour);
  char text[32];
  std::snprintf(text, sizeof text, "\x1b[%d;2;%d;%d;%dm", directLayer, colour >> 16, (colour >> 8) & 255,
                colour & 255);
  return text;
}

// The attributes of a PC colour, from its terminal colour.
Pen penFor(const TerminalCapabilities& c, Colour pc) {
  const TerminalColour t = terminalColourFor(pc, c.colourMode);
  Pen pen;
  pen.bold = t.bold && !c.bold.empty();
  pen.blink = t.blink && !c.blink.empty();
  pen.foreground = colourSetting(c, c.setForeground, t.foreground, 38);
  pen.background = colourSetting(c, c.setBackground, t.background, 48);
  pen.full = c.plain;
  if (pen.bold) pen.full += c.bold;
  if (pen.blink) pen.full += c.blink;
  pen.full += pen.foreground;
  pen.full += pen.background;
  return pen;
}

}  // namespace

const Pen& Pens::operator[](int index) const {
  std::optional<Pen>& pen = made_[static_cast<std::size_t>(index)];
  if (!pen)
    pen = penFor(capabilities_, Colour{static_cast<std::uint8_t>(index % 32), static_cast<std::uint8_t>(index / 32)});
  return *pen;
}

void Pens::change(std::string& out, int from, int to) const {
  const Pen& next = (*this)[to];
  if (from < 0) {
    out += next.full;
    return;
  }
  const Pen& now = (*this)[from];
  // Bold and blink are only taken back by going plain.
  if ((now.bold && !next.bold) || (now.blink && !next.blink)) {
    out += next.full;
    return;
  }
  if (next.bold && !now.bold) out += capabilities_.bold;
  if (next.blink && !now.blink) out += capabilities_.blink;
  if (next.foreground != now.foreground) out += next.foreground;
  if (next.background != now.background) out += next.background;
}

}  // namespace gronch
