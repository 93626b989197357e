// SPDX-License-Identifier: MIT
#include "PtyTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "posix/Posix.h"

namespace gronch::testing {
namespace {

// libvterm calls this when a terminal property changes; user is the PtyTerminal given to
// vterm_screen_set_callbacks. Returning 1 marks the property as handled.
int onTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto* terminal = static_cast<PtyTerminal*>(user);
#if VTERM_VERSION_MAJOR > 0 || VTERM_VERSION_MINOR >= 2
  // From libvterm 0.2 on, a title comes in fragments.
  if (prop == VTERM_PROP_TITLE)
    terminal->noteTitleFragment(std::string_view(value->string.str, value->string.len),
                                value->string.initial, value->string.final);
#else
  if (prop == VTERM_PROP_TITLE && value->string != nullptr) terminal->noteTitle(value->string);
#endif
  if (prop == VTERM_PROP_CURSORVISIBLE) terminal->noteCursorVisible(value->boolean != 0);
  return 1;
}

int onBell(void* user) {
  static_cast<PtyTerminal*>(user)->noteBell();
  return 1;
}

// Set by name: later libvterm releases add members.
VTermScreenCallbacks makeScreenCallbacks() {
  // Value-initialised, so the callbacks not named here are null and libvterm skips them.
  VTermScreenCallbacks callbacks{};
  callbacks.settermprop = onTermProp;
  callbacks.bell = onBell;
  return callbacks;
}
// libvterm keeps the pointer, not a copy, so this must outlive every terminal.
const VTermScreenCallbacks screenCallbacks = makeScreenCallbacks();

// Answers the program's terminal queries through the pty.
void onOutput(const char* bytes, size_t length, void* user) {
  static_cast<PtyTerminal*>(user)->answer(std::string(bytes, length));
}

std::string readText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Appends one code point as one to four UTF-8 bytes. U+2588 takes the third branch: E2 from the
// top 4 bits, then 96 and 88 from 6 bits each.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

using Clock = std::chrono::steady_clock;

// The steady clock keeps a timeout right even when the system time is changed.
Clock::time_point deadlineAfter(double seconds) {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

// The emulator stands ready before the program starts, then the pty is made and the program
// forked. The callbacks hold this, so the object must stay where it was built.
PtyTerminal::PtyTerminal(const std::filesystem::path& dir, const TerminalSetup& setup,
                         const std::string& binary)
    : rows_(setup.rows), columns_(setup.columns), synchronizedOutput_(setup.synchronizedOutput) {
  vt_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, onOutput, this);
  screen_ = vterm_obtain_screen(vt_);
  // Without this the screen layer keeps no alternate screen for a program that switches to one.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_set_callbacks(screen_, &screenCallbacks, this);
  vterm_screen_reset(screen_, 1);

  // The environment is built before the fork: the child only calls execve.
  std::vector<std::string> env = {"LC_ALL=" + setup.locale, "PATH=/usr/bin:/bin", "HOME=" + dir.string()};
  if (!setup.term.empty()) env.push_back("TERM=" + setup.term);
  for (const char* pass : {"UBSAN_OPTIONS", "LSAN_OPTIONS", "TMPDIR"})
    if (const char* v = std::getenv(pass)) env.push_back(std::string(pass) + "=" + v);
  // A std::string must not be built from a null pointer, hence the test for an unset variable.
  std::string asanOptions = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  if (setup.logWrites) {
    // The recorder is loaded before the sanitizer runtime, which would
    // otherwise refuse to start.
    writeLog_ = dir / ".writes";
    env.push_back(std::string("LD_PRELOAD=") + GRONCH_WRITE_RECORDER);
    env.push_back("GRONCH_WRITE_LOG=" + writeLog_.string());
    // Options are joined by colons: detect_leaks=0 becomes
    // detect_leaks=0:verify_asan_link_order=0.
    asanOptions += std::string(asanOptions.empty() ? "" : ":") + "verify_asan_link_order=0";
  }
  if (!asanOptions.empty()) env.push_back("ASAN_OPTIONS=" + asanOptions);
  env.insert(env.end(), setup.environment.begin(), setup.environment.end());
  std::vector<char*> envp;
  // envp points into the strings of env, so env must not change from here to execve.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = binary;
  char* argv[] = {program.data(), nullptr};
  const std::string cwd = dir.string();

  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(columns_);
  // The child gets the pty as its controlling terminal and standard streams, already at its size,
  // so the program never sees 0 by 0.
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    // The child leaves by _exit, which runs no exit handlers and flushes none of the test's copied
    // output buffers. 126 tells a failed setup from 127, a failed execve.
    if (chdir(cwd.c_str()) != 0) _exit(126);
    if (setup.jobControl) {
      // As a shell runs a job: the program in a process group of its own in
      // the foreground, under a parent of the session, so that Ctrl-Z stops
      // it (the kernel drops it for the orphaned group of a session leader).
      int go[2];
      // The pipe holds the job back until it has its own group and the foreground. Started
      // earlier, it could touch the terminal as a background job and be stopped.
      if (pipe(go) != 0) _exit(126);
      const pid_t job = fork();
      if (job < 0) _exit(126);
      if (job == 0) {
        // With its own copy of the write end closed, the job reads end of file, and exits, if the
        // parent dies before the go-ahead.
        close(go[1]);
        char c;
        if (read(go[0], &c, 1) != 1) _exit(126);
        execve(program.c_str(), argv, envp.data());
        _exit(127);
      }
      // Done before the go-ahead, since setpgid on a child that has already called execve fails.
      setpgid(job, job);
      tcsetpgrp(STDIN_FILENO, job);
      close(go[0]);
      if (write(go[1], "g", 1) != 1) _exit(126);
      int st = 0;
      // Without WUNTRACED a stopped job does not end the wait, so this parent stays while the job
      // is suspended.
      retryOnInterrupt([&] { return waitpid(job, &st, 0); });
      // Passes the job's end on as its own exit status, so waitExit reports it: a job killed by
      // SIGTERM (15) gives 143.
      _exit(WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st));
    }
    execve(program.c_str(), argv, envp.data());
    _exit(127);
  }
  // O_NOCTTY keeps the pty from becoming the test's own controlling terminal. While this end is
  // open, reading the master after the program's exit finds no data instead of an error.
  slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
}

