// SPDX-License-Identifier: MIT
// The command line through the real binary on real files: the standard
// streams, files in place, protected ranges, paths, failures, usage errors,
// help, version and the summary line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "RunGronch.h"

namespace gronch::testing {
namespace {

namespace fs = std::filesystem;

std::string crlf(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

// Three lines that every rewriting changes: with all three on they become
// one line.
const std::string program = crlf({"10 A = 1", "20 B = 2 : REM two", "30 GOTO 10"});
const std::string crunched = crlf({"10 A=1:B=2::GOTO 10"});
const std::string summary =
    ": 3 lines read, 2 combined, 6 blanks deleted, 1 remarks deleted, 42 -> 21 bytes (50.0% saved)\n";

const std::string usage =
    "Usage: gronch [OPTION]... INPUT [OUTPUT]\n"
    "  or:  gronch [OPTION]... -i|--check FILE...\n"
    "Try 'gronch --help' for more information.\n";

mode_t modeOf(const fs::path& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Runs gronch in dir with standard output on a pipe whose reader has gone
// away, as after `| head` has exited, and SIGPIPE ignored or in its default
// state as the parent may leave it. Standard input is empty; standard error
// is captured.
RunResult runIntoClosedPipe(const fs::path& dir, const std::vector<std::string>& args,
                            bool pipeSignalIgnored) {
  TempDir streams;
  const fs::path err = streams / "err";
  int out[2];
  if (pipe(out) != 0) return {};
  close(out[0]);
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || errFd < 0 || dup2(in, 0) < 0 || dup2(out[1], 1) < 0 || dup2(errFd, 2) < 0 ||
        chdir(dir.c_str()) != 0)
      _exit(126);
    signal(SIGPIPE, pipeSignalIgnored ? SIG_IGN : SIG_DFL);
    std::vector<char*> argv{const_cast<char*>(GRONCH_BINARY)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(GRONCH_BINARY, argv.data());
    _exit(127);
  }
  close(out[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  RunResult r;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.err = readFile(err);
  return r;
}

class CommandLine : public ::testing::Test {
 protected:
  RunResult gronch(const std::vector<std::string>& args, const std::string& input = "") {
    return runGronch(dir.path(), input, args);
  }
  TempDir dir;
};

TEST_F(CommandLine, StandardInputToStandardOutputInAPipe) {
  for (const auto& args : std::vector<std::vector<std::string>>{{"-"}, {"-", "-"}}) {
    const RunResult r = gronch(args, program);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, crunched);
    EXPECT_EQ(r.err, "gronch: (standard input)" + summary);
  }
  EXPECT_TRUE(listDir(dir.path()).empty());
}

// Standard input is held in memory up to the largest program BASIC holds,
// 65,529 lines of 255 bytes with CR LF; one byte more is refused unread.
TEST_F(CommandLine, StandardInputIsBoundedByTheLargestProgram) {
  std::string largest;
  for (int n = 1; n <= 65529; ++n) {
    std::string line = std::to_string(n) + " PRINT";
    line.resize(255, '*');
    largest += line + "\r\n";
  }
  // Every line protected: the scan of pass 2 stops at once, and the output
  // is the input and the empty pending line that the combiner ends with.
  RunResult r = gronch({"-q", "-p", "0-65529", "-"}, largest);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.size(), largest.size() + 2);
  EXPECT_TRUE(r.out == largest + "\r\n");

  r = gronch({"-q", "-p", "0-65529", "-"}, largest + "\x1a");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "gronch: (standard input): Out of memory (BASIC error 7)\n");
}

// A FIFO named as INPUT gives its bytes once; pass 2 reads what pass 1 kept,
// and the size before is what was read.
TEST_F(CommandLine, AFifoIsReadOnceForBothPasses) {
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::thread writer([&] {
    // Opening blocks until gronch opens the FIFO for reading.
    std::ofstream out(dir / "fifo", std::ios::binary);
    out << program;
  });
  const RunResult r = gronch({"fifo", "out.bas"});
  writer.join();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(dir / "out.bas"), crunched);
  EXPECT_EQ(r.err, "gronch: fifo" + summary);
}

TEST_F(CommandLine, InPlaceCrunchesEveryFileAndReportsTheMissingOne) {
  writeFile(dir / "a.bas", program);
  writeFile(dir / "c.bas", program);
  fs::permissions(dir / "a.bas", fs::perms(0640));

  RunResult r = gronch({"-i", "a.bas", "missing.bas", "c.bas"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "gronch: a.bas" + summary +
                       "gronch: missing.bas: No such file or directory (BASIC error 53)\n"
                       "gronch: c.bas" + summary);
  EXPECT_EQ(readFile(dir / "a.bas"), crunched);
  EXPECT_EQ(readFile(dir / "c.bas"), crunched);
  EXPECT_EQ(modeOf(dir / "a.bas"), 0640u);
  EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"a.bas", "c.bas"}));

  // Quiet: the error line is all there is.
  writeFile(dir / "a.bas", program);
  r = gronch({"-qi", "missing.bas", "a.bas"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "gronch: missing.bas: No such file or directory (BASIC error 53)\n");
  EXPECT_EQ(readFile(dir / "a.bas"), crunched);
}

