// SPDX-License-Identifier: MIT
// How the program ends when a signal ends it. Every signal whose default
// action ends the process - Ctrl-C, SIGTERM, SIGHUP, SIGQUIT, the real-time
// signals and the rest - ends the program the same way: the cleanups that
// the program's parts added are run, and the exit status is 128 + signal. A
// crash signal runs them too and then dies of its signal. A signal that was
// ignored when the program started stays ignored, as under nohup or in a
// script's background job. SIGXFSZ is ignored, so that a file-size limit
// shows up as a failed write (the disk-full error), and so is SIGPIPE, so
// that a closed standard output or error changes nothing about the run.
//
// While a full screen is up, the first signal is only noted, and the main
// loop, woken from its wait, ends the program at its next check point with
// the last screen kept readable. A second signal, or a main loop that has not
// reached a check point a second later (a timer signal, not a thread, tells),
// ends it at once.
//
// This is the lowest library of the program: the files and the terminal
// register what must be undone; nothing here knows them.
#pragma once

#include <signal.h>

namespace gronch {

// Thrown by the check point: the program ends with status 128 + signal once
// the stack is unwound and the terminal given back.
struct TerminationRequested {
  int signal;
};

namespace termination {

// Undoes one thing the program set up, such as removing its temporary file
// or putting the terminal back. Must be async-signal-safe: it runs inside a
// signal handler.
using Cleanup = void (*)() noexcept;

// The fixed list of cleanups, one of each kind, run in this order: the
// files first, since a terminal that takes no output (held by Ctrl-S) may
// keep the program waiting.
enum class CleanupKind { files, terminal };

// Puts cleanup in its place on the list; the part that owns the files or
// the terminal sets it before it first makes something to undo.
void setCleanup(CleanupKind kind, Cleanup cleanup) noexcept;

// Runs the listed cleanups. Async-signal-safe.
void runCleanups() noexcept;

// Installs the handlers, once, at the start of a run.
void install();

// While on, the first termination signal is only noted and the check point
// acts on it. Has no effect when the fallback timer could not be made: the
// signal then ends the program at once.
void setDeferred(bool on) noexcept;

// The check point, for the main loop at every wait and frame: throws
// TerminationRequested once a signal was noted, unless the fallback has
// taken it. Never while another exception unwinds the stack: the next wait
// or frame acts.
void checkPoint();

// The signal that was noted and not yet acted on, now taken; 0 when none.
int takeNoted() noexcept;

// Holds off the termination signals for its lifetime, so that a file and
// the record of it for the cleanup come into being and go together.
class SignalsHeld {
 public:
  SignalsHeld() noexcept;
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace termination
}  // namespace gronch
