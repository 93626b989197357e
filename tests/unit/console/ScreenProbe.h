// SPDX-License-Identifier: MIT
// Small readers of the screen model for the console tests, and a scripted
// backend that records what the screen asked of it.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "console/Screen.h"
#include "console/ScreenBackend.h"

namespace gronch::testing {

// The characters of row from column for count cells.
inline std::string textAt(const Screen& s, int row, int column, int count) {
  std::string t;
  for (int c = column; c < column + count; ++c) t += static_cast<char>(s.cell(row, c).character);
  return t;
}

inline int foregroundAt(const Screen& s, int row, int column) {
  return s.cell(row, column).colour.foreground;
}

// True when every cell from..to (inclusive, row by row) has this foreground.
inline bool foregroundIs(const Screen& s, int row, int fromColumn, int toColumn, int fg) {
  for (int c = fromColumn; c <= toColumn; ++c)
    if (foregroundAt(s, row, c) != fg) return false;
  return true;
}

struct Cursor {
  int row;
  int column;
  friend bool operator==(Cursor, Cursor) = default;
};
inline Cursor cursorOf(const Screen& s) { return {s.model().cursorRow, s.model().cursorColumn}; }

// The whole screen as text, as one compares screens by eye: each row up to
// its last non-blank cell, under it the colour of every non-blank cell
// ("." white, "r" light red, "y" yellow, "W" bright white, "B" blinking,
// the number in hex otherwise, "?" on a background other than black), and
// a last line with the cursor and the current colour. Rows after the last
// non-blank one are left out.
inline std::string screenDump(const Screen& s) {
  const ScreenModel& m = s.model();
  const auto code = [](Colour c) -> char {
    if (c.background != 0) return '?';
    switch (c.foreground) {
      case 7: return '.';
      case 12: return 'r';
      case 14: return 'y';
      case 15: return 'W';
      case 31: return 'B';
      default: return "0123456789abcdefghijklmnopqrstuv"[c.foreground & 31];
    }
  };
  int lastRow = screenRows;
  while (lastRow > 0 && usedColumns(m, lastRow) == 0) --lastRow;
  std::string dump;
  for (int r = 1; r <= lastRow; ++r) {
    const int used = usedColumns(m, r);
    std::string text, colours;
    for (int c = 1; c <= used; ++c) {
      const Cell& cell = m.cells[static_cast<size_t>(r - 1)][static_cast<size_t>(c - 1)];
      text += static_cast<char>(cell.character);
      colours += cell.character == ' ' ? ' ' : code(cell.colour);
    }
    while (!colours.empty() && colours.back() == ' ') colours.pop_back();
    dump += text + "\n" + colours + "\n";
  }
  dump += "cursor " + std::to_string(m.cursorRow) + "," + std::to_string(m.cursorColumn) +
          " colour " + std::to_string(m.colour.foreground) + " on " +
          std::to_string(m.colour.background) + "\n";
  return dump;
}

// What a scripted terminal saw: every call, in order.
struct BackendLog {
  std::vector<std::string> events;
  std::deque<std::string> keys;  // handed out by waitKey and pollKey
  int presents = 0;
  ScreenModel lastPresented;
};

class ScriptedBackend final : public ScreenBackend {
 public:
  explicit ScriptedBackend(BackendLog& log) : log_(log) {}
  bool headless() const override { return false; }
  void present(const ScreenModel& model) override {
    ++log_.presents;
    log_.lastPresented = model;
    log_.events.push_back("present");
  }
  std::string waitKey() override {
    log_.events.push_back("waitKey");
    return take();
  }
  std::string pollKey() override { return take(); }
  void setCursorShown(bool shown) override { log_.events.push_back(shown ? "cursor shown" : "cursor hidden"); }
  void bell() override { log_.events.push_back("bell"); }
  void tone(int hertz, int ticks) override {
    log_.events.push_back("tone " + std::to_string(hertz) + " " + std::to_string(ticks));
  }
  void noteMessage(std::string_view message) override {
    log_.events.push_back("note " + std::string(message));
  }
  void finish(const ScreenModel&) override { log_.events.push_back("finish"); }

 private:
  std::string take() {
    if (log_.keys.empty()) return {};
    std::string k = log_.keys.front();
    log_.keys.pop_front();
    return k;
  }
  BackendLog& log_;
};

inline std::unique_ptr<Screen> scriptedScreen(BackendLog& log) {
  return std::make_unique<Screen>(std::make_unique<ScriptedBackend>(log));
}

}  // namespace gronch::testing