// A file's identity as -i may keep it: inode, modification time, links.
struct Identity {
  ino_t inode = 0;
  timespec modified{};
  nlink_t links = 0;
  friend bool operator==(const Identity& a, const Identity& b) {
    return a.inode == b.inode && a.modified.tv_sec == b.modified.tv_sec &&
           a.modified.tv_nsec == b.modified.tv_nsec && a.links == b.links;
  }
};

// Gives the file a modification time long past, so that any rewrite shows,
// and returns its identity.
Identity agedIdentity(const fs::path& p) {
  const timespec times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
  utimensat(AT_FDCWD, p.c_str(), times, 0);
  struct stat st {};
  stat(p.c_str(), &st);
  return {st.st_ino, st.st_mtim, st.st_nlink};
}

Identity identityOf(const fs::path& p) {
  struct stat st {};
  stat(p.c_str(), &st);
  return {st.st_ino, st.st_mtim, st.st_nlink};
}

// A file whose crunch has its very bytes is not replaced: it keeps its inode,
// time and links. Any other byte, one more or one fewer, and it is replaced.
TEST_F(CommandLine, InPlaceLeavesAFileAloneWhenItsCrunchIsTheSameBytes) {
  const std::string note = ", unchanged\n";
  const std::string crunchedSummary =
      ": 1 lines read, 0 combined, 0 blanks deleted, 0 remarks deleted, 21 -> 21 bytes (0.0% saved)";
  const struct {
    std::string bytes;
    std::string summary;  // after "gronch: p.bas"
  } cases[] = {
      {crunched, crunchedSummary + note},
      {"10 A=1:B=2::GOTO 10\n", ": 1 lines read, 0 combined, 0 blanks deleted, 0 remarks deleted, "
                               "20 -> 21 bytes (-5.0% saved)\n"},
      {"10 A=1:B=2::GOTO 10\r", ": 1 lines read, 0 combined, 0 blanks deleted, 0 remarks deleted, "
                               "20 -> 21 bytes (-5.0% saved)\n"},
      {crunched + "\x1a", ": 1 lines read, 0 combined, 0 blanks deleted, 0 remarks deleted, "
                          "22 -> 21 bytes (4.5% saved)\n"},
      {program, summary},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    writeFile(dir / "p.bas", c.bytes);
    fs::create_hard_link(dir / "p.bas", dir / "link.bas");
    const Identity before = agedIdentity(dir / "p.bas");
    const RunResult r = gronch({"-i", "p.bas"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "gronch: p.bas" + c.summary);
    EXPECT_EQ(readFile(dir / "p.bas"), crunched);
    EXPECT_EQ(identityOf(dir / "p.bas") == before, c.bytes == crunched);
    EXPECT_EQ(readFile(dir / "link.bas"), c.bytes);  // a replaced file's old inode
    EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"link.bas", "p.bas"}));
    fs::remove(dir / "link.bas");
  }
}

