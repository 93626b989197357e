// SPDX-License-Identifier: MIT
// Ctrl-C and the other termination signals at the terminal: the last screen
// stays readable as after a normal end, nothing is left behind, the terminal
// is as it was; a second signal ends the program at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

#include "PtyTerminal.h"
#include "RunGronch.h"
#include "TerminalDialog.h"
#include "TracedGronch.h"

namespace gronch::testing {
namespace {

void expectTerminalAsFound(const PtyTerminal& t) {
  const termios modes = t.modes();
  EXPECT_TRUE(modes.c_lflag & ICANON);
  EXPECT_TRUE(modes.c_lflag & ECHO);
  EXPECT_TRUE(modes.c_lflag & ISIG);
  EXPECT_TRUE(t.cursorVisible());
  EXPECT_TRUE(t.penIsPlain());
}

struct SignalCase {
  const char* name;
  int signal;
  const char* typed;  // the key that raises it, or nullptr to send it
};

class LastScreen : public ::testing::TestWithParam<SignalCase> {};

// Pass 1 waits for its FIFO when the signal comes: the pass-1 screen is
// printed as the program leaves, and the status tells the signal.
TEST_P(LastScreen, StaysAfterASignalInPassOne) {
  const SignalCase c = GetParam();
  TempDir dir;
  FifoInput fifo(dir / "prog.bas");
  PtyTerminal t(dir.path());
  HOLD_IN_PASS_ONE(t, fifo, "YYYN");

  if (c.typed)
    t.type(c.typed);
  else
    kill(t.pid(), c.signal);
  EXPECT_EQ(t.waitExit(), 128 + c.signal) << t.dump();
  fifo.close();
  EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{"prog.bas"});
  EXPECT_EQ(t.rowText(2).rfind("Reading in PROG.BAS", 0), 0u) << t.dump();
  EXPECT_EQ(t.rowText(4), "Number of lines input: 1") << t.dump();
  EXPECT_EQ(t.rowText(6), "Number of lines referenced:") << t.dump();
  EXPECT_EQ(t.cursor(), std::pair(7, 1)) << t.dump();
  expectTerminalAsFound(t);
}

INSTANTIATE_TEST_SUITE_P(Signals, LastScreen,
                         ::testing::Values(SignalCase{"CtrlC", SIGINT, "\x03"}, SignalCase{"Term", SIGTERM, nullptr},
                                           SignalCase{"Hangup", SIGHUP, nullptr},
                                           SignalCase{"User1", SIGUSR1, nullptr}),
                         [](const ::testing::TestParamInfo<SignalCase>& p) { return std::string(p.param.name); });

// Holds the program's main thread under ptrace at the entry of a system
// call, so that a signal can be sent at an exact point; released, it goes
// on untraced. Nothing is timed.
class SystemCallHold {
 public:
  explicit SystemCallHold(pid_t pid) : pid_(pid) {
    if (ptrace(PTRACE_SEIZE, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD)) != 0)
      error_ = std::string("PTRACE_SEIZE: ") + std::strerror(errno);
    else if (ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr) != 0 || waitpid(pid, &status_, __WALL) != pid)
      error_ = "cannot stop the program";
  }
  ~SystemCallHold() { release(); }
  SystemCallHold(const SystemCallHold&) = delete;
  SystemCallHold& operator=(const SystemCallHold&) = delete;

  const std::string& error() const { return error_; }

  // Runs until the program is about to open, for the nth time, a path that
  // holds name; false when it ended first.
  bool holdAtOpen(const std::string& name, int nth) {
    int signal = 0;
    while (error_.empty()) {
      ptrace(PTRACE_SYSCALL, pid_, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
      signal = 0;
      if (waitpid(pid_, &status_, __WALL) != pid_ || !WIFSTOPPED(status_)) return false;
      const int stop = WSTOPSIG(status_);
      if (stop != (SIGTRAP | 0x80)) {
        // A signal for the program itself goes on to it; a group stop does not.
        if (status_ >> 16 == 0 && stop != SIGTRAP) signal = stop;
        continue;
      }
      __ptrace_syscall_info info{};
      if (ptrace(PTRACE_GET_SYSCALL_INFO, pid_, reinterpret_cast<void*>(sizeof info), &info) <= 0) continue;
      if (info.op != PTRACE_SYSCALL_INFO_ENTRY || info.entry.nr != SYS_openat) continue;
      const std::string path = stringAt(pid_, info.entry.args[1]);
      if (path.find(name) != std::string::npos && --nth == 0) return true;
    }
    return false;
  }

  void release() {
    if (!released_ && error_.empty()) ptrace(PTRACE_DETACH, pid_, nullptr, nullptr);
    released_ = true;
  }

 private:
  pid_t pid_;
  int status_ = 0;
  std::string error_;
  bool released_ = false;
};

