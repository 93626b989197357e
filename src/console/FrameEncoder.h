// SPDX-License-Identifier: MIT
// The frames of the terminal backend: the bytes that take the terminal from
// what it shows to the next screen. Only the cells that changed are sent,
// and a few unchanged cells are written over where that is shorter than
// moving past them. The model is drawn at the top left; an 80x24 terminal
// shows a 24-row window that follows the cursor, and a smaller one a
// notice. A frame is wrapped in synchronized output where the terminal has
// it, so that it never shows half a frame.
//
// A pure function of what the terminal shows, what comes next and the
// capabilities, so that its bytes can be checked in the process.
#pragma once

#include <string>

#include "console/Screen.h"
#include "console/TerminalCapabilities.h"
#include "console/TerminalPens.h"

namespace gronch {

enum class Layout { Full, Window24, TooSmall };

Layout layoutFor(int lines, int columns);
// The rows of the model that a layout shows.
inline int rowsShown(Layout layout) { return layout == Layout::Window24 ? screenRows - 1 : screenRows; }

// What the terminal shows, as far as the frames sent to it tell.
struct TerminalShown {
  ScreenModel cells;  // the cells the frames sent
  bool valid = false;  // whether the terminal shows cells
  Layout layout = Layout::Full;
  int top = 0;  // the model row (from 0) on the terminal's top row
  int cursorRow = -1, cursorColumn = -1;  // the terminal's cursor (from 0), -1: not known
  int pen = -1;  // the pen in use, -1: not known
  int cursorVisible = -1;  // -1: not known, 0: hidden, 1: shown
};

// What the next frame is to show.
struct FrameRequest {
  const ScreenModel& model;
  bool cursorShown;  // the cursor shows where the model has it
  TerminalSize size;
};

// The bytes of the frame, "" when the terminal shows it already; shown
// becomes what the terminal shows once it has them.
std::string encodeFrame(TerminalShown& shown, const FrameRequest& next,
                        const TerminalCapabilities& capabilities, const Pens& pens);

}  // namespace gronch