// --check writes nothing and tells which files crunching in place would
// change: status 1 and one line for each, 0 when none would.
TEST_F(CommandLine, CheckWritesNothingAndTellsWhichFilesWouldChange) {
  writeFile(dir / "done.bas", crunched);
  writeFile(dir / "todo.bas", program);
  writeFile(dir / "also.bas", program);
  const Identity done = agedIdentity(dir / "done.bas");
  const Identity todo = agedIdentity(dir / "todo.bas");
  const std::string unchanged =
      "gronch: done.bas: 1 lines read, 0 combined, 0 blanks deleted, 0 remarks deleted, "
      "21 -> 21 bytes (0.0% saved), unchanged\n";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"--check", "done.bas"}, 0, unchanged},
      {{"-q", "--check", "done.bas"}, 0, ""},
      {{"--check", "todo.bas", "done.bas"}, 1,
       "gronch: todo.bas" + summary.substr(0, summary.size() - 1) + ", would change\n" + unchanged},
      {{"--check", "-q", "todo.bas", "done.bas", "also.bas"}, 1,
       "gronch: todo.bas: would change\ngronch: also.bas: would change\n"},
      {{"-i", "--check", "-qs", "todo.bas"}, 1, "gronch: todo.bas: would change\n"},
      {{"--check", "-q", "done.bas", "gone.bas"}, 1,
       "gronch: gone.bas: No such file or directory (BASIC error 53)\n"},
  };
  for (const auto& c : cases) {
    const RunResult r = gronch(c.args);
    EXPECT_EQ(r.status, c.status) << ::testing::PrintToString(c.args);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_EQ(readFile(dir / "done.bas"), crunched);
  EXPECT_EQ(readFile(dir / "todo.bas"), program);
  EXPECT_TRUE(identityOf(dir / "done.bas") == done);
  EXPECT_TRUE(identityOf(dir / "todo.bas") == todo);
  EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"also.bas", "done.bas", "todo.bas"}));
}

TEST_F(CommandLine, ProtectedRangesHoldEveryLineBetweenTheirEnds) {
  writeFile(dir / "r.bas", crlf({"290 X = 1", "300 X = 2", "310 X = 3", "350 X = 4", "360 X = 5"}));
  const std::string kept[] = {"290 X = 1", "300 X = 2", "310 X = 3", "350 X = 4", "360 X = 5"};
  const std::string spaced[] = {"290 X=1", "300 X=2", "310 X=3", "350 X=4", "360 X=5"};
  const struct {
    std::vector<std::string> protect;
    std::string protectedLines;  // one letter per line: P protected, - not
  } cases[] = {
      {{"-p", "300-350"}, "-PPP-"},
      {{"-p", "290,355-400"}, "P---P"},
      {{"--protect", "310-310"}, "--P--"},
      {{"-p", "0-65529"}, "PPPPP"},
      {{"-p", "291-299,351-359"}, "-----"},
      {{"-p", "290", "-p", "350-360"}, "P--PP"},
      {{"--protect=300,310"}, "-PP--"},
      {{"-qp310-360"}, "--PPP"},
      {{"-p", "0000000310"}, "--P--"},
      {{"-p", "000290,0300-0000000000350"}, "PPPP-"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"-s", "-q"};
    args.insert(args.end(), c.protect.begin(), c.protect.end());
    args.push_back("r.bas");
    const RunResult r = gronch(args);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> expected;
    for (size_t i = 0; i < 5; ++i) expected.push_back(c.protectedLines[i] == 'P' ? kept[i] : spaced[i]);
    expected.push_back("");  // not combined: the output ends with an empty line
    EXPECT_EQ(r.out, crlf(expected)) << ::testing::PrintToString(c.protect);
  }
}

