// SPDX-License-Identifier: MIT
#include "posix/Termination.h"

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <exception>

namespace gronch::termination {
namespace {

// The signals whose default action ends the process, besides the real-time
// ones, SIGKILL (which cannot be caught), the two ignored below and the
// crash signals.
constexpr int fixedSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTRAP,   SIGUSR1, SIGUSR2,
                                SIGALRM, SIGTERM, SIGPOLL, SIGVTALRM, SIGPROF, SIGXCPU,
                                SIGSYS,
#ifdef SIGSTKFLT
                                SIGSTKFLT,
#endif
#ifdef SIGPWR
                                SIGPWR,
#endif
};

// The signals of a fault in the program itself.
constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

template <typename Each>
void forEachTerminationSignal(Each each) {
  for (int sig : fixedSignals) each(sig);
  // Known only at run time: the C library keeps the first few for itself.
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) each(sig);
}

const sigset_t& terminationSignals() {
  static const sigset_t set = [] {
    sigset_t s;
    sigemptyset(&s);
    forEachTerminationSignal([&](int sig) { sigaddset(&s, sig); });
    return s;
  }();
  return set;
}

// One per CleanupKind. Lock-free, so that a handler reads each whole.
std::atomic<Cleanup> cleanups[2] = {};
static_assert(std::atomic<Cleanup>::is_always_lock_free);

// The signal noted while deferring; 0 while none is.
volatile std::sig_atomic_t noted = 0;
volatile std::sig_atomic_t deferred = 0;
// Taken once, by the main loop or by the fallback, so that only one of them
// acts on the noted signal. Lock-free, so a signal handler may take it.
std::atomic<bool> taken{false};
static_assert(std::atomic<bool>::is_always_lock_free);

bool take() noexcept { return !taken.exchange(true); }

// The fallback: a timer armed when a signal is noted. Its signal, coming
// while the noted one is still not taken, ends the program as an undeferred
// signal would. The timer's own SIGALRM is told from any other by how it
// was sent.
constexpr int fallbackSignal = SIGALRM;
constexpr int fallbackMarker = 0x67726e63;
timer_t fallbackTimer;
volatile std::sig_atomic_t haveFallback = 0;
// SIGALRM was ignored on entry: only the timer's own is acted on.
volatile std::sig_atomic_t alarmIgnored = 0;

[[noreturn]] void endNow(int sig) noexcept {
  runCleanups();
  _exit(128 + sig);
}

bool fromFallbackTimer(int sig, const siginfo_t* info) noexcept {
  return sig == fallbackSignal && info != nullptr && info->si_code == SI_TIMER &&
         info->si_value.sival_int == fallbackMarker;
}

// How long the main loop has to take a noted signal in hand.
void armFallback() noexcept {
  itimerspec when{};
  when.it_value.tv_sec = 1;
  timer_settime(fallbackTimer, 0, &when, nullptr);
}

extern "C" void onTermination(int sig, siginfo_t* info, void*) {
  const int savedErrno = errno;
  if (fromFallbackTimer(sig, info)) {
    // The main loop has not reached a check point: it may be stuck.
    if (noted != 0 && take()) endNow(noted);
  } else if (sig == fallbackSignal && alarmIgnored) {
    // Ignored, as it was when the program started.
  } else if (deferred && noted == 0) {
    noted = sig;
    armFallback();
  } else {
    endNow(sig);
  }
  errno = savedErrno;
}

extern "C" void onCrash(int sig) {
  runCleanups();
  signal(sig, SIG_DFL);
  raise(sig);  // delivered, now by default, as the handler returns
}

bool ignoredOnEntry(int sig) {
  struct sigaction current {};
  return sigaction(sig, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
         current.sa_handler == SIG_IGN;
}

void handle(int sig, void (*handler)(int, siginfo_t*, void*)) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  // The other termination signals wait while one is handled. No SA_RESTART:
  // a wait is woken by the signal and reaches its check point.
  action.sa_mask = terminationSignals();
  action.sa_flags = SA_SIGINFO;
  sigaction(sig, &action, nullptr);
}

void handleCrash(int sig) {
  struct sigaction action {};
  action.sa_handler = onCrash;
  action.sa_mask = terminationSignals();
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

void setCleanup(CleanupKind kind, Cleanup cleanup) noexcept {
  cleanups[static_cast<int>(kind)].store(cleanup);
}

void runCleanups() noexcept {
  for (const auto& cleanup : cleanups)
    if (const Cleanup run = cleanup.load()) run();
}

void install() {
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = fallbackSignal;
  event.sigev_value.sival_int = fallbackMarker;
  haveFallback = timer_create(CLOCK_MONOTONIC, &event, &fallbackTimer) == 0;
  forEachTerminationSignal([](int sig) {
    if (ignoredOnEntry(sig)) {
      // The fallback's signal is still needed for the timer.
      if (sig != fallbackSignal || !haveFallback) return;
      alarmIgnored = 1;
    }
    handle(sig, onTermination);
  });
  // A fault ends the program whatever its parent asked for: it cleans up.
  for (int sig : crashSignals) handleCrash(sig);
  ignore(SIGXFSZ);
  ignore(SIGPIPE);
}

void setDeferred(bool on) noexcept { deferred = on && haveFallback; }

void checkPoint() {
  if (noted != 0 && std::uncaught_exceptions() == 0 && take()) throw TerminationRequested{noted};
}

int takeNoted() noexcept { return noted != 0 && take() ? noted : 0; }

SignalsHeld::SignalsHeld() noexcept { sigprocmask(SIG_BLOCK, &terminationSignals(), &saved_); }

SignalsHeld::~SignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

}  // namespace gronch::termination
