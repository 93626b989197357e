// SPDX-License-Identifier: MIT
#include "console/TerminalSession.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "console/Screen.h"
#include "console/ScreenBackend.h"
#include "posix/Posix.h"
#include "posix/Termination.h"

namespace gronch {
namespace {

// What the signal handlers need to put the terminal back, and to take it
// again after a stop: the modes found at start and the program's own, the
// bytes that undo the changes and those that make them. Written before any
// handler can use them.
int terminalIn = STDIN_FILENO;
int terminalOut = STDOUT_FILENO;
struct termios savedModes;
struct termios rawModes;
volatile std::sig_atomic_t haveSavedModes = 0;
char undoBytes[512];
volatile std::sig_atomic_t undoLength = 0;
char makeBytes[512];
volatile std::sig_atomic_t makeLength = 0;

// Set by SIGWINCH, and after a stop: the terminal is measured and painted anew.
volatile std::sig_atomic_t repaintPending = 0;
void noteResize(int) { repaintPending = 1; }

struct sigaction previousWinch {};
struct sigaction previousStop {};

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
  if (haveSavedModes) tcsetattr(terminalIn, TCSADRAIN, &savedModes);
  writeToTerminal(terminalOut, std::string_view(undoBytes, static_cast<std::size_t>(undoLength)));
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
  if (haveSavedModes) tcsetattr(terminalIn, TCSADRAIN, &rawModes);
  writeToTerminal(terminalOut, std::string_view(makeBytes, static_cast<std::size_t>(makeLength)));
  repaintPending = 1;
  errno = savedErrno;
}

void takeModes(int fd, TerminalSession::Modes modes) {
  if (tcgetattr(fd, &savedModes) != 0) return;
  rawModes = savedModes;
  if (modes == TerminalSession::Modes::keys) {
    rawModes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | IEXTEN));
    rawModes.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR));
  } else {
    rawModes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL));
  }
  rawModes.c_cc[VMIN] = 1;
  rawModes.c_cc[VTIME] = 0;
  haveSavedModes = 1;
  // TCSADRAIN, not TCSAFLUSH: keys typed before the start are kept.
  tcsetattr(fd, TCSADRAIN, &rawModes);
}

// Our own handlers only set a flag or restore; SA_RESTART keeps file
// reads undisturbed. Ctrl-Z is taken over only where it would stop the
// program: a shell without job control has it ignored.
void installHandlers() {
  struct sigaction winch {};
  winch.sa_handler = noteResize;
  sigemptyset(&winch.sa_mask);
  winch.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &winch, &previousWinch);
  sigaction(SIGTSTP, nullptr, &previousStop);
  if (previousStop.sa_handler != SIG_IGN) {
    struct sigaction stop {};
    stop.sa_handler = onStop;
    sigemptyset(&stop.sa_mask);
    stop.sa_flags = SA_RESTART;
    sigaction(SIGTSTP, &stop, nullptr);
  }
}

// The cleanup run before a signal ends the program. Async-signal-safe:
// tcsetattr and write only.
void restoreOnSignal() noexcept {
  if (haveSavedModes) tcsetattr(terminalIn, TCSANOW, &savedModes);
  writeToTerminal(terminalOut, std::string_view(undoBytes, static_cast<std::size_t>(undoLength)));
}

}  // namespace

void writeToTerminal(int fd, std::string_view bytes) noexcept {
  // Nothing is left to tell a terminal that cannot be written.
  static_cast<void>(writeAll(fd, bytes));
}

void TerminalSession::set(Change change, std::string make, std::string undo) {
  make_[static_cast<std::size_t>(change)] = std::move(make);
  undo_[static_cast<std::size_t>(change)] = std::move(undo);
  keepForSignals();
}

void TerminalSession::setUndo(Change change, std::string undo) {
  undo_[static_cast<std::size_t>(change)] = std::move(undo);
  keepForSignals();
}

void TerminalSession::keepForSignals() const {
  if (ended_) return;
  std::string make, undo;
  for (std::size_t i = 0; i < make_.size(); ++i) make += make_[i];
  for (std::size_t i = undo_.size(); i-- > 0;) undo += undo_[i];
  copyInto(makeBytes, sizeof makeBytes, makeLength, make);
  copyInto(undoBytes, sizeof undoBytes, undoLength, undo);
}

void TerminalSession::begin(Modes modes, std::string_view extra) {
  termination::setCleanup(termination::CleanupKind::terminal, restoreOnSignal);
  terminalIn = inFd_;
  terminalOut = outFd_;
  takeModes(inFd_, modes);
  installHandlers();
  begun_ = true;
  std::string bytes(makeBytes, static_cast<std::size_t>(makeLength));
  bytes += extra;
  writeToTerminal(outFd_, bytes);
}

void TerminalSession::end(std::string_view after) {
  if (!begun_ || ended_) return;
  ended_ = true;
  sigaction(SIGTSTP, &previousStop, nullptr);
  sigaction(SIGWINCH, &previousWinch, nullptr);
  std::string bytes(undoBytes, static_cast<std::size_t>(undoLength));
  // From here the signal handlers only need the saved modes.
  undoLength = 0;
  bytes += after;
  writeToTerminal(outFd_, bytes);
  if (haveSavedModes) tcsetattr(inFd_, TCSADRAIN, &savedModes);
  haveSavedModes = 0;
}

bool TerminalSession::repaintDue() { return repaintPending != 0; }

bool TerminalSession::takeRepaint() {
  if (!repaintPending) return false;
  repaintPending = 0;
  return true;
}

void keepTerminalModesForSignals(const termios* modes) {
  termination::setCleanup(termination::CleanupKind::terminal, restoreOnSignal);
  haveSavedModes = 0;
  if (modes == nullptr) return;
  savedModes = *modes;
  haveSavedModes = 1;
}

}  // namespace gronch