TEST_F(CommandLine, PathsAreTakenAsGivenAndFoundIgnoringCaseWhenMissing) {
  writeFile(dir / "Prog.Bas", program);

  // Found ignoring case; the output is created exactly as named.
  RunResult r = gronch({"-q", "prog.bas", "out"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(dir / "out"), crunched);

  // An existing output in another case is the one replaced.
  writeFile(dir / "OUT.BAS", "old");
  r = gronch({"-q", "PROG.BAS", "out.bas"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(dir / "OUT.BAS"), crunched);

  // No ".BAS" is added.
  r = gronch({"prog", "x"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "gronch: prog: No such file or directory (BASIC error 53)\n");

  // After "--" a name may begin with "-".
  writeFile(dir / "-s.bas", program);
  r = gronch({"-q", "--", "-s.bas", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, crunched);

  EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"-s.bas", "OUT.BAS", "Prog.Bas", "out"}));
}

TEST_F(CommandLine, OutputMayBeTheInputAndKeepsItsMode) {
  writeFile(dir / "p.bas", program);
  fs::permissions(dir / "p.bas", fs::perms(0604));
  const RunResult r = gronch({"-q", "p.bas", "P.BAS"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(dir / "p.bas"), crunched);
  EXPECT_EQ(modeOf(dir / "p.bas"), 0604u);
  EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"p.bas"}));
}

// Each failure is one line naming the file it concerns and saying why: the
// system's reason for a file that cannot be used, the place of an empty
// line. The files stay as they were and nothing is left behind.
TEST_F(CommandLine, FailuresAreOneLineAndLeaveTheFilesAsTheyWere) {
  writeFile(dir / "good.bas", program);
  writeFile(dir / "empty-line.bas", crlf({"10 A = 1", "", "20 B = 2"}));
  writeFile(dir / "empty-first.bas", crlf({"", "", "230 B = 2"}));
  writeFile(dir / "text.bas", crlf({"Dear reader,", "10 A = 1"}));
  fs::create_directory(dir / "folder");
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"-i", "empty-line.bas"}, "gronch: empty-line.bas: empty line after line 10 (BASIC error 5)"},
      {{"empty-first.bas"}, "gronch: empty-first.bas: empty line before line 230 (BASIC error 5)"},
      {{"-i", "text.bas"}, "gronch: text.bas: Not an ASCII file"},
      {{"good.bas", "nowhere/out.bas"},
       "gronch: nowhere/out.bas: No such file or directory (BASIC error 76)"},
      {{"good.bas", "folder"}, "gronch: folder: Is a directory (BASIC error 75)"},
      {{"folder", "out.bas"}, "gronch: folder: Is a directory (BASIC error 75)"},
  };
  const auto before = listDir(dir.path());
  for (const auto& c : cases) {
    const RunResult r = gronch(c.args);
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.message + "\n");
  }
  EXPECT_EQ(listDir(dir.path()), before);
  EXPECT_TRUE(listDir(dir / "folder").empty());
  EXPECT_EQ(readFile(dir / "good.bas"), program);
  EXPECT_EQ(readFile(dir / "empty-line.bas"), crlf({"10 A = 1", "", "20 B = 2"}));
  EXPECT_EQ(readFile(dir / "text.bas"), crlf({"Dear reader,", "10 A = 1"}));
}

// A reader of standard output that goes away ends the run at once, quietly,
// with the status of a filter that SIGPIPE killed; no temporary file stays.
TEST_F(CommandLine, AReaderThatGoesAwayEndsTheRunQuietly) {
  std::string big;  // far more than a pipe holds
  for (int n = 1; n <= 20000; ++n) big += std::to_string(n) + " PRINT \"" + std::string(60, 'A') + "\" : REM x\r\n";
  writeFile(dir / "big.bas", big);
  // As a user meets it: the shell's pipeline into `head`.
  RunResult r = runGronch(dir.path(), "",
                          {"-c", "\"$0\" big.bas | head -c 10; echo \" ${PIPESTATUS[0]}\"", GRONCH_BINARY},
                          30, "/bin/bash");
  EXPECT_EQ(r.out, "1 PRINT\"AA 141\n");
  EXPECT_EQ(r.err, "");
  for (const bool ignored : {false, true}) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"big.bas"}, {"-q", "-", "-"}, {"--help"}, {"--version"}}) {
      r = runIntoClosedPipe(dir.path(), args, ignored);
      EXPECT_EQ(r.status, 141) << args[0] << " SIGPIPE ignored " << ignored;
      EXPECT_EQ(r.err, "") << args[0];
    }
  }
  EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{"big.bas"});
}

