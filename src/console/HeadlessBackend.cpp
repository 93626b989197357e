// SPDX-License-Identifier: MIT
// The backend for a process without a terminal: answers and keys are lines
// of the input, tones are silent, messages go to the error output, and the
// final screen is printed as UTF-8 text when the program ends.
//
// The same backend, as the line backend, serves a terminal that cannot show
// a screen: it prints each prompt before reading the typed line, which it
// echoes itself (TypedLines), and at the completion question shows the
// screen with the question last and takes a single key.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/Glyphs.h"
#include "console/ScreenBackend.h"
#include "console/TypedLines.h"
#include "posix/Posix.h"

namespace gronch {
namespace {

// A failing error or output stream (a closed pipe, say) is not worth failing
// the program for: the run's outcome is its files and its status.
void writeIgnoringFailure(int fd, std::string_view text) {
  if (writeAll(fd, text) != 0) {
  }
}

// The key an empty line stands for (Enter), and the key at the end of the
// input (Ctrl-Z): both are keys that are not Y, so the completion question
// ends the program normally.
constexpr char emptyLineKey[] = "\r";
constexpr char endOfInputKey[] = "\x1a";

class HeadlessBackend final : public ScreenBackend {
 public:
  HeadlessBackend(int inFd, int outFd, int errFd, bool lineTerminal)
      : inFd_(inFd),
        outFd_(outFd),
        errFd_(errFd),
        lineTerminal_(lineTerminal),
        typed_(lineTerminal ? TypedLines::take(inFd, outFd) : nullptr) {}

  bool headless() const override { return true; }
  void present(const ScreenModel& model) override {
    if (lineTerminal_) last_ = model;
  }
  void showPrompt(std::string_view text) override {
    if (lineTerminal_) writeIgnoringFailure(outFd_, text);
  }

  std::string pollKey() override {
    if (lineTerminal_) {
      // The question is on the screen: the screen is shown as it stands,
      // with the question last.
      showScreen(last_, true);
      if (typed_) {
        const std::optional<char> key = typed_->key();
        return key ? std::string(1, *key) : std::string(endOfInputKey);
      }
      if (std::optional<std::string> key = singleKey()) return *key;
    }
    std::optional<std::string> line = nextLine();
    if (!line) return endOfInputKey;
    if (line->empty()) return emptyLineKey;
    return line->substr(0, 1);
  }
  std::string waitKey() override { return pollKey(); }
  std::optional<std::string> readWholeLine() override { return typed_ ? typed_->line() : nextLine(); }

  void tone(int, int) override {}

  void noteMessage(std::string_view message) override {
    std::string line = escapedControlBytes(message);
    line += '\n';
    writeIgnoringFailure(errFd_, line);  // one write, so the message stays one line
  }

  void finish(const ScreenModel& model) override {
    showScreen(model);
    if (typed_) typed_->release();
  }

 private:
  // Prints the screen, unless a line terminal already shows it just so;
  // for a question, the row above the cursor last, for the key after it.
  void showScreen(const ScreenModel& model, bool question = false) {
    std::string text = screenText(model);
    if (lineTerminal_ && text == shownScreen_) return;
    writeIgnoringFailure(outFd_, question ? questionLast(model) : text);
    shownScreen_ = std::move(text);
  }

  // One key, unechoed and without Enter, where the input is a terminal
  // whose modes allow it; nullopt elsewhere.
  std::optional<std::string> singleKey() {
    if (!buffer_.empty()) return std::nullopt;  // typed ahead as a line
    termios saved{};
    if (tcgetattr(inFd_, &saved) != 0) return std::nullopt;
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    keepTerminalModesForSignals(&saved);
    if (tcsetattr(inFd_, TCSANOW, &raw) != 0) {
      keepTerminalModesForSignals(nullptr);
      return std::nullopt;
    }
    char key[64];
    const ssize_t n = retryOnInterrupt([&] { return ::read(inFd_, key, 1); });
    // The rest of a key's escape sequence is no key of its own.
    if (n == 1 && key[0] == '\x1b') {
      pollfd p{inFd_, POLLIN, 0};
      while (poll(&p, 1, 50) > 0 && ::read(inFd_, key + 1, sizeof key - 1) > 0) {
      }
    }
    tcsetattr(inFd_, TCSANOW, &saved);
    keepTerminalModesForSignals(nullptr);
    writeIgnoringFailure(outFd_, "\n");
    if (n != 1) return std::string(endOfInputKey);
    return std::string(1, key[0]);
  }

