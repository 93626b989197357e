#include "app/Signals.h"

#include <signal.h>
#include <unistd.h>

#include "basictext/TemporaryFile.h"
#include "basictext/TerminationSignals.h"
#include "console/Screen.h"

namespace gronch {
namespace {

// Only async-signal-safe work happens here: unlink, tcsetattr and write.
void cleanUp() noexcept {
  TemporaryFile::removeOnSignal();
  Screen::restoreTerminalOnSignal();
}

extern "C" void onTermination(int sig) {
  cleanUp();
  _exit(128 + sig);
}

extern "C" void onCrash(int sig) {
  cleanUp();
  signal(sig, SIG_DFL);
  raise(sig);
}

void install(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Block the other termination signals while one is being handled.
  for (int s : terminationSignals) sigaddset(&action.sa_mask, s);
  action.sa_flags = sig == SIGSEGV ? SA_RESETHAND : 0;
  sigaction(sig, &action, nullptr);
}

void ignore(int sig) {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
}

}  // namespace

void installSignalHandlers() {
  for (int sig : terminationSignals) install(sig, onTermination);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) install(sig, onCrash);
  ignore(SIGXFSZ);
  ignore(SIGPIPE);
}

}  // namespace gronch
