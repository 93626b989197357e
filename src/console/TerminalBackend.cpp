// The terminal backend: presents the screen model with the escape sequences
// that terminfo gives for the terminal, and reads keys raw. Each frame is
// built in memory and written with one write, wrapped in synchronized output
// where the terminal has it, so that the terminal never shows half a frame.
// Only the cells that changed since the last frame are sent.
//
// The model is drawn at the top left of the terminal; an 80x24 terminal
// shows a 24-row window that follows the cursor, and a smaller one a notice
// (keys typed meanwhile wait). When the program ends, the last screen is
// printed after the alternate screen is left, so that it stays readable
// above the shell prompt.
#include <fcntl.h>
#include <langinfo.h>
#include <linux/kd.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "basictext/Posix.h"
#include "console/Glyphs.h"
#include "console/KeyDecoder.h"
#include "console/ScreenBackend.h"
#include "console/TerminalMapping.h"
#include "console/Terminfo.h"
#include "posix/Termination.h"

namespace gronch {
namespace {

constexpr int inputFd = STDIN_FILENO;
constexpr int outputFd = STDOUT_FILENO;

// What the signal handlers need to put the terminal back, and to take it
// again after a stop: the modes found at start and the program's own, the
// bytes that undo what the program set up (keypad mode, attributes, hidden
// cursor, alternate screen) and those that set it up again. Written before
// any handler can use them.
struct termios savedModes;
struct termios rawModes;
volatile std::sig_atomic_t haveSavedModes = 0;
char restoreBytes[512];
volatile std::sig_atomic_t restoreLength = 0;
char enterBytes[512];
volatile std::sig_atomic_t enterLength = 0;

// Set by SIGWINCH, and after a stop: the terminal is measured and painted anew.
volatile std::sig_atomic_t repaintPending = 0;
void noteResize(int) { repaintPending = 1; }

// Async-signal-safe. A terminal that is gone is no reason to fail the run.
void writeRaw(const char* bytes, std::size_t length) noexcept {
  if (gronch::writeAll(outputFd, std::string_view(bytes, length)) != 0) {
  }
}

void writeAll(const std::string& bytes) { writeRaw(bytes.data(), bytes.size()); }

// The cleanup run before a signal ends the program. Async-signal-safe:
// tcsetattr and write only.
void restoreOnSignal() noexcept {
  if (haveSavedModes) tcsetattr(inputFd, TCSANOW, &savedModes);
  writeRaw(restoreBytes, static_cast<std::size_t>(restoreLength));
}

void copyInto(char* target, std::size_t capacity, volatile std::sig_atomic_t& length, const std::string& bytes) {
  length = 0;
  const std::size_t n = bytes.size() < capacity ? bytes.size() : capacity;
  std::memcpy(target, bytes.data(), n);
  length = static_cast<std::sig_atomic_t>(n);
}

// Ctrl-Z: the terminal is given back as it was found, the program stops,
// and when it is continued it takes the terminal again and repaints.
// Async-signal-safe: tcsetattr, write, sigprocmask and raise only.
void onStop(int) {
  const int savedErrno = errno;
  if (haveSavedModes) tcsetattr(inputFd, TCSADRAIN, &savedModes);
  writeRaw(restoreBytes, static_cast<std::size_t>(restoreLength));
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction ours {};
  sigaction(SIGTSTP, &stop, &ours);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(SIGTSTP);
  // Continued.
  sigaction(SIGTSTP, &ours, nullptr);
  if (haveSavedModes) tcsetattr(inputFd, TCSADRAIN, &rawModes);
  writeRaw(enterBytes, static_cast<std::size_t>(enterLength));
  repaintPending = 1;
  errno = savedErrno;
}

// How long a lone Esc waits for the rest of a sequence before it counts as
// the Esc key.
constexpr int escapeDelayMs = 50;
// How long a blocking key wait sleeps before it looks for a resize again.
constexpr int keyWaitSliceMs = 100;

enum class Layout { Full, Window24, TooSmall };

Layout layoutFor(int lines, int columns) {
  if (columns < screenColumns || lines < screenRows - 1) return Layout::TooSmall;
  return lines >= screenRows ? Layout::Full : Layout::Window24;
}

constexpr const char* tooSmallNotice = "gronch needs a terminal of at least 80 columns by 24 rows";

bool isBlank(const Cell& cell) { return cell.character == ' ' || cell.character == 0; }

class TerminalBackend final : public ScreenBackend {
 public:
  TerminalBackend();
  ~TerminalBackend() override { leave(""); }
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  bool headless() const override { return false; }
  void present(const ScreenModel& model) override;
  std::string waitKey() override;
  std::string pollKey() override;
  bool keyWaiting() const override {
    return !left_ && !repaintPending && drawnLayout_ != Layout::TooSmall && !keys_.empty();
  }
  void setCursorShown(bool shown) override { cursorShown_ = shown; }
  void bell() override;
  void tone(int hertz, int ticks) override;
  void noteMessage(std::string_view) override {}
  void finish(const ScreenModel& model) override;