// Ctrl-C while pass 2 runs: the pass-2 screen of that moment stays, the
// temporary output is gone and the old output is untouched.
TEST(LastScreen, StaysAfterCtrlCInPassTwo) {
  TempDir dir;
  std::string program;
  for (int n = 1; n <= 200; ++n) program += std::to_string(n * 10) + " PRINT \"LINE\"; " + std::to_string(n) + "\r\n";
  writeFile(dir / "prog.bas", program);
  writeFile(dir / "OUT.BAS", "10 THE OLD OUTPUT\r\n");
  PtyTerminal t(dir.path());
  WAIT_FOR_TEXT(t, inputPrompt);
  t.type("prog\r");
  WAIT_FOR_TEXT(t, outputPrompt);
  t.type("out\r");
  for (int q = 0; q < 3; ++q) {
    WAIT_FOR_TEXT(t, questions[q]);
    t.type("Y\r");
  }
  WAIT_FOR_TEXT(t, questions[3]);
  {
    SystemCallHold hold(t.pid());
    if (!hold.error().empty()) GTEST_SKIP() << "ptrace is not permitted here: " << hold.error();
    t.type("N\r");
    // The temporary output is created: pass 2 is about to write its lines.
    ASSERT_TRUE(hold.holdAtOpen("/.gronch-", 1));
    kill(t.pid(), SIGINT);  // as the Ctrl-C key raises it
  }
  EXPECT_EQ(t.waitExit(), 130) << t.dump();
  EXPECT_EQ(t.rowText(1).rfind("Scanning line:", 0), 0u) << t.dump();
  EXPECT_EQ(t.rowText(10).rfind("Number of lines combined:", 0), 0u) << t.dump();
  EXPECT_FALSE(t.showsText(completion)) << t.dump();
  EXPECT_FALSE(t.showsText("Scanning line: 2000")) << "pass 2 ran to its end\n" << t.dump();
  EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"OUT.BAS", "prog.bas"}));
  EXPECT_EQ(readFile(dir / "OUT.BAS"), "10 THE OLD OUTPUT\r\n");
  expectTerminalAsFound(t);
}

// A second signal ends the program at once: the terminal restored, no
// screen printed, nothing left behind.
TEST(SecondSignal, EndsTheProgramAtOnce) {
  TempDir dir;
  FifoInput fifo(dir / "prog.bas");
  PtyTerminal t(dir.path());
  HOLD_IN_PASS_ONE(t, fifo, "YYYN");
  // Two signals at once, sent while the program is stopped: the handler of
  // the one blocks the other, which comes the moment the first is noted.
  kill(t.pid(), SIGSTOP);
  kill(t.pid(), SIGINT);
  kill(t.pid(), SIGTERM);
  kill(t.pid(), SIGCONT);
  const std::optional<int> status = t.waitExit();
  ASSERT_TRUE(status == 128 + SIGINT || status == 128 + SIGTERM) << (status ? *status : -1) << "\n" << t.dump();
  fifo.close();
  EXPECT_FALSE(t.showsText("Number of lines input:")) << t.dump();
  EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{"prog.bas"});
  expectTerminalAsFound(t);
}

// The system call each thread of a process is in: its number, or -1 when
// it runs, by thread id. The proof's thread is left out: it takes no
// signals and only reads the lines the passes hand it, beside them.
std::vector<std::pair<int, long>> systemCallsOf(pid_t pid) {
  std::vector<std::pair<int, long>> calls;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    if (readFile(task.path() / "comm") == "gronch-proof\n") continue;
    std::string text = readFile(task.path() / "syscall");
    long number = -1;
    if (!text.empty() && text.rfind("running", 0) != 0) number = std::stol(text);
    calls.emplace_back(std::stoi(task.path().filename().string()), number);
  }
  return calls;
}

