// SPDX-License-Identifier: MIT
// The console: a PC text screen of 80 by 25 cells with a cursor, a current
// colour, a keyboard and a tone generator. Everything is drawn into this
// in-memory model; a backend presents the model to the terminal at a bounded
// rate, or prints it as text at exit when the program runs headless.
// Screen is the only code that knows the terminal.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "basictext/BasicText.h"
#include "basictext/Types.h"

namespace gronch {

// PC text colours: foreground 0-15, plus 16 for blinking; background 0-7.
struct Colour {
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  friend bool operator==(Colour, Colour) = default;
};

struct Cell {
  std::uint8_t character = ' ';
  Colour colour;
  friend bool operator==(Cell, Cell) = default;
};

inline constexpr int screenRows = 25;
inline constexpr int screenColumns = 80;

// Cells, cursor and colour: the whole visible state, plain enough to copy.
struct ScreenModel {
  std::array<std::array<Cell, screenColumns>, screenRows> cells{};  // [row-1][col-1]
  int cursorRow = 1;
  int cursorColumn = 1;
  Colour colour;
};

// Columns of a row (1-based) up to its last non-blank cell; 0 when blank.
inline int usedColumns(const ScreenModel& model, int row) {
  const auto& cells = model.cells[static_cast<std::size_t>(row - 1)];
  int end = screenColumns;
  while (end > 0 && cells[static_cast<std::size_t>(end - 1)].character == ' ') --end;
  return end;
}

// Raised when standard input ends while the dialog waits for a typed line.
class InputEnded : public std::runtime_error {
 public:
  InputEnded() : std::runtime_error("input ended") {}
};

// The longest answer a prompt takes: a BASIC text.
inline constexpr std::size_t maxAnswerLength = maxLineLength;

// Raised when a line read for an answer is longer than maxAnswerLength: a
// name or answer is never cut, since a cut name may name another file.
class AnswerTooLong : public std::runtime_error {
 public:
  AnswerTooLong() : std::runtime_error("an answer is longer than 255 characters") {}
};

class ScreenBackend;

class Screen {
 public:
  // Picks the terminal backend when standard input and output are both
  // terminals, the headless one otherwise.
  static std::unique_ptr<Screen> forProcess();
  explicit Screen(std::unique_ptr<ScreenBackend> backend);
  Screen();  // a model with no terminal behind it, for tests
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  void prepare();
  void clear();
  void moveTo(int row, int column) {
    settle();
    model_.cursorRow = std::clamp(row, 1, screenRows);
    model_.cursorColumn = std::clamp(column, 1, screenColumns);
    noteChange();
  }
  void setColour(int foreground, int background) {
    settle();
    model_.colour.foreground = static_cast<std::uint8_t>(foreground & 31);
    model_.colour.background = static_cast<std::uint8_t>(background & 7);
  }
  void write(std::string_view text) {
    settle();
    if (static_cast<int>(text.size()) <= screenColumns - model_.cursorColumn)
      writeWithinRow(text);
    else
      writeWrapping(text);
    noteChange();
  }
  void newLine() {
    settle();
    model_.cursorColumn = 1;
    advanceRow();
    noteChange();
  }
  // The same as writing a text of count copies of c.
  void writeRepeated(char c, int count);
  void writeNumber(Number x) {
    char text[numberTextCapacity];
    write(std::string_view(text, static_cast<std::size_t>(formatNumber(x, text))));
  }
  void tone(int hertz, int ticks);
  std::string pollKey();
  std::string inputLine(std::string_view prompt);
  Number inputNumber(std::string_view prompt);

  // A message of the error trap or the character check, also written to
  // standard error as one line when running headless.
  void noteMessage(std::string_view message);

  // Presents the model now, whatever the frame rate.
  void present();
  // Presents the model when it changed and the last frame is older than the
  // frame interval; only this reads the frame clock. Nothing for a model
  // that no terminal shows.
  void presentIfDue();

  // Drawing that its owner (the progress display) put off: catchUp(owner)
  // brings the model up to date. It runs before the model is next read or
  // changed, by anyone, so that whoever looks at the screen sees it as if
  // everything had been drawn at once. One owner at a time; the owner
  // settles before it goes away.
  using CatchUp = void (*)(void* owner);
  void deferDrawing(CatchUp catchUp, void* owner) {
    catchUp_ = catchUp;
    catchUpOwner_ = owner;
    dirty_ = true;
  }
  // A report whose drawing is put off counts as a change toward the next
  // look at the frame clock, so that a live run shows its progress; the
  // deferral itself is already registered.
  void noteDeferredReport() {
    if (--changesUntilClockCheck_ <= 0) presentIfDue();
  }
  // Runs the drawing put off, if any.
  void settle() const {
    if (catchUp_) settleDeferred();
  }
  // Leaves the terminal as it was found; the last screen stays readable.
  void finish();

  const ScreenModel& model() const {
    settle();
    return model_;
  }
  const Cell& cell(int row, int column) const {
    settle();
    return model_.cells[row - 1][column - 1];
  }
  // Row text with trailing blanks removed, the raw bytes of the cells.
  std::string rowText(int row) const;
  bool headless() const;

 private:
  // A text that leaves the cursor on its row, filled in one loop. The cursor
  // and colour are read into locals first: a store into a cell (a byte)
  // could alias them and would force a reload after every character.
  void writeWithinRow(std::string_view text) {
    const int column = model_.cursorColumn;
    const Colour colour = model_.colour;
    Cell* cell = &model_.cells[static_cast<std::size_t>(model_.cursorRow - 1)]
                              [static_cast<std::size_t>(column - 1)];
    for (std::size_t i = 0; i < text.size(); ++i)
      cell[i] = Cell{static_cast<std::uint8_t>(text[i]), colour};
    model_.cursorColumn = column + static_cast<int>(text.size());
  }
  void writeWrapping(std::string_view text);
  template <typename FillSegment>
  void fillFromCursor(std::size_t count, FillSegment fill);
  void advanceRow() {
    if (model_.cursorRow == screenRows)
      scrollUp();
    else
      ++model_.cursorRow;
  }
  void scrollUp();
  // Counts down to the next look at the clock; the look itself stays out of
  // line, so a change costs a decrement and a test.
  void noteChange() {
    dirty_ = true;
    if (--changesUntilClockCheck_ <= 0) presentIfDue();
  }
  void settleDeferred() const;
  bool paced() const;
  std::string typeLine();

  ScreenModel model_;
  std::unique_ptr<ScreenBackend> backend_;
  // Frame pacing: the clock is read only every few changes, and a frame is
  // presented when the last one is older than a 60th of a second. Without a
  // terminal to show the model on, the clock is never read.
  // A change is a drawing call or a report put off (a pass-2 line makes
  // two), so a live run reads the clock every few dozen lines.
  static constexpr int changesPerClockCheck = 64;
  int changesUntilClockCheck_ = changesPerClockCheck;
  bool dirty_ = false;
  bool finished_ = false;
  // The drawing put off, and whether it is being done: no frame shows a
  // drawing half done. Mutable, because reading the model settles it.
  mutable CatchUp catchUp_ = nullptr;
  mutable void* catchUpOwner_ = nullptr;
  mutable bool settling_ = false;
  // Messages written since the last typed line, for a line-by-line backend.
  std::string shownSinceLastLine_;
  std::chrono::steady_clock::time_point lastPresent_{};
};

}  // namespace gronch