 private:
  void loadCapabilities();
  void chooseColourMode();
  std::string attributesFor(Colour colour, bool withBlink) const;
  // Appends what turns the attributes from (-1: not known) into to.
  void changeAttributes(std::string& out, int from, int to);
  void measure();
  void prepareRestoreBytes();
  std::string frame();
  void drawCells(std::string& out, int terminalRow, int modelRow);
  // Writes the unchanged cells from the terminal's cursor up to column
  // when that is shorter than moving over them: a few cells in the colour
  // set already.
  void writeOverShortGap(std::string& out, const std::array<Cell, screenColumns>& cells, int column);
  void appendGlyph(std::string& out, std::uint8_t b) const;
  void moveTerminalCursor(std::string& out, int row, int column);
  // Reads what the keyboard sent, waiting up to timeoutMs for the first byte.
  void readKeys(int timeoutMs);
  std::string takeKey();
  void leave(const std::string& after);
  std::string lastScreenText() const;
  int lastNonEmptyRow() const;

  // Capabilities.
  std::string cursorAddress_;
  std::string clear_, sgr0_, bold_, blink_, setForeground_, setBackground_;
  std::string hideCursor_, showCursor_, keypadOn_, keypadOff_, enterAlternate_, leaveAlternate_;
  std::string wrapOff_, wrapOn_, bell_;
  std::string syncBegin_, syncEnd_;
  bool lastCellScrolls_ = false;  // writing the bottom-right cell would scroll
  ColourMode colourMode_ = ColourMode::None;
  // Per PC colour (foreground + 32 * background): the whole setting from
  // plain, and its parts, so that a change sends only what differs.
  struct Pen {
    std::string full, foreground, background;
    bool bold = false, blink = false;
    bool made = false;
  };
  std::array<Pen, 32 * 8> pens_;
  // The pen of a PC colour (foreground + 32 * background), made when it is
  // first used: a run uses a handful of the 256.
  const Pen& pen(int attributes);
  void makePen(Pen& pen, int attributes) const;

  bool utf8_ = false;
  bool virtualConsole_ = false;
  int lines_ = screenRows;
  int columns_ = screenColumns;
  struct sigaction previousWinch_ {};
  struct sigaction previousStop_ {};
  bool left_ = false;

  KeyDecoder decoder_{false};
  std::deque<std::string> keys_;
  std::chrono::steady_clock::time_point pendingSince_{};
  bool keyboardGone_ = false;
  bool syncKnown_ = false;