// A main loop that does not respond - here stuck writing a frame to a
// terminal that Ctrl-S holds - is ended by the fallback a second after the
// signal, with the terminal restored and no screen printed. The fallback is
// a timer, not a thread: the program has one thread throughout, besides
// the proof's.
TEST(SilentMainLoop, IsEndedByTheFallback) {
  TempDir dir;
  FifoInput fifo(dir / "prog.bas");
  PtyTerminal t(dir.path());
  HOLD_IN_PASS_ONE(t, fifo, "YYYN");
  t.type("\x13");  // Ctrl-S: the terminal takes no more output
  const auto threadIn = [&](bool mainThread, long call) {
    for (const auto& [tid, number] : systemCallsOf(t.pid()))
      if ((tid == t.pid()) == mainThread && number == call) return true;
    return false;
  };
  EXPECT_EQ(systemCallsOf(t.pid()).size(), 1u);
  // Lines until a frame cannot be written (the terminal may take the
  // Ctrl-S a moment after it was typed): then the main loop is stuck.
  int lines = 1;
  ASSERT_TRUE(t.waitFor([&] {
    if (threadIn(true, SYS_write)) return true;
    if (t.rowText(4) == "Number of lines input: " + std::to_string(lines)) {
      ++lines;
      fifo.write(std::to_string(10 * lines) + " PRINT 2\r\n");
    }
    return false;
  })) << "the main loop never blocked";
  ASSERT_FALSE(t.modes().c_lflag & ICANON);
  kill(t.pid(), SIGINT);
  // The fallback puts the terminal's modes back, and blocks in its turn
  // writing the rest of the restore to the held output until Ctrl-Q.
  ASSERT_TRUE(t.waitFor([&] { return (t.modes().c_lflag & ICANON) && threadIn(true, SYS_write); }))
      << "the fallback never came";
  EXPECT_EQ(systemCallsOf(t.pid()).size(), 1u);
  t.type("\x11");
  EXPECT_EQ(t.waitExit(), 130) << t.dump();
  fifo.close();
  EXPECT_FALSE(t.showsText("Number of lines input:")) << t.dump();
  EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{"prog.bas"});
  expectTerminalAsFound(t);
}

// Ctrl-Z gives the terminal back as it was found while the program is
// stopped; continued, the program takes it again and repaints its screen.
TEST(Suspend, CtrlZGivesTheTerminalBackUntilContinued) {
  TempDir dir;
  writeFile(dir / "prog.bas", sampleProgram);
  PtyTerminal t(dir.path(), {.jobControl = true});
  WAIT_FOR_TEXT(t, inputPrompt);
  t.type("pro");
  const std::string typed = std::string(inputPrompt) + " pro";
  ASSERT_TRUE(t.waitFor([&] { return t.rowText(1) == typed; })) << t.dump();
  t.type("\x1a");
  ASSERT_TRUE(t.waitFor([&] { return (t.modes().c_lflag & ICANON) && !t.showsText("GRONCHED"); })) << t.dump();
  EXPECT_TRUE(t.cursorVisible());
  kill(t.programPid(), SIGCONT);
  ASSERT_TRUE(t.waitFor([&] { return t.rowText(1) == typed; })) << t.dump();
  EXPECT_FALSE(t.modes().c_lflag & ICANON);
  EXPECT_TRUE(t.cursorVisible());  // the prompt waits
  EXPECT_EQ(t.cursor(), std::pair(1, static_cast<int>(typed.size()) + 1)) << t.dump();
  t.type("g\rout\r");
  ANSWER_QUESTIONS(t, "YYYN");
  WAIT_FOR_TEXT(t, completion);
  t.type("n");
  EXPECT_EQ(t.waitExit(), 0) << t.dump();
  EXPECT_TRUE(std::filesystem::exists(dir / "OUT.BAS"));
}

}  // namespace
}  // namespace gronch::testing
