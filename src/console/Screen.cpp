// SPDX-License-Identifier: MIT
#include "console/Screen.h"

#include <unistd.h>

#include <algorithm>
#include <limits>
#include <optional>

#include "basictext/BasicText.h"
#include "console/LineEditor.h"
#include "console/ScreenBackend.h"
#include "posix/Termination.h"

namespace gronch {
namespace {

constexpr auto frameInterval = std::chrono::microseconds(16'667);  // 60 frames a second

// BASIC texts hold at most 255 bytes; so does a typed answer.
constexpr std::size_t maxTypedLength = maxLineLength;

bool isBlank(char c) { return c == ' '; }
bool onlyBlanks(std::string_view t) {
  return std::all_of(t.begin(), t.end(), isBlank);
}

}  // namespace

std::unique_ptr<Screen> Screen::forProcess() {
  if (isatty(0) && isatty(1)) return std::make_unique<Screen>(makeTerminalBackend());
  return std::make_unique<Screen>(makeHeadlessBackend(0, 1, 2));
}

Screen::Screen(std::unique_ptr<ScreenBackend> backend) : backend_(std::move(backend)) {}
Screen::Screen() = default;
Screen::~Screen() = default;

bool Screen::headless() const { return !backend_ || backend_->headless(); }

void Screen::prepare() {
  settle();
  clear();
  setColour(7, 0);
}

void Screen::clear() {
  settle();
  const Cell blank{' ', model_.colour};
  for (auto& row : model_.cells) row.fill(blank);
  model_.cursorRow = 1;
  model_.cursorColumn = 1;
  noteChange();
}

// Moves the cursor over count cells as write does - to column 1 of the next
// row after column 80, scrolling below the bottom row - and hands each row
// segment to fill(first cell, cells done so far, cells in the segment). The
// cursor lives in locals meanwhile, as in writeWithinRow.
template <typename FillSegment>
void Screen::fillFromCursor(std::size_t count, FillSegment fill) {
  int row = model_.cursorRow;
  int column = model_.cursorColumn;
  std::size_t done = 0;
  while (done < count) {
    const auto room = static_cast<std::size_t>(screenColumns - column + 1);
    const std::size_t n = std::min(count - done, room);
    fill(&model_.cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)],
         done, n);
    done += n;
    column += static_cast<int>(n);
    if (column > screenColumns) {
      column = 1;
      if (row == screenRows)
        scrollUp();
      else
        ++row;
    }
  }
  model_.cursorRow = row;
  model_.cursorColumn = column;
}

void Screen::writeWrapping(std::string_view text) {
  const Colour colour = model_.colour;
  fillFromCursor(text.size(), [&](Cell* cell, std::size_t done, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
      cell[i] = Cell{static_cast<std::uint8_t>(text[done + i]), colour};
  });
}

void Screen::writeRepeated(char c, int count) {
  settle();
  const Cell filler{static_cast<std::uint8_t>(c), model_.colour};
  fillFromCursor(static_cast<std::size_t>(std::max(count, 0)),
                 [&](Cell* cell, std::size_t, std::size_t n) { std::fill_n(cell, n, filler); });
  noteChange();
}

void Screen::scrollUp() {
  std::move(model_.cells.begin() + 1, model_.cells.end(), model_.cells.begin());
  model_.cells.back().fill(Cell{' ', model_.colour});
}

// Frames are paced only for a terminal; a headless run presents nothing.
bool Screen::paced() const { return backend_ && !backend_->headless(); }

// The slow half of noteChange: looks at the clock and presents the model when
// the last frame is older than the frame interval.
void Screen::presentIfDue() {
  if (!paced()) {
    changesUntilClockCheck_ = std::numeric_limits<int>::max();
    return;
  }
  changesUntilClockCheck_ = changesPerClockCheck;
  if (settling_) return;  // a drawing is half done; the next check presents it
  termination::checkPoint();
  if (dirty_ && std::chrono::steady_clock::now() - lastPresent_ >= frameInterval) present();
}

void Screen::settleDeferred() const {
  const CatchUp catchUp = catchUp_;
  void* owner = catchUpOwner_;
  catchUp_ = nullptr;
  catchUpOwner_ = nullptr;
  settling_ = true;
  catchUp(owner);
  settling_ = false;
}

void Screen::present() {
  termination::checkPoint();
  settle();
  if (!backend_) return;
  backend_->present(model_);
  lastPresent_ = std::chrono::steady_clock::now();
  changesUntilClockCheck_ = changesPerClockCheck;
  dirty_ = false;
}