  ScreenModel last_;  // the model last presented, redrawn after a resize
  bool haveModel_ = false;
  ScreenModel drawn_;  // what the terminal shows, to send only changed cells
  bool drawnValid_ = false;
  Layout drawnLayout_ = Layout::Full;
  int drawnTop_ = 0;  // model row (0-based) shown on the terminal's top row
  bool cursorShown_ = false;
  int shownCursor_ = -1;  // -1 unknown, 0 hidden, 1 shown
  int terminalRow_ = -1, terminalColumn_ = -1;  // -1: not known
  int currentAttributes_ = -1;
};

TerminalBackend::TerminalBackend() {
  // The user's locale tells whether the terminal takes UTF-8; numbers keep
  // the C rules whatever the locale says about decimal points.
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  decoder_ = KeyDecoder(utf8_);

  if (!terminfo::load(outputFd))
    throw std::runtime_error("cannot use this terminal for a full screen (check TERM)");
  loadCapabilities();
  if (cursorAddress_.empty()) {
    // A terminal without cursor addressing (TERM=dumb) cannot show a screen.
    terminfo::unload();
    throw std::runtime_error("cannot use this terminal for a full screen (check TERM)");
  }
  chooseColourMode();
  // The key sequences the description knows, before the standard forms.
  const std::pair<const char*, int> keyCapabilities[] = {
      {"kcuu1", scanCodes::up},     {"kcud1", scanCodes::down},     {"kcuf1", scanCodes::right},
      {"kcub1", scanCodes::left},   {"khome", scanCodes::home},     {"kend", scanCodes::end},
      {"kich1", scanCodes::insert}, {"kdch1", scanCodes::del},      {"kpp", scanCodes::pageUp},
      {"knp", scanCodes::pageDown}, {"kcbt", scanCodes::backTab},   {"kb2", scanCodes::keypad5},
      {"kf11", scanCodes::f11},     {"kf12", scanCodes::f12}};
  for (const auto& [name, code] : keyCapabilities)
    decoder_.addSequence(terminfo::text(name), std::string{'\0', static_cast<char>(code)});
  for (int f = 1; f <= 10; ++f)
    decoder_.addSequence(terminfo::text(("kf" + std::to_string(f)).c_str()),
                         std::string{'\0', static_cast<char>(scanCodes::f1 + f - 1)});
  decoder_.addSequence(terminfo::text("kent"), "\r");
  char keyboardType = 0;
  virtualConsole_ = ioctl(outputFd, KDGKBTYPE, &keyboardType) == 0;

  termination::setCleanup(termination::CleanupKind::terminal, restoreOnSignal);
  if (tcgetattr(inputFd, &savedModes) == 0) {
    rawModes = savedModes;
    // Keys one at a time, unechoed, Enter as CR; Ctrl-C still raises SIGINT.
    rawModes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | IEXTEN));
    rawModes.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR));
    rawModes.c_cc[VMIN] = 1;
    rawModes.c_cc[VTIME] = 0;
    haveSavedModes = 1;
    // TCSADRAIN, not TCSAFLUSH: keys typed before the start are kept.
    tcsetattr(inputFd, TCSADRAIN, &rawModes);
  }
  measure();

  std::string enter = enterAlternate_ + keypadOn_ + wrapOff_ + hideCursor_;
  copyInto(enterBytes, sizeof enterBytes, enterLength, enter);
  // Ask a terminal that terminfo does not describe as synchronizing whether
  // it knows the mode; the answer comes among the keys. The Linux console
  // would print the query's last byte, so it is not asked.
  if (syncBegin_.empty() && !virtualConsole_ && terminfo::name().rfind("linux", 0) != 0)
    enter += "\x1b[?2026$p";
  shownCursor_ = 0;
  prepareRestoreBytes();

  // Our own handlers only set a flag or restore; SA_RESTART keeps file
  // reads undisturbed.
  struct sigaction winch {};
  winch.sa_handler = noteResize;
  sigemptyset(&winch.sa_mask);
  winch.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &winch, &previousWinch_);
  // Ctrl-Z is taken over only where it would stop the program: a shell
  // without job control has it ignored.
  // From here Ctrl-C and the other termination signals are only noted, and
  // the main loop gives the terminal back with the last screen on it.
  termination::setDeferred(true);
  sigaction(SIGTSTP, nullptr, &previousStop_);
  if (previousStop_.sa_handler != SIG_IGN) {
    struct sigaction stop {};
    stop.sa_handler = onStop;
    sigemptyset(&stop.sa_mask);
    stop.sa_flags = SA_RESTART;
    sigaction(SIGTSTP, &stop, nullptr);
  }
  writeAll(enter);
}

