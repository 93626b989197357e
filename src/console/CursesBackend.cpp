// The terminal backend: presents the screen model through ncursesw and reads
// keys raw. The model is drawn at the top left of the terminal; an 80x24
// terminal shows a 24-row window that follows the cursor, and a smaller one a
// notice. When the program ends, the last screen is printed after curses has
// left the alternate screen, so that it stays readable above the shell prompt.
// Functions, not macros: curses would otherwise rename clear(), move() and
// friends in every header that follows.
#define NCURSES_NOMACROS
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "basictext/Posix.h"
#include "console/Glyphs.h"
#include "console/ScreenBackend.h"
#include "console/TerminalMapping.h"

namespace gronch {
namespace {

// What the signal handlers need to put the terminal back: the modes found at
// start, and the bytes that undo what curses set up (keypad mode, attributes,
// hidden cursor, alternate screen). Written before any handler can use them.
struct termios savedModes;
volatile std::sig_atomic_t haveSavedModes = 0;
char restoreBytes[512];
volatile std::sig_atomic_t restoreLength = 0;

volatile std::sig_atomic_t resizePending = 0;
void noteResize(int) { resizePending = 1; }

constexpr int inputFd = STDIN_FILENO;
constexpr int outputFd = STDOUT_FILENO;
// How long a blocking key wait sleeps before it looks for a resize again.
constexpr int keyWaitSliceMs = 100;

// A terminfo string capability, or nullptr when the terminal lacks it.
const char* capability(const char* name) {
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return nullptr;
  return s;
}

bool isBlank(const Cell& cell) { return cell.character == ' ' || cell.character == 0; }
void writeAll(const std::string& bytes);

enum class Layout { Full, Window24, TooSmall };

Layout layoutFor(int lines, int columns) {
  if (columns < screenColumns || lines < screenRows - 1) return Layout::TooSmall;
  return lines >= screenRows ? Layout::Full : Layout::Window24;
}

constexpr const char* tooSmallNotice = "gronch needs a terminal of at least 80 columns by 24 rows";

class CursesBackend final : public ScreenBackend {
 public:
  CursesBackend();
  ~CursesBackend() override;
  CursesBackend(const CursesBackend&) = delete;
  CursesBackend& operator=(const CursesBackend&) = delete;

  bool headless() const override { return false; }
  void present(const ScreenModel& model) override;
  std::string waitKey() override;
  std::string pollKey() override;
  void tone(int hertz, int ticks) override;
  void noteMessage(std::string_view) override {}
  void bell() override {
    if (!left_) beep();
  }
  void finish(const ScreenModel& model) override;

 private:
  void draw();
  void drawRow(int terminalRow, int modelRow);
  void handleResize();
  short pairFor(const TerminalColour& colour);
  void setCursorVisible(bool visible);
  void prepareRestoreBytes();
  // One key from the input pad: "" when none came within timeoutMs.
  std::string readKey(int timeoutMs);
  void leaveCurses();
  std::string lastScreenText() const;
  int lastNonEmptyRow() const;

  SCREEN* screen_ = nullptr;
  WINDOW* input_ = nullptr;  // a pad: wgetch never refreshes a pad
  bool utf8_ = false;
  bool virtualConsole_ = false;
  bool alternateScreen_ = false;  // the terminal has smcup/rmcup
  int colours_ = 0;  // 0 when the terminal has no colour
  struct sigaction previousWinch_ {};
  bool left_ = false;

  ScreenModel last_;  // the model last presented, redrawn after a resize
  bool haveModel_ = false;
  ScreenModel drawn_;  // what stdscr holds, to skip unchanged rows
  bool drawnValid_ = false;
  Layout drawnLayout_ = Layout::Full;
  int drawnTop_ = 0;  // model row (0-based) shown on the terminal's top row
  int cursorVisible_ = -1;

  // Colour pairs are allocated as colours are first used: the program needs
  // only a handful, and an 8-colour terminal has only 64 pairs.
  std::array<short, 16 * 8> pairs_{};
  short nextPair_ = 1;
};

CursesBackend::CursesBackend() {
  // The user's locale tells whether the terminal takes UTF-8; numbers keep
  // the C rules whatever the locale says about decimal points.
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  if (tcgetattr(inputFd, &savedModes) == 0) haveSavedModes = 1;
  char keyboardType = 0;
  virtualConsole_ = ioctl(outputFd, KDGKBTYPE, &keyboardType) == 0;

  // Our own resize handler, installed before curses so that curses leaves it
  // alone: it only sets a flag, and SA_RESTART keeps file reads undisturbed.
  struct sigaction winch {};
  winch.sa_handler = noteResize;
  sigemptyset(&winch.sa_mask);
  winch.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &winch, &previousWinch_);

  screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ != nullptr && capability("cup") == nullptr) {
    // A terminal without cursor addressing (TERM=dumb) cannot show a screen.
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
  }
  if (screen_ == nullptr) {
    sigaction(SIGWINCH, &previousWinch_, nullptr);
    haveSavedModes = 0;
    throw std::runtime_error("cannot use this terminal for a full screen (check TERM)");
  }
  set_term(screen_);
  // cbreak, not raw: Ctrl-C must still raise SIGINT.
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  // Output is never cut short because keys are waiting: type-ahead is kept
  // for the completion question and must not starve the screen.
  typeahead(-1);
  set_escdelay(25);
  if (has_colors()) {
    start_color();
    colours_ = COLORS;
  }
  alternateScreen_ = capability("smcup") != nullptr && capability("rmcup") != nullptr;
  input_ = newpad(1, 1);
  keypad(input_, TRUE);
  meta(input_, TRUE);
  wtimeout(input_, 0);
  werase(stdscr);
  wnoutrefresh(stdscr);
  doupdate();
  prepareRestoreBytes();
}

CursesBackend::~CursesBackend() { leaveCurses(); }

void CursesBackend::prepareRestoreBytes() {
  restoreLength = 0;
  std::string bytes;
  for (const char* name : {"rmkx", "sgr0", "cnorm"})
    if (const char* s = capability(name)) bytes += s;
  if (const char* s = capability("rmcup")) {
    bytes += s;
  } else {
    // No alternate screen: leave the cursor on a fresh line below the screen.
    const int shown = drawnLayout_ == Layout::Window24 ? screenRows - 1 : screenRows;
    const int row = (shown < LINES ? shown : LINES) - 1;
    if (const char* cup = capability("cup")) bytes += tiparm(cup, row, 0);
    bytes += "\r\n";
  }
  if (bytes.size() > sizeof restoreBytes) bytes.resize(sizeof restoreBytes);
  std::memcpy(restoreBytes, bytes.data(), bytes.size());
  restoreLength = static_cast<std::sig_atomic_t>(bytes.size());
}

short CursesBackend::pairFor(const TerminalColour& colour) {
  if (colours_ == 0) return 0;
  const auto index = static_cast<std::size_t>((colour.foreground & 15) + 16 * (colour.background & 7));
  if (pairs_[index] != 0) return pairs_[index];
  if (nextPair_ < COLOR_PAIRS && nextPair_ < 32767 &&
      init_pair(nextPair_, static_cast<short>(colour.foreground), static_cast<short>(colour.background)) == OK) {
    pairs_[index] = nextPair_++;
    return pairs_[index];
  }
  // Out of pairs: the same foreground on black, when that one exists.
  const auto onBlack = static_cast<std::size_t>(colour.foreground & 15);
  return pairs_[onBlack];
}

void CursesBackend::setCursorVisible(bool visible) {
  if (cursorVisible_ == static_cast<int>(visible)) return;
  curs_set(visible ? 1 : 0);
  cursorVisible_ = visible;
}