void Screen::tone(int hertz, int ticks) {
  settle();
  if (!backend_) return;
  present();
  backend_->tone(hertz, ticks);
}

std::string Screen::pollKey() {
  settle();
  if (!backend_) return {};
  // A poll loop shows the latest screen, but never more than one frame per
  // frame interval, however fast it polls.
  presentIfDue();
  return backend_->pollKey();
}

std::string Screen::inputLine(std::string_view prompt) {
  write(prompt);
  if (!backend_) throw InputEnded();
  std::string typed;
  if (backend_->headless()) {
    present();
    shownSinceLastLine_ += prompt;
    backend_->showPrompt(shownSinceLastLine_);
    shownSinceLastLine_.clear();
    std::optional<std::string> line = backend_->readWholeLine();
    if (!line) throw InputEnded();
    typed = std::move(*line);
    if (typed.size() > maxTypedLength) throw AnswerTooLong();
    write(typed);
  } else {
    typed = typeLine();
  }
  newLine();
  return typed;
}

namespace {

// The cursor shows while a prompt waits, and only then.
class CursorShown {
 public:
  explicit CursorShown(ScreenBackend& backend) : backend_(backend) { backend_.setCursorShown(true); }
  ~CursorShown() { backend_.setCursorShown(false); }
  CursorShown(const CursorShown&) = delete;
  CursorShown& operator=(const CursorShown&) = delete;

 private:
  ScreenBackend& backend_;
};

int cellNumber(int row, int column) { return (row - 1) * screenColumns + (column - 1); }

}  // namespace

// The terminal's line editor. The typed text stands in the cells from the
// cursor's place after the prompt (the anchor) on, and is written anew from
// there after every change; when the text runs past the bottom row the
// screen scrolls, and the anchor moves up with it.
std::string Screen::typeLine() {
  CursorShown cursorShown(*backend_);
  LineEditor editor(maxTypedLength);
  int anchor = cellNumber(model_.cursorRow, model_.cursorColumn);
  std::size_t shownLength = 0;
  const auto placeCursor = [&](std::size_t index) {
    const int cell = std::clamp(anchor + static_cast<int>(index), 0, screenRows * screenColumns - 1);
    moveTo(cell / screenColumns + 1, cell % screenColumns + 1);
  };
  for (;;) {
    // The line as it stands is shown before each wait; keys typed ahead are
    // taken without a frame between them.
    if (!backend_->keyWaiting()) present();
    const std::string key = backend_->waitKey();
    if (key.empty()) throw InputEnded();
    switch (editor.apply(key)) {
      case LineEditor::Result::Entered:
        placeCursor(editor.text().size());
        return editor.text();
      case LineEditor::Result::Refused: backend_->bell(); break;
      case LineEditor::Result::Ignored: break;
      case LineEditor::Result::Moved: placeCursor(editor.cursor()); break;
      case LineEditor::Result::Edited: {
        const std::string& text = editor.text();
        placeCursor(0);
        write(text);
        // Blanks over what a shorter text no longer covers.
        const std::size_t written = std::max(shownLength, text.size());
        if (written > text.size()) writeRepeated(' ', static_cast<int>(written - text.size()));
        shownLength = text.size();
        const int end = cellNumber(model_.cursorRow, model_.cursorColumn);
        const int expected = anchor + static_cast<int>(written);
        if (end < expected) anchor -= expected - end;  // scrolled by whole rows
        placeCursor(editor.cursor());
        break;
      }
    }
  }
}

Number Screen::inputNumber(std::string_view prompt) {
  for (;;) {
    const std::string text = inputLine(prompt);
    if (onlyBlanks(text)) return 0;
    // A number as BASIC reads it, with nothing but blanks after it.
    const int used = basicValLength(text);
    if (used > 0 && onlyBlanks(std::string_view(text).substr(static_cast<std::size_t>(used))))
      return basicVal(text);
    write("?Redo from start");
    newLine();
    shownSinceLastLine_ += "?Redo from start\n";
  }
}

void Screen::noteMessage(std::string_view message) {
  if (backend_) backend_->noteMessage(message);
}

void Screen::finish() {
  settle();
  if (finished_) return;
  finished_ = true;
  if (backend_) backend_->finish(model_);
}

std::string Screen::rowText(int row) const {
  settle();
  const auto& cells = model_.cells[static_cast<std::size_t>(row - 1)];
  std::string text(static_cast<std::size_t>(usedColumns(model_, row)), ' ');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(cells[i].character);
  return text;
}

}  // namespace gronch
