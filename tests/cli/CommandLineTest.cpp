// The command line through the real binary on real files: the standard
// streams, files in place, protected ranges, paths, failures, usage errors,
// help, version and the summary line.
#include <gtest/gtest.h>
#include <sys/stat.h>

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
    "Usage: gronch [OPTIONS] INPUT [OUTPUT]\n"
    "       gronch [OPTIONS] -i FILE...\n"
    "Try 'gronch --help' for more information.\n";

mode_t modeOf(const fs::path& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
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
                       "gronch: missing.bas: File not found (BASIC error 53)\n"
                       "gronch: c.bas" + summary);
  EXPECT_EQ(readFile(dir / "a.bas"), crunched);
  EXPECT_EQ(readFile(dir / "c.bas"), crunched);
  EXPECT_EQ(modeOf(dir / "a.bas"), 0640u);
  EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"a.bas", "c.bas"}));

  // Quiet: the error line is all there is.
  writeFile(dir / "a.bas", program);
  r = gronch({"-qi", "missing.bas", "a.bas"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "gronch: missing.bas: File not found (BASIC error 53)\n");
  EXPECT_EQ(readFile(dir / "a.bas"), crunched);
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
  EXPECT_EQ(r.err, "gronch: prog: File not found (BASIC error 53)\n");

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

// Each failure is one line naming the file it concerns; the files stay as
// they were and nothing is left behind.
TEST_F(CommandLine, FailuresAreOneLineAndLeaveTheFilesAsTheyWere) {
  writeFile(dir / "good.bas", program);
  writeFile(dir / "empty-line.bas", crlf({"10 A = 1", "", "20 B = 2"}));
  writeFile(dir / "text.bas", crlf({"Dear reader,", "10 A = 1"}));
  fs::create_directory(dir / "folder");
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"-i", "empty-line.bas"}, "gronch: empty-line.bas: Illegal function call (BASIC error 5)"},
      {{"-i", "text.bas"}, "gronch: text.bas: Not an ASCII file"},
      {{"good.bas", "nowhere/out.bas"}, "gronch: nowhere/out.bas: Path not found (BASIC error 76)"},
      {{"good.bas", "folder"}, "gronch: folder: Path/File access error (BASIC error 75)"},
      {{"folder", "out.bas"}, "gronch: folder: Path/File access error (BASIC error 75)"},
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

TEST_F(CommandLine, HelpAndVersion) {
  const RunResult help = gronch({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  for (const char* part : {"Usage: gronch                            run the full-screen dialog\n",
                           "       gronch [OPTIONS] INPUT [OUTPUT]   crunch one program\n",
                           "       gronch [OPTIONS] -i FILE...       crunch each FILE in place\n",
                           "  -a, --all           all three; the default when none of -s, -r, -c is given\n",
                           "  -p, --protect LIST  ", "  -q, --quiet ", "      --version ",
                           "Exit status: 0 on success, 1 when a program failed, 2 for a usage error.\n"})
    EXPECT_NE(help.out.find(part), std::string::npos) << part;
  // -h is the same, and help is given whatever else the line holds.
  for (const auto& args : std::vector<std::vector<std::string>>{{"-h"}, {"-s", "--help", "a", "b", "c"}}) {
    const RunResult r = gronch(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, help.out);
  }

  const RunResult version = gronch({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "gronch " GRONCH_VERSION "\n");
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