void CursesBackend::handleResize() {
  resizePending = 0;
  struct winsize size {};
  if (ioctl(outputFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resize_term(size.ws_row, size.ws_col);
  }
  // The terminal may have reflowed what it showed: paint everything anew.
  clearok(curscr, TRUE);
  drawnValid_ = false;
}

void CursesBackend::present(const ScreenModel& model) {
  if (left_) return;
  last_ = model;
  haveModel_ = true;
  draw();
}

void CursesBackend::drawRow(int terminalRow, int modelRow) {
  const auto& cells = last_.cells[static_cast<std::size_t>(modelRow)];
  if (drawnValid_ && cells == drawn_.cells[static_cast<std::size_t>(modelRow)]) return;
  std::array<cchar_t, screenColumns> row{};
  for (int c = 0; c < screenColumns; ++c) {
    const Cell& cell = cells[static_cast<std::size_t>(c)];
    const TerminalColour colour = terminalColourFor(cell.colour, colours_);
    const wchar_t glyph[2] = {static_cast<wchar_t>(terminalGlyph(cell.character, utf8_)), L'\0'};
    attr_t attributes = A_NORMAL;
    if (colour.bold) attributes |= A_BOLD;
    if (colour.blink) attributes |= A_BLINK;
    setcchar(&row[static_cast<std::size_t>(c)], glyph, attributes, pairFor(colour), nullptr);
  }
  // Copies the cells without moving the cursor, so the bottom-right cell
  // never scrolls the window.
  mvwadd_wchnstr(stdscr, terminalRow, 0, row.data(), screenColumns);
  drawn_.cells[static_cast<std::size_t>(modelRow)] = cells;
}

void CursesBackend::draw() {
  if (resizePending) handleResize();
  const Layout layout = layoutFor(LINES, COLS);
  // An 80x24 terminal shows rows 2-25 while the cursor is on row 25.
  const int top = layout == Layout::Window24 && last_.cursorRow >= screenRows ? 1 : 0;
  if (!drawnValid_ || layout != drawnLayout_ || top != drawnTop_) {
    werase(stdscr);
    drawnValid_ = false;
    const bool layoutChanged = layout != drawnLayout_;
    drawnLayout_ = layout;
    drawnTop_ = top;
    if (layoutChanged) prepareRestoreBytes();
  }
  if (layout == Layout::TooSmall) {
    if (!drawnValid_) {
      attr_t attributes = A_NORMAL;
      const TerminalColour white = terminalColourFor(Colour{15, 0}, colours_);
      if (white.bold) attributes |= A_BOLD;
      wattr_set(stdscr, attributes, pairFor(white), nullptr);
      mvwaddnstr(stdscr, 0, 0, tooSmallNotice, COLS);
      wattr_set(stdscr, A_NORMAL, 0, nullptr);
      drawnValid_ = true;
    }
    setCursorVisible(false);
  } else if (haveModel_) {
    const int shown = layout == Layout::Full ? screenRows : screenRows - 1;
    for (int r = 0; r < shown; ++r) drawRow(r, r + top);
    drawnValid_ = true;
    wmove(stdscr, last_.cursorRow - 1 - top, last_.cursorColumn - 1);
    setCursorVisible(true);
  }
  wnoutrefresh(stdscr);
  doupdate();
}

std::string CursesBackend::readKey(int timeoutMs) {
  wtimeout(input_, timeoutMs);
  wint_t key = 0;
  const int kind = wget_wch(input_, &key);
  if (kind == ERR) return {};
  if (kind == KEY_CODE_YES) {
    switch (key) {
      case KEY_RESIZE: return {};
      case KEY_BACKSPACE: return "\b";
      case KEY_ENTER: return "\r";
      default: return std::string{'\0', static_cast<char>(scanCodeForCursesKey(static_cast<int>(key)))};
    }
  }
  // A pasted or Ctrl-J line end is Enter too.
  if (key == L'\n') return "\r";
  // Ctrl-@ has no character of its own on the PC either.
  if (key == 0) return std::string(2, '\0');
  const int byte = byteForTypedCharacter(static_cast<char32_t>(key), utf8_);
  if (byte < 0) return std::string(2, '\0');
  return std::string(1, static_cast<char>(byte));
}

std::string CursesBackend::waitKey() {
  if (left_) return std::string(2, '\0');
  for (;;) {
    if (resizePending) draw();
    std::string key = readKey(keyWaitSliceMs);
    if (!key.empty()) return key;
  }
}

std::string CursesBackend::pollKey() {
  if (left_) return {};
  if (resizePending) draw();
  return readKey(0);
}

void CursesBackend::tone(int hertz, int ticks) {
  if (ticks <= 0) return;
  const auto ms = static_cast<long>(ticks * 1000.0 / 18.2 + 0.5);
  bool sounded = false;
  if (virtualConsole_ && hertz > 0) {
    // The console's own tone generator: the period in ticks of the PC timer
    // (1193180 Hz) in the low half, the duration in milliseconds above it.
    const long period = 1193180L / hertz;
    if (period > 0 && period < 65536 && ms < 65536) {
      sounded = ioctl(outputFd, KDMKTONE, static_cast<unsigned long>((ms << 16) | period)) == 0;
    }
  }
  if (!sounded && !left_) beep();
  // The tone is heard for its full length before anything else happens, so
  // that the two tones of a pair follow each other.
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void CursesBackend::finish(const ScreenModel& model) {
  if (left_) return;
  present(model);
  // Everything that needs terminfo is worked out before curses is freed.
  std::string after;
  if (alternateScreen_) {
    after = lastScreenText();
  } else if (const char* cup = capability("cup"); cup != nullptr && drawnLayout_ != Layout::TooSmall) {
    // Without an alternate screen the last screen is still on the terminal:
    // the shell prompt goes on the line below its last non-empty row.
    const int shownRows = drawnLayout_ == Layout::Window24 ? screenRows - 1 : screenRows;
    int below = lastNonEmptyRow() - drawnTop_;
    if (below > shownRows) below = shownRows;
    if (below < LINES) {
      after = tiparm(cup, below, 0);
    } else {
      after = tiparm(cup, LINES - 1, 0);
      after += "\r\n";
    }
  }
  leaveCurses();
  writeAll(after);
}

void CursesBackend::leaveCurses() {
  if (left_) return;
  left_ = true;
  // From here the signal handlers only need the saved modes: the alternate
  // screen is left and the cursor stands below the printed screen.
  restoreLength = 0;
  endwin();
  if (input_ != nullptr) delwin(input_);
  input_ = nullptr;
  delscreen(screen_);
  screen_ = nullptr;
  sigaction(SIGWINCH, &previousWinch_, nullptr);
}

// The last screen, printed as text in its colours after curses has left, so
// that it stays in the terminal above the shell prompt. Rows lose their
// trailing blanks; trailing empty rows are dropped.
std::string CursesBackend::lastScreenText() const {
  if (!haveModel_) return {};
  const char* setForeground = colours_ > 0 ? capability("setaf") : nullptr;
  const char* setBackground = colours_ > 0 ? capability("setab") : nullptr;
  const char* bold = capability("bold");
  const char* plain = capability("sgr0");
  const int lastRow = lastNonEmptyRow();

  std::string out;
  for (int r = 1; r <= lastRow; ++r) {
    const auto& cells = last_.cells[static_cast<std::size_t>(r - 1)];
    int end = screenColumns;
    while (end > 0 && isBlank(cells[static_cast<std::size_t>(end - 1)])) --end;
    bool first = true;
    TerminalColour current;
    for (int c = 0; c < end; ++c) {
      const Cell& cell = cells[static_cast<std::size_t>(c)];
      TerminalColour colour = terminalColourFor(cell.colour, colours_);
      colour.blink = false;  // a blinking leftover in the shell helps no one
      if (first || !(colour == current)) {
        if (plain) out += plain;
        if (colour.bold && bold) out += bold;
        if (setForeground) out += tiparm(setForeground, colour.foreground);
        if (setBackground) out += tiparm(setBackground, colour.background);
        current = colour;
        first = false;
      }
      const std::uint8_t b = cell.character;
      if (b >= 32 && b <= 126) out += static_cast<char>(b);
      else if (utf8_) out += cp437Utf8(b);
      else out += '?';
    }
    if (plain) out += plain;
    out += "\r\n";
  }
  return out;
}

int CursesBackend::lastNonEmptyRow() const {
  int lastRow = 0;
  for (int r = 1; r <= screenRows; ++r)
    for (const Cell& cell : last_.cells[static_cast<std::size_t>(r - 1)])
      if (!isBlank(cell)) lastRow = r;
  return lastRow;
}

void writeAll(const std::string& bytes) {
  std::fflush(stdout);
  // A terminal that is gone is no reason to fail the run.
  if (gronch::writeAll(outputFd, bytes) != 0) {
  }
}

}  // namespace

std::unique_ptr<ScreenBackend> makeTerminalBackend() {
  try {
    return std::make_unique<CursesBackend>();
  } catch (const std::runtime_error& e) {
    // A terminal curses does not know (an unset or unknown TERM) can still
    // run the dialog line by line, with the terminal's own echo.
    std::fprintf(stderr, "gronch: %s; running without the full-screen display\n", e.what());
    return makeHeadlessBackend(STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO);
  }
}

void Screen::restoreTerminalOnSignal() noexcept {
  // Async-signal-safe: tcsetattr and write only.
  if (haveSavedModes) tcsetattr(inputFd, TCSANOW, &savedModes);
  const auto length = static_cast<std::size_t>(restoreLength);
  if (length > 0) {
    const ssize_t ignored = ::write(outputFd, restoreBytes, length);
    (void)ignored;
  }
}

}  // namespace gronch
