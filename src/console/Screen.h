// The console: a PC text screen of 80 by 25 cells with a cursor, a current
// colour, a keyboard and a tone generator. Everything is drawn into this
// in-memory model; a backend presents the model to the terminal at a bounded
// rate, or prints it as text at exit when the program runs headless.
// Screen is the only code that knows the terminal.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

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

// Raised when standard input ends while the dialog waits for a typed line.
class InputEnded : public std::runtime_error {
 public:
  InputEnded() : std::runtime_error("input ended") {}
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
  void moveTo(int row, int column);
  void setColour(int foreground, int background);
  void write(std::string_view text);
  void newLine();
  void writeNumber(Number x);
  void tone(int hertz, int ticks);
  std::string pollKey();
  std::string inputLine(std::string_view prompt);
  Number inputNumber(std::string_view prompt);

  // A message of the error trap or the character check, also written to
  // standard error as one line when running headless.
  void noteMessage(std::string_view message);

  // Presents the model now, whatever the frame rate.
  void present();
  // Leaves the terminal as it was found; the last screen stays readable.
  void finish();

  const ScreenModel& model() const { return model_; }
  const Cell& cell(int row, int column) const { return model_.cells[row - 1][column - 1]; }
  // Row text with trailing blanks removed, the raw bytes of the cells.
  std::string rowText(int row) const;
  bool headless() const;

  // Async-signal-safe: restores the terminal modes saved at start.
  static void restoreTerminalOnSignal() noexcept;

 private:
  void putCharacter(std::uint8_t c);
  void advanceRow();
  void scrollUp();
  void eraseBack();
  void noteChange();
  void presentIfDue();
  std::string typeLine();

  ScreenModel model_;
  std::unique_ptr<ScreenBackend> backend_;
  // Frame pacing: the clock is read only every few changes, and a frame is
  // presented when the last one is older than a 60th of a second.
  int changesSinceClockCheck_ = 0;
  bool dirty_ = false;
  bool finished_ = false;
  std::chrono::steady_clock::time_point lastPresent_{};
};

}  // namespace gronch
