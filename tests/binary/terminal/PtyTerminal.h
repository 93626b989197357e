// SPDX-License-Identifier: MIT
// The real gronch binary in a pseudo-terminal, with libvterm as the terminal
// behind it: the test types keys and reads the cells a user would see.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace gronch::testing {

struct TerminalSetup {
  int rows = 25;
  int columns = 80;
  std::string term = "xterm-256color";  // "" leaves TERM unset
  std::string locale = "C.UTF-8";
  std::vector<std::string> environment = {};  // more NAME=value settings
  // The terminal answers the query for synchronized output (mode 2026) as
  // one that has it; libvterm itself does not.
  bool synchronizedOutput = false;
  // Every write of the program to its standard output is recorded.
  bool logWrites = false;
  // The program runs as a shell's job, in a process group of its own.
  bool jobControl = false;
};

// What one cell shows.
struct CellLook {
  char32_t glyph = U' ';
  int foreground = -1;  // terminal colour index, -1 for the default colour, -2 for RGB
  int foregroundRgb = -1;  // 0xRRGGBB of an RGB colour, else -1
  int background = -1;
  int backgroundRgb = -1;
  bool bold = false;
  bool blink = false;
};

class PtyTerminal {
 public:
  // Starts binary in dir on a fresh pseudo-terminal of the given size.
  PtyTerminal(const std::filesystem::path& dir, const TerminalSetup& setup = {},
              const std::string& binary = GRONCH_BINARY);
  ~PtyTerminal();  // kills the program if it still runs
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  void type(std::string_view keys);
  // Reads the program's output until done() holds or the time is up.
  bool waitFor(const std::function<bool()>& done, double seconds = 20);
  bool waitForText(std::string_view text, double seconds = 20);
  // Waits for the program to end and reads what it wrote last; its exit
  // status, 128 + the signal for a killed one, nullopt on timeout.
  std::optional<int> waitExit(double seconds = 20);
  // Resizes the pseudo-terminal (the program gets SIGWINCH) and the emulator.
  void resize(int rows, int columns);

  // Rows and columns count from 1.
  std::string rowText(int row) const;  // UTF-8, trailing blanks removed
  CellLook cell(int row, int column) const;
  // The first row holding text, 0 when none does.
  int findRow(std::string_view text) const;
  bool showsText(std::string_view text) const { return findRow(text) != 0; }
  // The cursor's row and column.
  std::pair<int, int> cursor() const;
  // The whole screen as text, numbered rows, with the cursor: for failures.
  std::string dump() const;

  pid_t pid() const { return pid_; }
  // The program itself: pid(), or with jobControl the job under it.
  pid_t programPid() const;
  int rows() const { return rows_; }
  int columns() const { return columns_; }
  // Every window title the program set.
  const std::vector<std::string>& titles() const { return titles_; }
  void noteTitle(std::string title) { titles_.push_back(std::move(title)); }
  void noteTitleFragment(std::string_view part, bool initial, bool final) {
    if (initial) titlePart_.clear();
    titlePart_.append(part);
    if (final) noteTitle(std::exchange(titlePart_, std::string()));
  }
  // The terminal modes of the pseudo-terminal as they are now.
  termios modes() const;
  bool cursorVisible() const { return cursorVisible_; }
  // The terminal would write what follows in its own colours, plain.
  bool penIsPlain() const;
  int bells() const { return bells_; }
  void noteCursorVisible(bool visible) { cursorVisible_ = visible; }
  void noteBell() { ++bells_; }
  // With logWrites: each write the program made to the terminal, in order.
  std::vector<std::string> writes() const;
  // Whatever the emulator sends back, rewritten where the setup says so.
  void answer(std::string bytes);

 private:
  void pump(int timeoutMs);
  // Reads until the program has been quiet for a moment.
  void settle();

  pid_t pid_ = -1;
  int master_ = -1;
  int slave_ = -1;  // held open so the modes can be read after the exit
  int rows_;
  int columns_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::vector<std::string> titles_;
  std::string titlePart_;  // a title whose fragments are still coming
  std::optional<int> status_;
  bool cursorVisible_ = true;
  int bells_ = 0;
  bool synchronizedOutput_ = false;
  std::filesystem::path writeLog_;
};

}  // namespace gronch::testing
