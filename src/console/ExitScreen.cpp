// SPDX-License-Identifier: MIT
#include "console/ExitScreen.h"

#include <algorithm>

#include "console/Terminfo.h"

namespace gronch {
namespace {

// Builds the bytes that leave the final screen above the prompt, either by printing its text anew
// or by placing the cursor below the one still showing. Colour plays no part in finding where the
// text ends: a row of coloured spaces counts as empty. The functions only return strings; writing
// them is up to the caller.
bool isBlank(const Cell& cell) { return cell.character == ' ' || cell.character == 0; }

// The last row (from 1) that is not blank, 0 for none.
int lastNonEmptyRow(const ScreenModel& model) {
  int lastRow = 0;
  for (int r = 1; r <= screenRows; ++r)
    for (const Cell& cell : model.cells[static_cast<std::size_t>(r - 1)])
      if (!isBlank(cell)) lastRow = r;
  return lastRow;
}

}  // namespace

std::string lastScreenText(const ScreenModel& model, const TerminalCapabilities& capabilities,
                           const Pens& pens) {
  std::string out;
  const int lastRow = lastNonEmptyRow(model);
  for (int r = 1; r <= lastRow; ++r) {
    const auto& cells = model.cells[static_cast<std::size_t>(r - 1)];
    int end = screenColumns;
    while (end > 0 && isBlank(cells[static_cast<std::size_t>(end - 1)])) --end;
    // Each row ends in the plain state, so the next one has to set its pen in full again.
    int current = -1;
    for (int c = 0; c < end; ++c) {
      const Cell& cell = cells[static_cast<std::size_t>(c)];
      // A blinking leftover in the shell helps no one.
      const int pen = penIndex(cell.colour) & ~16;
      if (pen != current) {
        out += pens[pen].full;
        current = pen;
      }
      out += terminalGlyphBytes(cell.character, capabilities.utf8);
    }
    out += capabilities.plain;
    out += "\r\n";
  }
  return out;
}

std::string belowLastScreen(const ScreenModel& model, const TerminalShown& shown, int lines,
                            const TerminalCapabilities& capabilities) {
  if (shown.layout == Layout::TooSmall) return {};
  // Model rows count from 1 and terminal rows from 0: with top 0, a last row of 10 gives 10, the
  // line just below it.
  const int below = std::min(lastNonEmptyRow(model) - shown.top, rowsShown(shown.layout));
  if (below < lines) return terminfo::format(capabilities.cursorAddress, below, 0);
  return terminfo::format(capabilities.cursorAddress, lines - 1, 0) + "\r\n";
}

std::string belowScreen(Layout layout, int lines, const TerminalCapabilities& capabilities) {
  const int row = std::min(rowsShown(layout), lines) - 1;
  return terminfo::format(capabilities.cursorAddress, row, 0) + "\r\n";
}

}  // namespace gronch
