// SPDX-License-Identifier: MIT
#include "TracedGronch.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace gronch::testing {

// Runs the binary under ptrace so that a test can hold it at a chosen system call. The constructor
// leaves the child stopped before exec, runUntil resumes it from stop to stop, and finish lets it
// run on freely and collects status and output. While the child is held, stringAt reads its memory
// through /proc byte by byte, up to a NUL, a failed read or 4096 bytes. When tracing is refused,
// ended_ is set at once and runUntil returns false without calling holdAt.
std::string stringAt(pid_t pid, std::uint64_t address) {
  const std::string mem = "/proc/" + std::to_string(pid) + "/mem";
  const int fd = open(mem.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string s;
  char c;
  for (off_t at = static_cast<off_t>(address); s.size() < 4096; ++at) {
    if (pread(fd, &c, 1, at) != 1 || c == '\0') break;
    s += c;
  }
  close(fd);
  return s;
}

std::string SystemCall::text(int i) const { return stringAt(pid, args[static_cast<std::size_t>(i)]); }

TracedGronch::TracedGronch(const std::filesystem::path& dir, const std::string& input,
                           const std::vector<std::string>& args) {
  // Plain files serve as the streams, so the child cannot block on a full pipe while nobody drains
  // it.
  writeFile(streams_ / "in", input);
  const std::string in = (streams_ / "in").string(), out = (streams_ / "out").string(),
                    err = (streams_ / "err").string(), cwd = dir.string();
  std::vector<char*> argv{const_cast<char*>(GRONCH_BINARY)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    const int i = open(in.c_str(), O_RDONLY), o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
              e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (i < 0 || o < 0 || e < 0 || dup2(i, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(126);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(125);
    raise(SIGSTOP);  // the tracer sets its options here
    execv(GRONCH_BINARY, argv.data());
    _exit(127);
  }
  if (waitpid(pid_, &status_, 0) != pid_) throw std::runtime_error("waitpid");
  if (!WIFSTOPPED(status_)) {
    ended_ = true;  // ptrace is not permitted here
    return;
  }
  traced_ = true;
  ptrace(PTRACE_SETOPTIONS, pid_, nullptr,
         reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL | PTRACE_O_TRACEEXEC));
}

TracedGronch::~TracedGronch() {
  if (!ended_) {
    // A child still held at a call would stay stopped, so it is killed and reaped here.
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
  }
}

bool TracedGronch::runUntil(const std::function<bool(const SystemCall&)>& holdAt) {
  while (!ended_) {
    ptrace(PTRACE_SYSCALL, pid_, nullptr, reinterpret_cast<void*>(static_cast<long>(pendingSignal_)));
    pendingSignal_ = 0;
    if (waitpid(pid_, &status_, 0) != pid_) throw std::runtime_error("waitpid");
    if (WIFEXITED(status_) || WIFSIGNALED(status_)) {
      ended_ = true;
      break;
    }
    const int sig = WSTOPSIG(status_);
    // PTRACE_O_TRACESYSGOOD adds 0x80 to the signal of a system call stop, so 5 becomes 133 and a
    // plain SIGTRAP is not mistaken for one.
    if (sig == (SIGTRAP | 0x80)) {
      __ptrace_syscall_info info{};
      if (ptrace(PTRACE_GET_SYSCALL_INFO, pid_, reinterpret_cast<void*>(sizeof info), &info) <= 0) continue;
      // A call stops the child on entry and again on return; taking entries only offers it to
      // holdAt once, before it has taken effect.
      if (info.op != PTRACE_SYSCALL_INFO_ENTRY) continue;
      SystemCall call;
      call.pid = pid_;
      call.number = info.entry.nr;
      for (std::size_t k = 0; k < 6; ++k) call.args[k] = info.entry.args[k];
      if (holdAt(call)) return true;
    } else if (sig != SIGTRAP && (status_ >> 16) == 0) {
      // Resuming without this number would swallow the signal; the next resume or the detach in
      // finish passes it on.
      pendingSignal_ = sig;  // a signal for the program itself
    }
  }
  return false;
}

RunResult TracedGronch::finish() {
  if (!ended_) {
    ptrace(PTRACE_DETACH, pid_, nullptr, reinterpret_cast<void*>(static_cast<long>(pendingSignal_)));
    waitpid(pid_, &status_, 0);
    ended_ = true;
  }
  RunResult r;
  r.status = WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
  r.out = readFile(streams_ / "out");
  r.err = readFile(streams_ / "err");
  return r;
}

}  // namespace gronch::testing