PtyTerminal::~PtyTerminal() {
  // Once waitExit has set status_ the process is reaped and its pid may belong to another, so it
  // must not be killed then.
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    int st = 0;
    waitpid(pid_, &st, 0);
  }
  if (slave_ >= 0) close(slave_);
  if (master_ >= 0) close(master_);
  // This frees the screen as well; screen_ needs no call of its own.
  vterm_free(vt_);
  if (!writeLog_.empty()) std::filesystem::remove(writeLog_);
}

void PtyTerminal::answer(std::string bytes) {
  const std::string unknown = "\x1b[?2026;0$y";
  // In this report 0 means an unknown mode, 2 one that is known but off. The replacement no longer
  // matches, so the loop ends.
  if (synchronizedOutput_)
    for (std::size_t at; (at = bytes.find(unknown)) != std::string::npos;) bytes.replace(at, unknown.size(), "\x1b[?2026;2$y");
  writeAll(master_, bytes);  // a program gone takes no answer
}

bool PtyTerminal::penIsPlain() const {
  VTermState* state = vterm_obtain_state(vt_);
  VTermValue fg{}, bg{}, bold{}, blink{};
  vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &fg);
  vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &bg);
  vterm_state_get_penattr(state, VTERM_ATTR_BOLD, &bold);
  vterm_state_get_penattr(state, VTERM_ATTR_BLINK, &blink);
  return VTERM_COLOR_IS_DEFAULT_FG(&fg.color) && VTERM_COLOR_IS_DEFAULT_BG(&bg.color) && !bold.boolean &&
         !blink.boolean;
}

