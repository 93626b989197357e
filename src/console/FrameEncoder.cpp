// SPDX-License-Identifier: MIT
#include "console/FrameEncoder.h"

#include <cstring>
#include <type_traits>

#include "console/Terminfo.h"

namespace gronch {
namespace {

// Turns the difference between the recorded state of the terminal and the next screen into bytes,
// updating the record as they are appended. frame() picks the layout, clears when the record
// cannot be compared, then draws the notice or the rows. drawRow() finds the changed cells and
// reaches them through writeOverShortGap(), moveCursor() and usePen(), which add nothing when the
// cursor or pen is already right. The record runs ahead of the terminal, so the returned bytes
// must be sent whole and in order.
constexpr std::string_view tooSmallNotice = "gronch needs a terminal of at least 80 columns by 24 rows";

using Row = std::array<Cell, screenColumns>;

class FrameWriter {
 public:
  FrameWriter(TerminalShown& shown, const FrameRequest& next, const TerminalCapabilities& capabilities,
              const Pens& pens)
      : shown_(shown), next_(next), c_(capabilities), pens_(pens) {}

  std::string frame();

 private:
  // Clears the terminal: nothing on it is known any more.
  void startAnew(Layout layout, int top);
  void drawNotice();
  void drawModel(int top);
  void drawRow(int terminalRow, int modelRow);
  // Writes the unchanged cells from the terminal's cursor up to column
  // when that is shorter than moving over them: a few cells in the pen in
  // use.
  void writeOverShortGap(const Row& cells, int column);
  void moveCursor(int row, int column);
  void usePen(int pen);

  TerminalShown& shown_;
  const FrameRequest& next_;
  const TerminalCapabilities& c_;
  const Pens& pens_;
  std::string out_;
};

std::string FrameWriter::frame() {
  const Layout layout = layoutFor(next_.size.lines, next_.size.columns);
  // An 80x24 terminal shows rows 2-25 while the cursor is on row 25.
  const int top = layout == Layout::Window24 && next_.model.cursorRow >= screenRows ? 1 : 0;
  if (shown_.cursorVisible != 0) {
    out_ += c_.hideCursor;
    shown_.cursorVisible = 0;
  }
  // The drawn cells are recorded by model row. When top goes from 0 to 1, each model row belongs
  // one line higher on the terminal, so the old cells no longer tell what stands where and
  // everything is drawn again.
  if (!shown_.valid || layout != shown_.layout || top != shown_.top) startAnew(layout, top);
  if (layout == Layout::TooSmall) {
    if (!shown_.valid) drawNotice();
  } else {
    drawModel(top);
  }
  // A frame that changes nothing is not sent.
  if (out_.empty() || out_ == c_.hideCursor + c_.showCursor) {
    if (!out_.empty()) shown_.cursorVisible = 1;
    return {};
  }
  if (!c_.syncBegin.empty()) return c_.syncBegin + out_ + c_.syncEnd;
  return std::move(out_);
}

void FrameWriter::startAnew(Layout layout, int top) {
  // Plain comes before the clear because some terminals fill the cleared cells with the background
  // colour in use.
  out_ += c_.plain;
  out_ += c_.clear;
  shown_.pen = -1;
  shown_.cursorRow = shown_.cursorColumn = -1;
  // While this is false, drawRow() compares nothing and sends the blank cells too.
  shown_.valid = false;
  shown_.layout = layout;
  shown_.top = top;
}

void FrameWriter::drawNotice() {
  moveCursor(0, 0);
  out_ += pens_[15].full;
  out_ += tooSmallNotice.substr(0, static_cast<std::size_t>(next_.size.columns));
  out_ += c_.plain;
  shown_.pen = -1;
  shown_.cursorRow = shown_.cursorColumn = -1;
  shown_.valid = true;
}

void FrameWriter::drawModel(int top) {
  for (int r = 0; r < rowsShown(shown_.layout); ++r) drawRow(r, r + top);
  shown_.valid = true;
  if (next_.cursorShown) {
    // The model's cursor counts from 1 and the terminal's from 0: row 25 with top 1 becomes 23,
    // the bottom line of 24.
    moveCursor(next_.model.cursorRow - 1 - top, next_.model.cursorColumn - 1);
    out_ += c_.showCursor;
    shown_.cursorVisible = 1;
  }
}

void FrameWriter::drawRow(int terminalRow, int modelRow) {
  const Row& cells = next_.model.cells[static_cast<std::size_t>(modelRow)];
  Row& drawn = shown_.cells.cells[static_cast<std::size_t>(modelRow)];
  // Cells are plain bytes: a row is compared in one go.
  static_assert(std::has_unique_object_representations_v<Cell>);
  if (shown_.valid && std::memcmp(cells.data(), drawn.data(), sizeof cells) == 0) return;
  const bool bottomRow = terminalRow == next_.size.lines - 1;
  for (int c = 0; c < screenColumns; ++c) {
    const Cell& cell = cells[static_cast<std::size_t>(c)];
    if (shown_.valid && cell == drawn[static_cast<std::size_t>(c)]) continue;
    if (bottomRow && c == next_.size.columns - 1 && c_.lastCellScrolls) continue;
    if (terminalRow == shown_.cursorRow) writeOverShortGap(cells, c);
    moveCursor(terminalRow, c);
    usePen(penIndex(cell.colour));
    out_ += terminalGlyphBytes(cell.character, c_.utf8);
    // After the last column the terminal's cursor may wait to wrap.
    shown_.cursorColumn = c + 1 < next_.size.columns ? c + 1 : -1;
  }
  // This records the skipped corner cell as well; otherwise the row would differ from the record
  // on every later frame.
  drawn = cells;
}

void FrameWriter::writeOverShortGap(const Row& cells, int column) {
  // A cursor address takes six bytes and more.
  constexpr int longestGap = 4;
  const int from = shown_.cursorColumn;
  if (from < 0 || from >= column || column - from > longestGap) return;
  // The whole gap is checked before any of it is written, so a cell in another pen leaves the
  // output untouched and moveCursor() sends an address instead.
  for (int c = from; c < column; ++c)
    if (penIndex(cells[static_cast<std::size_t>(c)].colour) != shown_.pen) return;
  for (int c = from; c < column; ++c)
    out_ += terminalGlyphBytes(cells[static_cast<std::size_t>(c)].character, c_.utf8);
  // The cursor now stands on the changed cell, so the moveCursor() that follows adds nothing.
  shown_.cursorColumn = column;
}

void FrameWriter::moveCursor(int row, int column) {
  if (row == shown_.cursorRow && column == shown_.cursorColumn) return;
  out_ += terminfo::format(c_.cursorAddress, row, column);
  shown_.cursorRow = row;
  shown_.cursorColumn = column;
}

void FrameWriter::usePen(int pen) {
  if (pen == shown_.pen) return;
  pens_.change(out_, shown_.pen, pen);
  shown_.pen = pen;
}

}  // namespace

Layout layoutFor(int lines, int columns) {
  // With 80 columns, 23 lines are too small, 24 give the window and 25 or more the full screen; 79
  // columns are too small at any height.
  if (columns < screenColumns || lines < screenRows - 1) return Layout::TooSmall;
  return lines >= screenRows ? Layout::Full : Layout::Window24;
}

std::string encodeFrame(TerminalShown& shown, const FrameRequest& next,
                        const TerminalCapabilities& capabilities, const Pens& pens) {
  return FrameWriter(shown, next, capabilities, pens).frame();
}

}  // namespace gronch
