// SPDX-License-Identifier: MIT
// The terminal backend: the screen model presented on a terminal through
// the escape sequences of its terminfo description, keys read raw. It puts
// the parts together: the capabilities, the session that holds the
// terminal, the frames, the keys, the speaker and the screen left at exit.
// When the program ends, the last screen stays readable above the shell
// prompt.
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "console/ExitScreen.h"
#include "console/FrameEncoder.h"
#include "console/ScreenBackend.h"
#include "console/Speaker.h"
#include "console/TerminalCapabilities.h"
#include "console/TerminalKeys.h"
#include "console/TerminalPens.h"
#include "console/TerminalSession.h"
#include "posix/Termination.h"

namespace gronch {
namespace {

constexpr int inputFd = STDIN_FILENO;
constexpr int outputFd = STDOUT_FILENO;

// How long a blocking key wait sleeps before it looks for a resize again.
constexpr int keyWaitSliceMs = 100;

using Change = TerminalSession::Change;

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
    return !left_ && !TerminalSession::repaintDue() && shown_.layout != Layout::TooSmall && keys_.any();
  }
  void setCursorShown(bool shown) override { cursorShown_ = shown; }
  void bell() override { speaker_.bell(); }
  void tone(int hertz, int ticks) override { speaker_.tone(hertz, ticks); }
  void noteMessage(std::string_view) override {}
  void finish(const ScreenModel& model) override;

 private:
  // Without an alternate screen the terminal is given back with the cursor
  // below what the layout shows.
  void keepBelowScreen();
  void readKeys(int timeoutMs);
  // The oldest key, unless the terminal is too small to show what it answers.
  std::string takeKey() { return shown_.layout == Layout::TooSmall ? std::string() : keys_.take(); }
  // Gives the terminal back as it was found, then writes after.
  void leave(std::string_view after);

  TerminalCapabilities capabilities_;
  Pens pens_{capabilities_};
  TerminalKeys keys_{inputFd, capabilities_};
  Speaker speaker_{outputFd, capabilities_};
  TerminalSession session_{inputFd, outputFd};
  TerminalSize size_;
  TerminalShown shown_;
  ScreenModel last_;  // the model last presented, painted anew after a resize
  bool cursorShown_ = false;
  bool syncKnown_ = false;
  bool left_ = false;
};

TerminalBackend::TerminalBackend()
    : capabilities_(loadCapabilities(outputFd)), size_(measureTerminal(outputFd)) {
  const TerminalCapabilities& c = capabilities_;
  syncKnown_ = !c.syncBegin.empty();
  session_.set(Change::screen, c.enterAlternate, c.leaveAlternate);
  keepBelowScreen();
  session_.set(Change::cursor, c.hideCursor, c.showCursor);
  session_.set(Change::wrap, c.wrapOff, c.wrapOn);
  session_.set(Change::attributes, "", c.plain);
  session_.set(Change::keypad, c.keypadOn, c.keypadOff);
  session_.set(Change::frame, "", c.syncEnd);
  shown_.cursorVisible = 0;
  session_.begin(TerminalSession::Modes::keys, c.askForSync ? syncQuery : "");
  // From here Ctrl-C and the other termination signals are only noted, and
  // the main loop gives the terminal back with the last screen on it.
  termination::setDeferred(true);
}

void TerminalBackend::keepBelowScreen() {
  if (capabilities_.leaveAlternate.empty())
    session_.setUndo(Change::screen, belowScreen(shown_.layout, size_.lines, capabilities_));
}

void TerminalBackend::present(const ScreenModel& model) {
  if (left_) return;
  last_ = model;
  if (TerminalSession::takeRepaint()) {
    size_ = measureTerminal(outputFd);
    // The terminal may have reflowed what it showed: paint everything anew.
    shown_.valid = false;
  }
  const Layout before = shown_.layout;
  const std::string bytes = encodeFrame(shown_, {last_, cursorShown_, size_}, capabilities_, pens_);
  if (shown_.layout != before) keepBelowScreen();
  if (!bytes.empty()) writeToTerminal(outputFd, bytes);  // the whole frame in one write
}

void TerminalBackend::readKeys(int timeoutMs) {
  keys_.read(timeoutMs);
  if (syncKnown_ || !keys_.synchronizedOutput()) return;
  syncKnown_ = true;
  if (*keys_.synchronizedOutput()) {
    capabilities_.useStandardSync();
    session_.setUndo(Change::frame, capabilities_.syncEnd);
  }
}

std::string TerminalBackend::waitKey() {
  if (left_) return std::string(2, '\0');
  for (;;) {
    termination::checkPoint();
    if (TerminalSession::repaintDue()) present(last_);
    std::string key = takeKey();
    if (!key.empty()) return key;
    if (keys_.ended() && !keys_.partial()) return {};
    readKeys(keyWaitSliceMs);
  }
}

std::string TerminalBackend::pollKey() {
  if (left_) return {};
  termination::checkPoint();
  if (TerminalSession::repaintDue()) present(last_);
  readKeys(0);
  std::string key = takeKey();
  // A keyboard that is gone answers like a key that is not Y.
  if (key.empty() && keys_.ended()) return std::string(2, '\0');
  return key;
}

void TerminalBackend::finish(const ScreenModel& model) {
  if (left_) return;
  cursorShown_ = false;
  present(model);
  if (!capabilities_.leaveAlternate.empty()) {
    leave(lastScreenText(last_, capabilities_, pens_));
    return;
  }
  // The cursor goes below the last screen instead of below the whole screen.
  if (std::string below = belowLastScreen(last_, shown_, size_.lines, capabilities_); !below.empty())
    session_.setUndo(Change::screen, std::move(below));
  leave("");
}

void TerminalBackend::leave(std::string_view after) {
  if (left_) return;
  left_ = true;
  termination::setDeferred(false);
  speaker_.mute();
  session_.end(after);
  unloadCapabilities();
}

}  // namespace

std::unique_ptr<ScreenBackend> makeTerminalBackend() {
  try {
    return std::make_unique<TerminalBackend>();
  } catch (const std::runtime_error& e) {
    // A terminal without cursor addressing (an unset, unknown or dumb TERM)
    // runs the dialog line by line. The notice fits a line of 79 columns.
    std::fprintf(stderr, "gronch: %s; line by line\n", e.what());
    return makeLineBackend(STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO);
  }
}

}  // namespace gronch