TEST_F(CommandLine, UsageErrorsExitWithTwoAndAShortUsage) {
  writeFile(dir / "p.bas", program);
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"-x", "p.bas"}, "unknown option '-x'"},
      {{"-sz", "p.bas"}, "unknown option '-z'"},
      {{"--bogus", "p.bas"}, "unknown option '--bogus'"},
      {{"--quiet=yes", "p.bas"}, "option '--quiet' takes no argument"},
      {{"p.bas", "-p"}, "option -p/--protect needs a LIST of line numbers"},
      {{"-p", "", "p.bas"}, "empty item in the line list ''"},
      {{"-p", "100,,200", "p.bas"}, "empty item in the line list '100,,200'"},
      {{"-p", "100,", "p.bas"}, "empty item in the line list '100,'"},
      {{"-p", "ten", "p.bas"}, "'ten' is not a line number or a range"},
      {{"-p", "-5", "p.bas"}, "'-5' is not a line number or a range"},
      {{"-p", "1-2-3", "p.bas"}, "'1-2-3' is not a line number or a range"},
      {{"-p", "+7", "p.bas"}, "'+7' is not a line number or a range"},
      {{"-p", "10 20", "p.bas"}, "'10 20' is not a line number or a range"},
      {{"-p", "65530", "p.bas"}, "line number 65530 is above 65529"},
      {{"-p", "100-99999999999999999999", "p.bas"}, "line number 99999999999999999999 is above 65529"},
      {{"-p", "350-300", "p.bas"}, "the range 350-300 ends before it starts"},
      {{"-s"}, "no INPUT given"},
      {{"--"}, "no INPUT given"},
      {{"p.bas", "a.bas", "b.bas"}, "more than INPUT and OUTPUT given: 'b.bas'"},
      {{"-i"}, "-i needs at least one FILE"},
      {{"-i", "p.bas", "-"}, "-i cannot replace standard input"},
      {{"-p", "000065530", "p.bas"}, "line number 000065530 is above 65529"},
      {{"p.bas", ""}, "empty file name"},
      {{"", "out.bas"}, "empty file name"},
      {{"-i", "p.bas", ""}, "empty file name"},
      // -i replaces every file named: given after one, it is a slip.
      {{"p.bas", "out.bas", "-i"}, "-i must come before the FILEs it replaces"},
      {{"p.bas", "--in-place"}, "-i must come before the FILEs it replaces"},
      {{"-q", "p.bas", "-si"}, "-i must come before the FILEs it replaces"},
      {{"--check"}, "--check needs at least one FILE"},
      {{"--check", "-s", "-"}, "--check cannot check standard input"},
      {{"--check=yes", "p.bas"}, "option '--check' takes no argument"},
  };
  for (const auto& c : cases) {
    const RunResult r = gronch(c.args, program);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_EQ(r.out, "") << c.message;
    EXPECT_EQ(r.err, "gronch: " + c.message + "\n" + usage);
  }
  EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"p.bas"}));
  EXPECT_EQ(readFile(dir / "p.bas"), program);
}

