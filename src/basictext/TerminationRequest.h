// A termination signal that its handler only noted. While the full screen is
// up, the handler of Ctrl-C or SIGTERM does nothing but note the signal; the
// main loop, woken from whatever it waits for, throws TerminationRequested
// at its next wait or frame, and the program's entry gives the terminal back
// with the last screen on it and ends with status 128 + signal.
#pragma once

#include <atomic>
#include <csignal>
#include <exception>

namespace gronch {

struct TerminationRequested {
  int signal;
};

namespace termination {

// The signal noted by the handler; 0 while none is.
inline volatile std::sig_atomic_t noted = 0;
// Set while the main loop takes noted signals in hand (a full screen is up);
// otherwise the handler ends the program at once.
inline volatile std::sig_atomic_t deferred = 0;
// Taken once, by the main loop or by the fallback that ends the program when
// the main loop does not respond. Lock-free, so a signal handler may take it.
inline std::atomic<bool> taken{false};
static_assert(std::atomic<bool>::is_always_lock_free);

inline bool take() noexcept { return !taken.exchange(true); }

}  // namespace termination

// For the main loop, at every wait and frame: throws TerminationRequested
// once a signal was noted, unless the fallback has taken it already. Never
// while another exception unwinds the stack: the next wait or frame acts.
inline void actOnTerminationSignal() {
  if (termination::noted != 0 && std::uncaught_exceptions() == 0 && termination::take())
    throw TerminationRequested{termination::noted};
}

}  // namespace gronch
