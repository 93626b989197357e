#include "app/Signals.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "basictext/Posix.h"
#include "basictext/TemporaryFile.h"
#include "basictext/TerminationRequest.h"
#include "basictext/TerminationSignals.h"
#include "console/Screen.h"

namespace gronch {
namespace {

// Only async-signal-safe work happens here: unlink, tcsetattr and write.
void cleanUp() noexcept {
  TemporaryFile::removeOnSignal();
  Screen::restoreTerminalOnSignal();
}

// How long the main loop has to take a noted signal in hand.
constexpr int responseTimeMs = 1000;

// The handler wakes the watchdog through this pipe.
int watchdogPipe[2] = {-1, -1};

// While the full screen is up, the first signal is only noted: the main
// loop ends the program with the last screen kept. A second signal, or any
// signal without a full screen, ends it at once with the restore that needs
// nothing but async-signal-safe calls.
extern "C" void onTermination(int sig) {
  if (termination::deferred && termination::noted == 0 && watchdogPipe[1] >= 0) {
    const int savedErrno = errno;
    termination::noted = sig;
    const char wake = 1;
    const ssize_t ignored = write(watchdogPipe[1], &wake, 1);
    (void)ignored;
    errno = savedErrno;
    return;
  }
  cleanUp();
  _exit(128 + sig);
}

// Waits for a noted signal; when the main loop has not taken it in hand a
// second later (it may be stuck), ends the program as the handler would.
void watchOverTheMainLoop() {
  char wake;
  retryOnInterrupt([&] { return read(watchdogPipe[0], &wake, 1); });  // only the handler writes
  poll(nullptr, 0, responseTimeMs);
  if (termination::take()) {
    cleanUp();
    _exit(128 + termination::noted);
  }
}

void startWatchdog() {
  if (pipe2(watchdogPipe, O_CLOEXEC) != 0) {
    watchdogPipe[0] = watchdogPipe[1] = -1;
    return;
  }
  // The watchdog takes no signals itself: they go to the main thread and
  // wake its waits.
  sigset_t all, saved;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &saved);
  std::thread(watchOverTheMainLoop).detach();
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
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
  startWatchdog();
  for (int sig : terminationSignals) install(sig, onTermination);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) install(sig, onCrash);
  ignore(SIGXFSZ);
  ignore(SIGPIPE);
}

}  // namespace gronch