// Laid out as the GNU coding standards ask: aligned usage lines, the options,
// where to report bugs; the version with its copyright and licence.
TEST_F(CommandLine, HelpAndVersion) {
  const RunResult help = gronch({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  const std::string usageLines =
      "Usage: gronch                              run the full-screen dialog\n"
      "  or:  gronch [OPTION]... INPUT [OUTPUT]   crunch one program\n"
      "  or:  gronch [OPTION]... -i FILE...       crunch each FILE in place\n"
      "  or:  gronch [OPTION]... --check FILE...  tell which FILEs -i would change\n"
      "  or:  gronch --verify ORIGINAL CRUNCHED   tell if CRUNCHED reads as ORIGINAL\n\n";
  EXPECT_EQ(help.out.substr(0, usageLines.size()), usageLines);
  for (const char* part : {"  -a, --all           all three; the default when none of -s, -r, -c is given\n",
                           "  -p, --protect LIST  ", "      --check         ", "  -q, --quiet ",
                           "  -h, --help          display this help and exit\n",
                           "      --version       output version information and exit\n",
                           "saved as ASCII text or tokenized",
                           "Exit status: 0 on success, 1 when a program failed or --check found a FILE\n"})
    EXPECT_NE(help.out.find(part), std::string::npos) << part;
  const std::string bugs = "\nReport bugs to: " GRONCH_BUG_ADDRESS "\n";
  EXPECT_EQ(help.out.substr(help.out.size() - bugs.size()), bugs);
  // No line is wider than a terminal of 80 columns shows.
  for (size_t at = 0, end; (end = help.out.find('\n', at)) != std::string::npos; at = end + 1)
    EXPECT_LT(end - at, 80u) << help.out.substr(at, end - at);
  // -h is the same, and help is given whatever else the line holds.
  for (const auto& args : std::vector<std::vector<std::string>>{{"-h"}, {"-s", "--help", "a", "b", "c"}}) {
    const RunResult r = gronch(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, help.out);
  }

  const RunResult version = gronch({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out,
            "gronch " GRONCH_VERSION "\n"
            "Copyright (C) 2026 the gronch developers\n"
            "License MIT: <https://opensource.org/licenses/MIT>\n"
            "This is free software: you are free to change and redistribute it.\n"
            "There is NO WARRANTY, to the extent permitted by law.\n");
  EXPECT_EQ(version.err, "");
  EXPECT_TRUE(listDir(dir.path()).empty());
}

TEST_F(CommandLine, OneSummaryLinePerProgramUnlessQuiet) {
  // LF line ends grow by one byte each when written with CR LF; without
  // combining the output also ends with an empty line.
  writeFile(dir / "lf.bas", "10 PRINT 1\n20 PRINT 2\n");
  writeFile(dir / "empty.bas", "");
  // Programs that have no line joined say why.
  writeFile(dir / "merge.bas", "10 MERGE \"OVL\"\n20 PRINT 2\n");
  writeFile(dir / "erl.bas", "10 PRINT ERL - 5\n20 PRINT 2\n");
  writeFile(dir / "down.bas", "20 PRINT 1\n10 PRINT 2\n");
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"-s", "lf.bas", "out.bas"},
       "gronch: lf.bas: 2 lines read, 0 combined, 0 blanks deleted, 0 remarks deleted, "
       "22 -> 26 bytes (-18.2% saved)\n"},
      {{"-c", "lf.bas", "out.bas"},
       "gronch: lf.bas: 2 lines read, 1 combined, 0 blanks deleted, 0 remarks deleted, "
       "22 -> 20 bytes (9.1% saved)\n"},
      {{"empty.bas", "out.bas"},
       "gronch: empty.bas: 0 lines read, 0 combined, 0 blanks deleted, 0 remarks deleted, "
       "0 -> 2 bytes (0.0% saved)\n"},
      {{"--quiet", "lf.bas", "out.bas"}, ""},
      {{"-c", "merge.bas", "out.bas"},
       "gronch: merge.bas: 2 lines read, 0 combined (it uses MERGE), 0 blanks deleted, "
       "0 remarks deleted, 26 -> 28 bytes (-7.7% saved)\n"},
      {{"-c", "erl.bas", "out.bas"},
       "gronch: erl.bas: 2 lines read, 0 combined (it computes with ERL), 0 blanks deleted, "
       "0 remarks deleted, 28 -> 30 bytes (-7.1% saved)\n"},
      {{"-c", "down.bas", "out.bas"},
       "gronch: down.bas: 2 lines read, 0 combined (its line numbers do not rise), 0 blanks deleted, "
       "0 remarks deleted, 22 -> 24 bytes (-9.1% saved)\n"},
  };
  for (const auto& c : cases) {
    const RunResult r = gronch(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, c.err);
  }
}

}  // namespace
}  // namespace gronch::testing
