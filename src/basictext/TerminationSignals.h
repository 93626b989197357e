// The signals whose default action ends the process. The program catches
// every one of them to remove its temporary output and restore the terminal
// before it ends; the temporary file holds them off while it is created or
// forgotten, so that no signal can leave a stray file behind.
#pragma once

#include <signal.h>

namespace gronch {

inline constexpr int terminationSignals[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT,
                                             SIGUSR1, SIGUSR2,   SIGALRM, SIGVTALRM,
                                             SIGPROF, SIGXCPU,   SIGPOLL};

// Blocks the termination signals for its lifetime.
class TerminationSignalsBlocked {
 public:
  TerminationSignalsBlocked() noexcept {
    sigset_t set;
    sigemptyset(&set);
    for (int s : terminationSignals) sigaddset(&set, s);
    sigprocmask(SIG_BLOCK, &set, &saved_);
  }
  ~TerminationSignalsBlocked() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  TerminationSignalsBlocked(const TerminationSignalsBlocked&) = delete;
  TerminationSignalsBlocked& operator=(const TerminationSignalsBlocked&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace gronch