  // The next line of the input without its LF or CR LF; a last line without
  // LF counts; nullopt at the end. Bytes read past the line stay in buffer_
  // for the next call, so no answer is lost between calls.
  // A line longer than a BASIC text is refused, never cut: reading stops as
  // soon as one is seen, so that whatever arrives (/dev/zero) takes bounded
  // memory.
  std::optional<std::string> nextLine() {
    for (;;) {
      const std::size_t lf = buffer_.find('\n', scanned_);
      if (lf != std::string::npos) return takeLine(lf, lf + 1);
      // Even with a CR before its LF, the line would be too long.
      if (buffer_.size() > maxAnswerLength + 1) throw AnswerTooLong();
      scanned_ = buffer_.size();
      if (atEnd_ || !fill()) {
        atEnd_ = true;
        if (buffer_.empty()) return std::nullopt;
        return takeLine(buffer_.size(), buffer_.size());
      }
    }
  }

  std::string takeLine(std::size_t end, std::size_t next) {
    std::string line = buffer_.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > maxAnswerLength) throw AnswerTooLong();
    buffer_.erase(0, next);
    scanned_ = 0;
    return line;
  }

  // Reads what is there; false at the end of the input or on an error.
  bool fill() {
    char chunk[4096];
    const ssize_t n = retryOnInterrupt([&] { return ::read(inFd_, chunk, sizeof chunk); });
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }

  // The 25 rows, trailing blanks removed and trailing empty rows dropped,
  // each ending in LF; bytes outside 32-126 as their PC glyphs.
  static std::string screenText(const ScreenModel& model) {
    int lastRow = screenRows;
    while (lastRow > 0 && usedColumns(model, lastRow) == 0) --lastRow;
    std::string text;
    for (int r = 1; r <= lastRow; ++r) text += rowText(model, r) + '\n';
    return text;
  }
  static std::string rowText(const ScreenModel& model, int row) {
    const auto& cells = model.cells[static_cast<std::size_t>(row - 1)];
    const int end = usedColumns(model, row);
    std::string text;
    for (int c = 0; c < end; ++c) text += cp437Utf8(cells[static_cast<std::size_t>(c)].character);
    return text;
  }
  // The screen with the question - the last row with text at or above the
  // cursor - moved below the others, and a blank after it.
  static std::string questionLast(const ScreenModel& model) {
    int question = model.cursorRow;
    while (question > 0 && usedColumns(model, question) == 0) --question;
    if (question == 0) return screenText(model);
    ScreenModel others = model;
    others.cells[static_cast<std::size_t>(question - 1)].fill(Cell{});
    return screenText(others) + rowText(model, question) + ' ';
  }

  int inFd_;
  int outFd_;
  int errFd_;
  bool lineTerminal_;
  std::unique_ptr<TypedLines> typed_;  // a line terminal's typing, where it is a terminal
  ScreenModel last_;         // a line terminal's last presented screen
  std::string shownScreen_;  // the screen text it printed last
  std::string buffer_;
  std::size_t scanned_ = 0;  // buffer_ holds no LF before this
  bool atEnd_ = false;
};

}  // namespace

std::unique_ptr<ScreenBackend> makeHeadlessBackend(int inFd, int outFd, int errFd) {
  return std::make_unique<HeadlessBackend>(inFd, outFd, errFd, false);
}

std::unique_ptr<ScreenBackend> makeLineBackend(int inFd, int outFd, int errFd) {
  return std::make_unique<HeadlessBackend>(inFd, outFd, errFd, true);
}

}  // namespace gronch
