// SPDX-License-Identifier: MIT
// Signals and limits meeting a run that has its temporary output open: every
// signal that would end the program cleans up as Ctrl-C does, one that was
// ignored when the program started stays ignored, a file-size limit is a
// full disk, and a closed standard output or error changes nothing about the
// outcome.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "GronchRun.h"
#include "TracedGronch.h"

namespace gronch::testing {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

const std::string program = "10 PRINT 1 : REM one\r\n20 GOTO 10\r\n";
const std::string oldOutput = "10 THE OLD OUTPUT\r\n";
const std::string crunchAnswers = answers({"in", "out", "Y", "Y", "Y", "N", "N"});

// Every signal whose default action ends the process, the real-time ones too.
std::vector<int> terminationSignals() {
  std::vector<int> signals = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGUSR1, SIGUSR2,   SIGALRM, SIGVTALRM,
                              SIGPROF, SIGXCPU, SIGPOLL, SIGPWR,    SIGSYS,  SIGTRAP,   SIGSTKFLT};
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) signals.push_back(sig);
  return signals;
}

// Held as it syncs the finished temporary output, before the rename.
bool syncOfTheOutput(const SystemCall& c) { return c.number == SYS_fsync; }

TEST(Signals, EachEndsTheRunWithTheTemporaryOutputRemoved) {
  for (int sig : terminationSignals()) {
    SCOPED_TRACE(strsignal(sig));
    TempDir dir;
    writeFile(dir / "IN.BAS", program);
    writeFile(dir / "OUT.BAS", oldOutput);
    TracedGronch gronch(dir.path(), crunchAnswers);
    if (!gronch.traced()) GTEST_SKIP() << "ptrace is not permitted here";
    ASSERT_TRUE(gronch.runUntil(syncOfTheOutput));
    ASSERT_EQ(listDir(dir.path()).size(), 3u);  // the temporary output is there
    kill(gronch.pid(), sig);
    RunResult r = gronch.finish();
    EXPECT_EQ(r.status, 128 + sig);
    EXPECT_EQ(listDir(dir.path()), (Names{"IN.BAS", "OUT.BAS"}));
    EXPECT_EQ(readFile(dir / "OUT.BAS"), oldOutput);
    EXPECT_EQ(readFile(dir / "IN.BAS"), program);
  }
}

// Ignores sig in the processes started during its lifetime, as nohup does
// for SIGHUP and a shell for the SIGINT and SIGQUIT of a background job.
class IgnoredInChildren {
 public:
  explicit IgnoredInChildren(int sig) : sig_(sig) { saved_ = signal(sig, SIG_IGN); }
  ~IgnoredInChildren() { signal(sig_, saved_); }
  IgnoredInChildren(const IgnoredInChildren&) = delete;
  IgnoredInChildren& operator=(const IgnoredInChildren&) = delete;

 private:
  int sig_;
  sighandler_t saved_;
};

TEST(Signals, OneIgnoredWhenTheProgramStartsStaysIgnored) {
  for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGALRM, SIGRTMIN}) {
    SCOPED_TRACE(strsignal(sig));
    TempDir dir;
    writeFile(dir / "IN.BAS", program);
    writeFile(dir / "OUT.BAS", oldOutput);
    std::optional<TracedGronch> gronch;
    {
      IgnoredInChildren ignored(sig);
      gronch.emplace(dir.path(), crunchAnswers);
    }
    if (!gronch->traced()) GTEST_SKIP() << "ptrace is not permitted here";
    ASSERT_TRUE(gronch->runUntil(syncOfTheOutput));
    kill(gronch->pid(), sig);
    RunResult r = gronch->finish();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(listDir(dir.path()), (Names{"IN.BAS", "OUT.BAS"}));
    EXPECT_EQ(readFile(dir / "OUT.BAS"), "10 PRINT 1::GOTO 10\r\n");
  }
}

// No thread watches over the run: under an address-space limit that leaves
// no room for a thread's stack, the dialog still runs to its end.
TEST(Signals, ARunNeedsNoThread) {
  TempDir dir;
  writeFile(dir / "IN.BAS", program);
  const std::vector<std::string> limited = {"-c", "ulimit -v 12000 && exec \"$0\" \"$@\"", GRONCH_BINARY};
  std::vector<std::string> version = limited;
  version.push_back("--version");
  if (runGronch(dir.path(), "", version, 30, "/bin/sh").status != 0)
    GTEST_SKIP() << "this build cannot start within 12 MB of address space (the sanitizers reserve more)";
  RunResult r = runGronch(dir.path(), crunchAnswers, limited, 30, "/bin/sh");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(dir / "OUT.BAS"), "10 PRINT 1::GOTO 10\r\n");
}

TEST(Signals, AFileSizeLimitIsAFullDisk) {
  TempDir dir;
  std::string big;
  for (int i = 1; i <= 200; ++i) big += std::to_string(i * 10) + " PRINT \"A LINE OF THE PROGRAM\"\r\n";
  writeFile(dir / "IN.BAS", big);
  writeFile(dir / "OUT.BAS", oldOutput);
  // ulimit -f 1 allows 512 or 1024 bytes, far less than the output.
  RunResult r = runGronch(dir.path(), crunchAnswers, {"-c", "ulimit -f 1 && exec \"$0\"", GRONCH_BINARY},
                          30, "/bin/sh");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Disk full, program terminated\n");
  EXPECT_EQ(listDir(dir.path()), (Names{"IN.BAS", "OUT.BAS"}));
  EXPECT_EQ(readFile(dir / "OUT.BAS"), oldOutput);
  EXPECT_EQ(readFile(dir / "IN.BAS"), big);
}

// Runs gronch with its answers in a file and both standard output and
// standard error on pipes that nobody reads: every write to them fails.
int statusWithClosedStreams(const fs::path& dir, const std::string& input) {
  TempDir streams;
  writeFile(streams / "in", input);
  int out[2];
  if (pipe(out) != 0) return -1;
  close(out[0]);
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open((streams / "in").c_str(), O_RDONLY);
    if (in < 0 || dup2(in, 0) < 0 || dup2(out[1], 1) < 0 || dup2(out[1], 2) < 0) _exit(126);
    if (chdir(dir.c_str()) != 0) _exit(126);
    // As a shell starts it: SIGPIPE in its default state.
    signal(SIGPIPE, SIG_DFL);
    execl(GRONCH_BINARY, GRONCH_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(Signals, ClosedStandardStreamsChangeNothing) {
  {
    TempDir dir;
    writeFile(dir / "IN.BAS", program);
    EXPECT_EQ(statusWithClosedStreams(dir.path(), crunchAnswers), 0);
    EXPECT_TRUE(fs::exists(dir / "OUT.BAS"));
    EXPECT_EQ(listDir(dir.path()), (Names{"IN.BAS", "OUT.BAS"}));
  }
  {
    // A failing run: its message cannot be written, its status is still 1.
    TempDir dir;
    writeFile(dir / "IN.BAS", program);
    EXPECT_EQ(statusWithClosedStreams(dir.path(), answers({"in", "nowhere/out", "Y", "Y", "Y", "N"})), 1);
    EXPECT_EQ(listDir(dir.path()), Names{"IN.BAS"});
  }
}

}  // namespace
}  // namespace gronch::testing