void TerminalBackend::loadCapabilities() {
  cursorAddress_ = terminfo::text("cup");
  clear_ = terminfo::text("clear");
  sgr0_ = terminfo::text("sgr0");
  bold_ = terminfo::text("bold");
  blink_ = terminfo::text("blink");
  setForeground_ = terminfo::text("setaf");
  setBackground_ = terminfo::text("setab");
  hideCursor_ = terminfo::text("civis");
  showCursor_ = terminfo::text("cnorm");
  keypadOn_ = terminfo::text("smkx");
  keypadOff_ = terminfo::text("rmkx");
  bell_ = terminfo::text("bel");
  enterAlternate_ = terminfo::text("smcup");
  leaveAlternate_ = terminfo::text("rmcup");
  if (enterAlternate_.empty() || leaveAlternate_.empty()) enterAlternate_ = leaveAlternate_ = "";
  // With automatic margins off, the bottom-right cell is written like any
  // other; without a way to turn them off it is left alone where writing
  // it would scroll the terminal.
  wrapOff_ = terminfo::text("rmam");
  wrapOn_ = terminfo::text("smam");
  if (wrapOff_.empty() || wrapOn_.empty()) {
    wrapOff_.clear();
    wrapOn_.clear();
    lastCellScrolls_ = terminfo::flag("am") && !terminfo::flag("xenl");
  }
  // Synchronized output as terminfo's extended capability Sync describes it:
  // a string taking 1 to begin and 2 to end, or a flag for the standard mode.
  if (const std::string sync = terminfo::text("Sync"); !sync.empty()) {
    syncBegin_ = terminfo::format(sync, 1);
    syncEnd_ = terminfo::format(sync, 2);
  } else if (terminfo::flag("Sync")) {
    syncBegin_ = "\x1b[?2026h";
    syncEnd_ = "\x1b[?2026l";
  }
  syncKnown_ = !syncBegin_.empty();
}

void TerminalBackend::chooseColourMode() {
  int colours = terminfo::number("colors");
  if (setForeground_.empty() || setBackground_.empty()) colours = 0;
  colourMode_ = colourModeFor(colours, terminfo::flag("RGB") || terminfo::number("RGB") > 0,
                              std::getenv("COLORTERM"), std::getenv("NO_COLOR"));
}

const TerminalBackend::Pen& TerminalBackend::pen(int attributes) {
  Pen& p = pens_[static_cast<std::size_t>(attributes)];
  if (!p.made) makePen(p, attributes);
  return p;
}

void TerminalBackend::makePen(Pen& pen, int attributes) const {
  const Colour pc{static_cast<std::uint8_t>(attributes % 32), static_cast<std::uint8_t>(attributes / 32)};
  pen.full = attributesFor(pc, true);
  const TerminalColour t = terminalColourFor(pc, colourMode_);
  pen.bold = t.bold && !bold_.empty();
  pen.blink = t.blink && !blink_.empty();
  if (colourMode_ == ColourMode::Direct) {
    char text[32];
    std::snprintf(text, sizeof text, "\x1b[38;2;%d;%d;%dm", t.foreground >> 16, (t.foreground >> 8) & 255,
                  t.foreground & 255);
    pen.foreground = text;
    std::snprintf(text, sizeof text, "\x1b[48;2;%d;%d;%dm", t.background >> 16, (t.background >> 8) & 255,
                  t.background & 255);
    pen.background = text;
  } else if (colourMode_ != ColourMode::None) {
    pen.foreground = terminfo::format(setForeground_, t.foreground);
    pen.background = terminfo::format(setBackground_, t.background);
  }
  pen.made = true;
}

void TerminalBackend::changeAttributes(std::string& out, int from, int to) {
  const Pen& next = pen(to);
  if (from < 0) {
    out += next.full;
    return;
  }
  const Pen& now = pen(from);
  // Bold and blink are only taken back by going plain.
  if ((now.bold && !next.bold) || (now.blink && !next.blink)) {
    out += next.full;
    return;
  }
  if (next.bold && !now.bold) out += bold_;
  if (next.blink && !now.blink) out += blink_;
  if (next.foreground != now.foreground) out += next.foreground;
  if (next.background != now.background) out += next.background;
}

// The bytes that give the following cells a PC colour, from plain.
std::string TerminalBackend::attributesFor(Colour colour, bool withBlink) const {
  const TerminalColour t = terminalColourFor(colour, colourMode_);
  std::string out = sgr0_;
  if (t.bold) out += bold_;
  if (t.blink && withBlink) out += blink_;
  if (colourMode_ == ColourMode::Direct) {
    char text[64];
    std::snprintf(text, sizeof text, "\x1b[38;2;%d;%d;%dm\x1b[48;2;%d;%d;%dm", t.foreground >> 16,
                  (t.foreground >> 8) & 255, t.foreground & 255, t.background >> 16, (t.background >> 8) & 255,
                  t.background & 255);
    out += text;
  } else if (colourMode_ != ColourMode::None) {
    out += terminfo::format(setForeground_, t.foreground);
    out += terminfo::format(setBackground_, t.background);
  }
  return out;
}

