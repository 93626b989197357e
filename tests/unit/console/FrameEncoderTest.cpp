// SPDX-License-Identifier: MIT
// The bytes of the terminal's frames, encoded in the process for a made-up
// terminal whose sequences read as text: <row,column> for a cursor address,
// [F n] and [B n] for the colours, [P] for plain, [C] to clear, [H] and [S]
// to hide and show the cursor, [b] for bold, {S and S} around a frame.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/FrameEncoder.h"

namespace gronch::testing {
namespace {

TerminalCapabilities readableTerminal() {
  TerminalCapabilities c;
  c.cursorAddress = "<%p1%d,%p2%d>";
  c.clear = "[C]";
  c.plain = "[P]";
  c.bold = "[b]";
  c.blink = "[k]";
  c.setForeground = "[F%p1%d]";
  c.setBackground = "[B%p1%d]";
  c.hideCursor = "[H]";
  c.showCursor = "[S]";
  c.colourMode = ColourMode::Ansi8;
  c.utf8 = true;
  return c;
}

struct Terminal {
  TerminalCapabilities capabilities = readableTerminal();
  Pens pens{capabilities};
  TerminalShown shown;
  TerminalSize size{25, 80};

  std::string frame(const ScreenModel& model, bool cursorShown = false) {
    return encodeFrame(shown, {model, cursorShown, size}, capabilities, pens);
  }
};

void put(ScreenModel& m, int row, int column, std::string_view text, Colour colour = {}) {
  for (std::size_t i = 0; i < text.size(); ++i)
    m.cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1) + i] =
        Cell{static_cast<std::uint8_t>(text[i]), colour};
}

// After a first frame of a blank screen, the bytes that bring in each change.
TEST(FrameEncoder, SendsOnlyWhatChangedAndTheShortestWayThere) {
  struct Case {
    const char* what;
    std::function<void(ScreenModel&)> change;
    bool cursorShown;
    std::string bytes;
    std::function<void(ScreenModel&)> before = [](ScreenModel&) {};
  };
  const Colour lightRed{12, 0}, blinkingWhite{23, 0};
  const Case cases[] = {
      {"nothing", [](ScreenModel&) {}, false, ""},
      {"one cell", [](ScreenModel& m) { put(m, 3, 5, "X"); }, false, "<2,4>X"},
      // Four unchanged cells are written over rather than moved past; five are not.
      {"a short gap", [](ScreenModel& m) { put(m, 3, 5, "X    Y"); }, false, "<2,4>X    Y"},
      {"a long gap", [](ScreenModel& m) { put(m, 3, 5, "X     Y"); }, false, "<2,4>X<2,10>Y"},
      {"a gap in another pen",
       [](ScreenModel& m) {
         put(m, 3, 5, "X");
         put(m, 3, 8, "Y");
       },
       false, "<2,4>X<2,7>Y",
       [&](ScreenModel& m) { put(m, 3, 6, " ", lightRed); }},
      // Bright colours are bold on 8 colours; bold and blink go only by plain.
      {"bold then plain",
       [&](ScreenModel& m) {
         put(m, 1, 1, "AB", lightRed);
         put(m, 1, 3, "C");
       },
       false, "<0,0>[b][F1]AB[P][F7][B0]C"},
      {"blink added", [&](ScreenModel& m) { put(m, 1, 1, "Z", blinkingWhite); }, false, "<0,0>[k]Z"},
      {"the cursor", [](ScreenModel& m) { m.cursorRow = 4, m.cursorColumn = 9; }, true, "<3,8>[S]"},
      {"PC glyphs, never a control byte", [](ScreenModel& m) { put(m, 2, 1, "\xdb\x1b\x07"); }, false,
       "<1,0>\u2588\u2190\u2022"},
  };
  for (const Case& c : cases) {
    Terminal t;
    ScreenModel model;
    c.before(model);
    t.frame(model);
    c.change(model);
    EXPECT_EQ(t.frame(model, c.cursorShown), c.bytes) << c.what;
    // The same screen again needs no frame.
    EXPECT_EQ(t.frame(model, c.cursorShown), "") << c.what;
  }
}

TEST(FrameEncoder, AFirstFrameClearsAndPaintsEveryRow) {
  Terminal t;
  ScreenModel model;
  put(model, 25, 1, "end");
  const std::string bytes = t.frame(model);
  const std::string blanks(80, ' ');
  EXPECT_EQ(bytes.substr(0, 40), "[H][P][C]<0,0>[P][F7][B0]" + std::string(15, ' '));
  EXPECT_EQ(bytes.substr(bytes.size() - 86), "<24,0>end" + std::string(77, ' '));
  std::size_t addresses = 0;
  for (std::size_t at = bytes.find('<'); at != std::string::npos; at = bytes.find('<', at + 1)) ++addresses;
  EXPECT_EQ(addresses, 25u) << "one address a row";
}

// What the terminal's size and description make of the same screen.
TEST(FrameEncoder, FollowsTheTerminal) {
  ScreenModel model;
  put(model, 25, 80, "Q");
  {
    // An 80x24 terminal shows rows 2-25 while the cursor is on row 25.
    Terminal t;
    t.size = {24, 80};
    model.cursorRow = 1;
    t.frame(model);
    model.cursorRow = 25;
    const std::string bytes = t.frame(model);
    EXPECT_EQ(bytes.substr(0, 9), "[P][C]<0,");
    EXPECT_NE(bytes.find("<23,0>"), std::string::npos);
    EXPECT_EQ(bytes.back(), 'Q');
  }
  {
    // Where writing the bottom-right cell scrolls, it is left alone.
    Terminal t;
    t.capabilities.lastCellScrolls = true;
    const std::string bytes = t.frame(model);
    EXPECT_EQ(bytes.find('Q'), std::string::npos);
    EXPECT_EQ(bytes.substr(bytes.size() - 3), "   ");
  }
  {
    // Too small a terminal: the notice, cut to its width, once.
    Terminal t;
    t.size = {20, 40};
    EXPECT_EQ(t.frame(model), "[H][P][C]<0,0>[P][b][F7][B0]gronch needs a terminal of at least 80 c[P]");
    EXPECT_EQ(t.frame(model), "");
  }
  {
    // Synchronized output around each frame, and a text terminal's '?'.
    Terminal t;
    t.capabilities.syncBegin = "{S";
    t.capabilities.syncEnd = "S}";
    t.capabilities.utf8 = false;
    t.frame(model);
    put(model, 1, 1, "\xdb");
    EXPECT_EQ(t.frame(model), "{S<0,0>?S}");
  }
}

}  // namespace
}  // namespace gronch::testing
