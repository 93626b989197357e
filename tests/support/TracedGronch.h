// SPDX-License-Identifier: MIT
// Runs the real gronch headless under ptrace, so that a test can hold it at
// an exact point - on entry to a chosen system call, such as the open of the
// input that begins pass 2 - change the world while it cannot move, send it
// signals, and let it go on untraced. The hold makes races deterministic;
// nothing is timed.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "RunGronch.h"

namespace gronch::testing {

// The NUL-terminated string at address in the memory of process pid (at
// most 4096 bytes of it), "" when that memory cannot be read.
std::string stringAt(pid_t pid, std::uint64_t address);

struct SystemCall {
  pid_t pid = 0;
  std::uint64_t number = 0;  // as in <sys/syscall.h>
  std::array<std::uint64_t, 6> args{};
  // The NUL-terminated string that argument i points to in the program.
  std::string text(int i) const;
};

class TracedGronch {
 public:
  // Starts gronch in dir with input as its standard input (a file), its
  // standard output and error collected in files, and args on its command
  // line (none: the dialog).
  TracedGronch(const std::filesystem::path& dir, const std::string& input,
               const std::vector<std::string>& args = {});
  ~TracedGronch();  // kills the program if it still runs
  TracedGronch(const TracedGronch&) = delete;
  TracedGronch& operator=(const TracedGronch&) = delete;

  // Runs the program until it is about to make a system call for which
  // holdAt is true, and holds it there; false when it ended first.
  bool runUntil(const std::function<bool(const SystemCall&)>& holdAt);
  pid_t pid() const { return pid_; }
  // False when the program could not be traced (ptrace not permitted).
  bool traced() const { return traced_; }
  // Lets the program go on untraced and waits for its end. Signals sent
  // while it was held reach it as it goes on.
  RunResult finish();

 private:
  TempDir streams_;
  pid_t pid_ = -1;
  bool ended_ = false;
  bool traced_ = false;
  int status_ = 0;
  int pendingSignal_ = 0;  // a signal that stopped the program, to deliver on
};

}  // namespace gronch::testing