void TerminalBackend::measure() {
  struct winsize size {};
  if (ioctl(outputFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    lines_ = size.ws_row;
    columns_ = size.ws_col;
  } else {
    lines_ = terminfo::number("lines") > 0 ? terminfo::number("lines") : screenRows;
    columns_ = terminfo::number("cols") > 0 ? terminfo::number("cols") : screenColumns;
  }
}

void TerminalBackend::prepareRestoreBytes() {
  std::string bytes = syncEnd_ + keypadOff_ + sgr0_ + wrapOn_ + showCursor_;
  if (!leaveAlternate_.empty()) {
    bytes += leaveAlternate_;
  } else {
    // No alternate screen: leave the cursor on a fresh line below the screen.
    const int shown = drawnLayout_ == Layout::Window24 ? screenRows - 1 : screenRows;
    const int row = (shown < lines_ ? shown : lines_) - 1;
    bytes += terminfo::format(cursorAddress_, row, 0);
    bytes += "\r\n";
  }
  copyInto(restoreBytes, sizeof restoreBytes, restoreLength, bytes);
}

void TerminalBackend::moveTerminalCursor(std::string& out, int row, int column) {
  if (row == terminalRow_ && column == terminalColumn_) return;
  out += terminfo::format(cursorAddress_, row, column);
  terminalRow_ = row;
  terminalColumn_ = column;
}

void TerminalBackend::drawCells(std::string& out, int terminalRow, int modelRow) {
  const auto& cells = last_.cells[static_cast<std::size_t>(modelRow)];
  auto& drawn = drawn_.cells[static_cast<std::size_t>(modelRow)];
  // Cells are plain bytes: a row is compared in one go.
  static_assert(std::has_unique_object_representations_v<Cell>);
  if (drawnValid_ && std::memcmp(cells.data(), drawn.data(), sizeof cells) == 0) return;
  const bool bottomRow = terminalRow == lines_ - 1;
  for (int c = 0; c < screenColumns; ++c) {
    const Cell& cell = cells[static_cast<std::size_t>(c)];
    if (drawnValid_ && cell == drawn[static_cast<std::size_t>(c)]) continue;
    if (bottomRow && c == columns_ - 1 && lastCellScrolls_) continue;
    if (terminalRow == terminalRow_) writeOverShortGap(out, cells, c);
    moveTerminalCursor(out, terminalRow, c);
    const int attributes = (cell.colour.foreground & 31) + 32 * (cell.colour.background & 7);
    if (attributes != currentAttributes_) {
      changeAttributes(out, currentAttributes_, attributes);
      currentAttributes_ = attributes;
    }
    appendGlyph(out, cell.character);
    // After the last column the terminal's cursor may wait to wrap.
    terminalColumn_ = c + 1 < columns_ ? c + 1 : -1;
  }
  drawn = cells;
}

void TerminalBackend::writeOverShortGap(std::string& out, const std::array<Cell, screenColumns>& cells,
                                        int column) {
  // A cursor address takes six bytes and more.
  constexpr int longestGap = 4;
  const int from = terminalColumn_;
  if (from < 0 || from >= column || column - from > longestGap) return;
  for (int c = from; c < column; ++c) {
    const Colour colour = cells[static_cast<std::size_t>(c)].colour;
    if ((colour.foreground & 31) + 32 * (colour.background & 7) != currentAttributes_) return;
  }
  for (int c = from; c < column; ++c) appendGlyph(out, cells[static_cast<std::size_t>(c)].character);
  terminalColumn_ = column;
}

void TerminalBackend::appendGlyph(std::string& out, std::uint8_t b) const {
  if (b >= 32 && b <= 126)
    out += static_cast<char>(b);
  else if (utf8_)
    out += cp437Utf8(b);
  else
    out += '?';
}

// The whole frame for the model last presented, or "" when the terminal
// already shows it.
std::string TerminalBackend::frame() {
  std::string out;
  if (repaintPending) {
    repaintPending = 0;
    measure();
    // The terminal may have reflowed what it showed: paint everything anew.
    drawnValid_ = false;
  }
  const Layout layout = layoutFor(lines_, columns_);
  // An 80x24 terminal shows rows 2-25 while the cursor is on row 25.
  const int top = layout == Layout::Window24 && last_.cursorRow >= screenRows ? 1 : 0;
  if (shownCursor_ != 0) {
    out += hideCursor_;
    shownCursor_ = 0;
  }
  if (!drawnValid_ || layout != drawnLayout_ || top != drawnTop_) {
    out += sgr0_;
    out += clear_;
    currentAttributes_ = -1;
    terminalRow_ = terminalColumn_ = -1;
    drawnValid_ = false;
    const bool layoutChanged = layout != drawnLayout_;
    drawnLayout_ = layout;
    drawnTop_ = top;
    if (layoutChanged) prepareRestoreBytes();
  }
  if (layout == Layout::TooSmall) {
    if (!drawnValid_) {
      moveTerminalCursor(out, 0, 0);
      out += pen(15).full;
      out += std::string(tooSmallNotice).substr(0, static_cast<std::size_t>(columns_));
      out += sgr0_;
      currentAttributes_ = -1;
      terminalRow_ = terminalColumn_ = -1;
      drawnValid_ = true;
    }
  } else if (haveModel_) {
    const int shown = layout == Layout::Full ? screenRows : screenRows - 1;
    for (int r = 0; r < shown; ++r) drawCells(out, r, r + top);
    drawnValid_ = true;
    if (cursorShown_) {
      moveTerminalCursor(out, last_.cursorRow - 1 - top, last_.cursorColumn - 1);
      out += showCursor_;
      shownCursor_ = 1;
    }
  }
  // A frame that changes nothing is not sent.
  if (out.empty() || out == hideCursor_ + showCursor_) {
    if (!out.empty()) shownCursor_ = 1;
    return {};
  }
  if (!syncBegin_.empty()) out = syncBegin_ + out + syncEnd_;
  return out;
}

void TerminalBackend::present(const ScreenModel& model) {
  if (left_) return;
  last_ = model;
  haveModel_ = true;
  const std::string bytes = frame();
  if (!bytes.empty()) writeAll(bytes);  // the whole frame in one write
}

void TerminalBackend::readKeys(int timeoutMs) {
  if (keyboardGone_) return;
  if (decoder_.waiting()) {
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - pendingSince_)
                            .count();
    const int left = escapeDelayMs - static_cast<int>(waited);
    if (left <= 0) {
      decoder_.flush(keys_);
      return;
    }
    if (timeoutMs > left) timeoutMs = left;
  }
  pollfd p{inputFd, POLLIN, 0};
  const int ready = poll(&p, 1, timeoutMs);
  if (ready <= 0) return;
  char bytes[4096];
  const ssize_t n = ::read(inputFd, bytes, sizeof bytes);
  if (n < 0) {
    if (errno != EINTR && errno != EAGAIN) keyboardGone_ = true;
    return;
  }
  if (n == 0) {
    keyboardGone_ = true;
    return;
  }
  const bool wasWaiting = decoder_.waiting();
  decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(n)), keys_);
  if (decoder_.waiting() && !wasWaiting) pendingSince_ = std::chrono::steady_clock::now();
  if (!syncKnown_ && decoder_.synchronizedOutput()) {
    syncKnown_ = true;
    if (*decoder_.synchronizedOutput()) {
      syncBegin_ = "\x1b[?2026h";
      syncEnd_ = "\x1b[?2026l";
      prepareRestoreBytes();
    }
  }
}