pid_t PtyTerminal::programPid() const {
  // The kernel lists the children's pids separated by blanks, and stol takes the first. An empty
  // or unreadable list gives pid_ itself.
  const std::string children =
      readText("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) + "/children");
  return children.empty() ? pid_ : static_cast<pid_t>(std::stol(children));
}

std::vector<std::string> PtyTerminal::writes() const {
  std::vector<std::string> out;
  std::ifstream log(writeLog_, std::ios::binary);
  std::uint32_t length = 0;
  // Each record is a 32-bit length in the machine's byte order, then that many bytes. A record cut
  // short at the end is dropped; without a log the result is empty.
  while (log.read(reinterpret_cast<char*>(&length), sizeof length)) {
    std::string bytes(length, '\0');
    if (!log.read(bytes.data(), length)) break;
    out.push_back(std::move(bytes));
  }
  return out;
}

void PtyTerminal::pump(int timeoutMs) {
  pollfd p{master_, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return;
    // The callbacks run inside this call: titles, bells and cursor changes are noted, and answers
    // to queries are written back.
    vterm_input_write(vt_, buffer, static_cast<size_t>(n));
    // The master is a blocking descriptor, so another read is tried only when poll says bytes are
    // there.
    pollfd again{master_, POLLIN, 0};
    if (poll(&again, 1, 0) <= 0) break;
  }
  vterm_screen_flush_damage(screen_);
}

// Returns after two polls of 25 ms in a row without output; output in the second one starts the
// count again.
void PtyTerminal::settle() {
  for (int quiet = 0; quiet < 2;) {
    pollfd p{master_, POLLIN, 0};
    // A hang-up without data counts as quiet, or the loop would not end.
    if (poll(&p, 1, 25) > 0 && (p.revents & POLLIN)) {
      pump(0);
      quiet = 0;
    } else {
      ++quiet;
    }
  }
}

// The keys pass through the pty's line discipline, so its modes decide whether a control character
// arrives as a byte or as a signal.
void PtyTerminal::type(std::string_view keys) {
  if (writeAll(master_, keys) != 0) throw std::runtime_error("cannot type into the pseudo-terminal");
}

// done() is tested before the deadline, so it runs at least once even with 0 seconds. It may run
// many times, so one with side effects must allow for that, as FifoInput::open does.
bool PtyTerminal::waitFor(const std::function<bool()>& done, double seconds) {
  const auto deadline = deadlineAfter(seconds);
  for (;;) {
    if (done()) {
      // A frame may arrive in several reads: take in the rest of it, and
      // only then trust what the screen shows.
      settle();
      if (done()) return true;
    }
    if (Clock::now() >= deadline) return false;
    // The short wait also lets done() watch things that bring no output.
    pump(20);
  }
}

bool PtyTerminal::waitForText(std::string_view text, double seconds) {
  return waitFor([&] { return showsText(text); }, seconds);
}

std::optional<int> PtyTerminal::waitExit(double seconds) {
  const auto deadline = deadlineAfter(seconds);
  // The output is read while waiting, because a program blocked on a full pty could never exit.
  // Later calls find status_ set and do not wait for the pid again.
  while (!status_) {
    int st = 0;
    const pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      break;
    }
    if (Clock::now() >= deadline) return std::nullopt;
    pump(20);
  }
  // Whatever it wrote before it ended is still in the pty.
  settle();
  return status_;
}

void PtyTerminal::resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  // The emulator changes size before the program hears of it, so the redraw that follows is read
  // at the new size.
  vterm_set_size(vt_, rows, columns);
  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &size);  // the kernel sends SIGWINCH
}

CellLook PtyTerminal::cell(int row, int column) const {
  VTermScreenCell c{};
  CellLook look;
  // A place off the screen reads as a blank cell in default colours.
  if (row < 1 || row > rows_ || column < 1 || column > columns_) return look;
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &c);
  look.glyph = c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
  const auto colour = [](const VTermColor& v, bool isDefault, int& index, int& rgb) {
    if (isDefault) {
      index = -1;
    } else if (VTERM_COLOR_IS_INDEXED(&v)) {
      index = v.indexed.idx;
    } else {
      index = -2;
      // Red 255, green 85 and blue 85 give 0xFF5555; for other kinds of colour rgb stays -1.
      rgb = v.rgb.red << 16 | v.rgb.green << 8 | v.rgb.blue;
    }
  };
  colour(c.fg, VTERM_COLOR_IS_DEFAULT_FG(&c.fg), look.foreground, look.foregroundRgb);
  colour(c.bg, VTERM_COLOR_IS_DEFAULT_BG(&c.bg), look.background, look.backgroundRgb);
  look.bold = c.attrs.bold;
  look.blink = c.attrs.blink;
  return look;
}

std::string PtyTerminal::rowText(int row) const {
  std::string out;
  std::size_t kept = 0;
  for (int c = 1; c <= columns_; ++c) {
    const char32_t g = cell(row, c).glyph;
    appendUtf8(out, g);
    // The length in bytes up to the last glyph that is not blank, as one glyph may take several
    // bytes.
    if (g != U' ') kept = out.size();
  }
  out.resize(kept);
  return out;
}

// Rows are searched one at a time, so a text that wraps onto the next row is not found.
int PtyTerminal::findRow(std::string_view text) const {
  for (int r = 1; r <= rows_; ++r)
    if (rowText(r).find(text) != std::string::npos) return r;
  return 0;
}

std::pair<int, int> PtyTerminal::cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return {pos.row + 1, pos.col + 1};
}

std::string PtyTerminal::dump() const {
  const auto [row, column] = cursor();
  std::string out = "screen " + std::to_string(rows_) + "x" + std::to_string(columns_) + ", cursor at " +
                    std::to_string(row) + "," + std::to_string(column) + "\n";
  for (int r = 1; r <= rows_; ++r) {
    std::string number = std::to_string(r);
    if (number.size() < 2) number = " " + number;
    out += number + "|" + rowText(r) + "\n";
  }
  return out;
}

termios PtyTerminal::modes() const {
  termios t{};
  // Both ends of a pty share one set of modes, so the master serves when the slave could not be
  // opened.
  tcgetattr(slave_ >= 0 ? slave_ : master_, &t);
  return t;
}

}  // namespace gronch::testing