// The oldest key, unless the terminal is too small to show what it answers.
std::string TerminalBackend::takeKey() {
  if (drawnLayout_ == Layout::TooSmall || keys_.empty()) return {};
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

std::string TerminalBackend::waitKey() {
  if (left_) return std::string(2, '\0');
  for (;;) {
    termination::checkPoint();
    if (repaintPending) present(last_);
    std::string key = takeKey();
    if (!key.empty()) return key;
    if (keyboardGone_ && keys_.empty() && !decoder_.waiting()) return {};
    readKeys(keyWaitSliceMs);
  }
}

std::string TerminalBackend::pollKey() {
  if (left_) return {};
  termination::checkPoint();
  if (repaintPending) present(last_);
  readKeys(0);
  std::string key = takeKey();
  // A keyboard that is gone answers like a key that is not Y.
  if (key.empty() && keyboardGone_ && keys_.empty()) return std::string(2, '\0');
  return key;
}

void TerminalBackend::bell() {
  if (!left_) writeAll(bell_);
}

void TerminalBackend::tone(int hertz, int ticks) {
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
  if (!sounded) bell();
  // The tone is heard for its full length before anything else happens, so
  // that the two tones of a pair follow each other.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    termination::checkPoint();
    poll(nullptr, 0, static_cast<int>(left.count()));
  }
}

void TerminalBackend::finish(const ScreenModel& model) {
  if (left_) return;
  cursorShown_ = false;
  present(model);
  std::string after;
  if (!leaveAlternate_.empty()) {
    after = lastScreenText();
  } else if (drawnLayout_ != Layout::TooSmall) {
    // Without an alternate screen the last screen is still on the terminal:
    // the shell prompt goes on the line below its last non-empty row.
    const int shownRows = drawnLayout_ == Layout::Window24 ? screenRows - 1 : screenRows;
    int below = lastNonEmptyRow() - drawnTop_;
    if (below > shownRows) below = shownRows;
    if (below < lines_) {
      after = terminfo::format(cursorAddress_, below, 0);
    } else {
      after = terminfo::format(cursorAddress_, lines_ - 1, 0);
      after += "\r\n";
    }
  }
  leave(after);
}

// Gives the terminal back as it was found, then writes after.
void TerminalBackend::leave(const std::string& after) {
  if (left_) return;
  left_ = true;
  termination::setDeferred(false);
  sigaction(SIGTSTP, &previousStop_, nullptr);
  sigaction(SIGWINCH, &previousWinch_, nullptr);
  std::string bytes(restoreBytes, static_cast<std::size_t>(restoreLength));
  // From here the signal handlers only need the saved modes.
  restoreLength = 0;
  if (leaveAlternate_.empty() && !after.empty()) {
    // The cursor goes where after puts it, not below the screen.
    bytes = syncEnd_ + keypadOff_ + sgr0_ + wrapOn_ + showCursor_;
  }
  writeAll(bytes + after);
  if (haveSavedModes) tcsetattr(inputFd, TCSADRAIN, &savedModes);
  haveSavedModes = 0;
  terminfo::unload();
}

// The last screen, printed as text in its colours after the alternate
// screen was left, so that it stays in the terminal above the shell prompt.
// Rows lose their trailing blanks; trailing empty rows are dropped.
std::string TerminalBackend::lastScreenText() const {
  if (!haveModel_) return {};
  const int lastRow = lastNonEmptyRow();
  std::string out;
  for (int r = 1; r <= lastRow; ++r) {
    const auto& cells = last_.cells[static_cast<std::size_t>(r - 1)];
    int end = screenColumns;
    while (end > 0 && isBlank(cells[static_cast<std::size_t>(end - 1)])) --end;
    int current = -1;
    for (int c = 0; c < end; ++c) {
      const Cell& cell = cells[static_cast<std::size_t>(c)];
      // A blinking leftover in the shell helps no one.
      const int attributes = (cell.colour.foreground & 15) + 32 * (cell.colour.background & 7);
      if (attributes != current) {
        out += attributesFor(cell.colour, false);
        current = attributes;
      }
      const std::uint8_t b = cell.character;
      if (b >= 32 && b <= 126) out += static_cast<char>(b);
      else if (utf8_) out += cp437Utf8(b);
      else out += '?';
    }
    out += sgr0_;
    out += "\r\n";
  }
  return out;
}

int TerminalBackend::lastNonEmptyRow() const {
  int lastRow = 0;
  for (int r = 1; r <= screenRows; ++r)
    for (const Cell& cell : last_.cells[static_cast<std::size_t>(r - 1)])
      if (!isBlank(cell)) lastRow = r;
  return lastRow;
}

}  // namespace

std::unique_ptr<ScreenBackend> makeTerminalBackend() {
  try {
    return std::make_unique<TerminalBackend>();
  } catch (const std::runtime_error& e) {
    // A terminal without cursor addressing (an unset, unknown or dumb TERM)
    // runs the dialog line by line.
    std::fprintf(stderr, "gronch: %s; running without the full-screen display\n", e.what());
    return makeLineBackend(STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO);
  }
}

void keepTerminalModesForSignals(const termios* modes) {
  termination::setCleanup(termination::CleanupKind::terminal, restoreOnSignal);
  haveSavedModes = 0;
  if (modes == nullptr) return;
  savedModes = *modes;
  haveSavedModes = 1;
}

}  // namespace gronch
