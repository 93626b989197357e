// SPDX-License-Identifier: MIT
// Crunched programs do what the originals do, in a real classic PC BASIC
// interpreter: each test program is crunched under every combination of the
// four answers, as typed and as the interpreter saves it tokenized, and the
// original and every distinct crunched text are run in PC-BASIC on the same
// keyboard answers; what they print must be the same, apart from the line
// numbers that interpreter messages name.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <thread>

#include "Crunching.h"
#include "PcBasic.h"
#include "RunGronch.h"

namespace gronch::testing {
namespace {

// Interpreters started at once by one test; ctest runs tests side by side too.
int parallelRuns() {
  return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 4u));
}

std::string keyboard(const std::vector<std::string>& answers) {
  std::string s;
  for (const auto& a : answers) s += a + "\r";  // Enter is CR; a bare LF is not
  return s;
}

// Printed output without the CRs of its line ends and the 0xFF byte that
// follows an interpreter message, for comparing with texts written here.
std::string plain(const std::string& printed) {
  std::string s = maskMessageLines(printed);
  std::erase(s, '\r');
  std::erase(s, '\xff');
  return s;
}

class InInterpreter : public ::testing::TestWithParam<std::string> {};

TEST_P(InInterpreter, CrunchedFormsPrintWhatTheOriginalPrints) {
  const auto pcbasic = findPcBasic();
  if (!pcbasic) GTEST_SKIP() << "pcbasic is not installed (Debian package python3-pcbasic)";
  const TestProgram program = loadTestProgram(GetParam());
  TempDir dir;

  // The interpreter's tokenized save of the program, which gronch reads as
  // its own ASCII form of it.
  writeFile(dir / "TYPED.BAS", programFile(program.lines));
  ASSERT_TRUE(convertWithPcBasic(*pcbasic, dir.path(), 'B', "TYPED.BAS", "SAVED.BAS"));
  const std::string tokenized = readFile(dir / "SAVED.BAS");
  const bool hasNul = programFile(program.lines).find('\0') != std::string::npos;

  // Many combinations give the same text: each distinct text is run once.
  // gronch's output is a program too: it is crunched once more with the
  // same answers, and that must run the same as well.
  std::map<std::string, std::vector<std::string>> distinct;  // file bytes -> labels
  for (const Answers& a : everyCombination()) {
    const std::vector<Text> once = crunchWithGronch(dir.path(), program.lines, a, program.protect);
    distinct[programFile(once)].push_back(a.label());
    const std::vector<Text> twice = crunchWithGronch(dir.path(), once, a, program.protect);
    distinct[programFile(twice)].push_back(a.label() + "(twice)");
    // The interpreter's own save ends a line at a NUL, so a program with one
    // is another program once saved: its tokenized form is not compared.
    if (!hasNul) {
      const std::vector<Text> fromTokens = crunchFileWithGronch(dir.path(), tokenized, a, program.protect);
      distinct[programFile(fromTokens)].push_back(a.label() + "(tokenized)");
    }
  }

  std::vector<BasicRun> runs{
      {programFile(program.lines), keyboard(program.keyboard), program.files, true}};
  for (const auto& [text, labels] : distinct)
    runs.push_back({text, keyboard(program.keyboard), program.files, false});
  const auto results = runInPcBasic(*pcbasic, dir / "basic", runs, parallelRuns());

  const BasicOutput& original = results[0];
  ASSERT_FALSE(original.timedOut);
  ASSERT_FALSE(original.printed.empty()) << "the original printed nothing";
  ASSERT_EQ(original.printed.find("Syntax error"), std::string::npos) << original.printed;

  size_t i = 1;
  for (const auto& [text, labels] : distinct) {
    std::string which;
    for (const auto& l : labels) which += l + " ";
    const BasicOutput& crunched = results[i++];
    EXPECT_FALSE(crunched.timedOut) << which;
    EXPECT_EQ(maskMessageLines(crunched.printed), maskMessageLines(original.printed))
        << "answers " << which << "\ncrunched program:\n" << text;
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, InInterpreter, ::testing::ValuesIn(testProgramNames()),
                         [](const auto& param) { return param.param; });

// Rules of gronch that do change what a program does. Each case shows the
// original's output and the crunched program's, both as PC-BASIC prints them.
struct Difference {
  std::string name;
  std::vector<Text> lines;
  Answers answers;
  std::vector<LineNumber> protect;
  std::string original;  // printed by the original
  std::string crunched;  // printed by the crunched program
  unsigned refusedLine = 0;  // the line the proof of the crunch names
};

// Protected numbers of lines that do not exist, ahead of the line that matters.
std::vector<LineNumber> manyMissingThen(LineNumber real) {
  std::vector<LineNumber> v;
  for (int n = 1; n < 30; ++n)
    if (n % 10 != 0) v.push_back(n);
  v.push_back(real);
  return v;
}

const std::vector<Text> erlProgram{
    "10 ON ERROR GOTO 100",
    "20 X = 1",
    "30 Y = X / 0",
    "40 PRINT \"DONE\"",
    "50 END",
    "100 IF ERL = 30 THEN PRINT \"DIVISION FAILED\" ELSE PRINT \"OTHER ERROR\"",
    "110 RESUME NEXT",
};

// Every form found so far to change a program is mended; a new one goes here
// until it is.
const std::vector<Difference> differences{};

// Cases that once changed a program, or come close to the rules above, and
// that gronch keeps as they ran.
const std::vector<Difference> kept{
    // A line that an ERL comparison names begins a line of its own, so the
    // error is reported in it.
    {"ErlComparisonKeepsItsLine", erlProgram, {false, false, true, false}, {},
     "DIVISION FAILED\nDONE\n", "DIVISION FAILED\nDONE\n"},
    // The interpreter takes REMAINDER for a name, and so does gronch: a REM
    // followed by a letter starts no remark.
    {"NameBeginningWithRem", {"10 N = 17", "20 REMAINDER = N MOD 5 : PRINT \"REMAINDER\"; REMAINDER"},
     {false, true, false, false}, {}, "REMAINDER 2 \n", "REMAINDER 2 \n"},
    // Protecting the line that ERL names keeps it, also behind many
    // protected numbers of lines that do not exist.
    {"ProtectedErlLineKeepsItsNumber", erlProgram, {true, true, true, true}, manyMissingThen(30),
     "DIVISION FAILED\nDONE\n", "DIVISION FAILED\nDONE\n"},
    // With no blank after its number, DATA begins right after the digits:
    // the quote mark in the item is no remark.
    {"DataWithoutBlankAfterNumber", {"10 READ A$ : PRINT A$", "20DATA IT'S"},
     {false, true, false, false}, {}, "IT'S\n", "IT'S\n"},
    // With no blank after its number, a REM begins right after the digits,
    // so nothing is joined into the remark.
    {"RemarkWithoutBlankAfterNumber",
     {"10 PRINT \"START\"", "20REM NO BLANK AFTER THE NUMBER", "30 PRINT \"END\""},
     {false, false, true, false}, {}, "START\nEND\n", "START\nEND\n"},
    // The interpreter reads GO TO, with any blanks, as GOTO: its line stays
    // a line start.
    {"GoToWithABlank", {"10 GO TO 30", "20 PRINT \"SKIPPED\"", "30 PRINT \"TARGET\""},
     {false, false, true, false}, {}, "TARGET\n", "TARGET\n"},
    // RETURN may name the line it returns to, which stays a line start.
    {"ReturnToALineNumber",
     {"10 GOSUB 100", "20 PRINT \"NOT HERE\"", "30 END", "40 PRINT \"RETURNED TO 40\"", "50 END",
      "100 PRINT \"IN SUB\"", "110 RETURN 40"},
     {false, false, true, false}, {}, "IN SUB\nRETURNED TO 40\n", "IN SUB\nRETURNED TO 40\n"},
    // The blank before a number written without its 0 stays, so STEP does
    // not run into .5 as the name STEP.5.
    {"KeywordBeforeAPointNumber", {"10 FOR T = 0 TO 1 STEP .5 : PRINT T; : NEXT"},
     {true, false, false, false}, {}, " 0  .5  1 ", " 0  .5  1 "},
    // BASIC sorts the lines as it loads them (10, 30, 35, 40): a file whose
    // numbers do not rise is not combined, or 40 would be joined onto 10.
    {"LinesOutOfOrder", {"10 GOSUB 30", "40 END", "30 PRINT \"IN 30\"", "35 RETURN"},
     {true, true, true, false}, {}, "IN 30\nIN 30\nRETURN without GOSUB in 35\n",
     "IN 30\nIN 30\nRETURN without GOSUB in 35\n"},
    // Programs as people type them. The loader reads digits after the
    // number's blank into it (30 5 is line 305): the line left of a deleted
    // remark would be a bare number, at which the loading stops.
    {"DigitsAfterTheNumbersBlank", {"10 PRINT \"A\"", "20 GOTO 40", "30 5 REM A REMARK", "40 PRINT \"B\""},
     {false, true, false, false}, {}, "A\nB\n", "A\nB\n"},
    // It stores a control byte as a blank: so does the rewriter's test of a
    // bare number.
    {"ControlByteBeforeARemark", {"10 PRINT \"A\"", "20 GOTO 40", "30 \x01REM A REMARK", "40 PRINT \"B\""},
     {false, true, false, false}, {}, "A\nB\n", "A\nB\n"},
    // The interpreter reads CHR$REM as a name, not as CHR$ and a remark.
    {"DollarKeywordBeforeRem", {"10 IF 1=0 THEN X$=CHR$REM ELSE PRINT \"B\""},
     {false, true, false, false}, {}, "B\n", "B\n"},
    // GO, two blanks and TO is GOTO; GO, two blanks and SUB no GOSUB: the
    // blanks stay two.
    {"GoAndTwoBlanks", {"10 GO  TO30", "20 PRINT \"SKIPPED\"", "30 PRINT \"THERE\""},
     {true, false, false, false}, {}, "THERE\n", "THERE\n"},
    {"GoAndTwoBlanksBeforeSub",
     {"10 ON ERROR GOTO 50", "20 GO  SUB 100", "30 END", "50 PRINT \"NO GOSUB\":END",
      "100 PRINT \"SUB\":RETURN"},
     {true, false, false, false}, {}, "NO GOSUB\n", "NO GOSUB\n"},
    // Blanks between the digits of a line number go with it: GOTO 3 0 jumps
    // to line 30, ERL = 2 0 compares with 20.
    {"BlankInAJumpTarget", {"10 GOTO 3 0", "20 PRINT 1", "30 PRINT 2"},
     {false, false, true, false}, {}, " 2 \n", " 2 \n"},
    {"BlankInAnErlNumber",
     {"10 ON ERROR GOTO 100", "20 ERROR 5", "30 END", "100 IF ERL = 2 0 THEN PRINT \"TWENTY\"",
      "110 IF 2 0 = ERL THEN PRINT \"AGAIN\"", "120 END"},
     {false, false, true, false}, {}, "TWENTY\nAGAIN\n", "TWENTY\nAGAIN\n"},
};

// Runs each case's original and crunched program and compares what they print
// with what the case says.
void expectPrinted(const std::vector<Difference>& cases) {
  const auto pcbasic = findPcBasic();
  if (!pcbasic) GTEST_SKIP() << "pcbasic is not installed (Debian package python3-pcbasic)";
  TempDir dir;
  std::vector<BasicRun> runs;
  std::vector<std::string> crunchedTexts;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Difference& d = cases[i];
    const auto work = dir / ("case" + std::to_string(i));
    std::filesystem::create_directories(work);
    crunchedTexts.push_back(programFile(crunchWithGronch(work, d.lines, d.answers, d.protect)));
    runs.push_back({programFile(d.lines), "", {}, true});
    runs.push_back({crunchedTexts.back(), "", {}, false});
  }
  const auto results = runInPcBasic(*pcbasic, dir / "basic", runs, parallelRuns());
  for (size_t i = 0; i < cases.size(); ++i) {
    const Difference& d = cases[i];
    EXPECT_EQ(plain(results[2 * i].printed), d.original) << d.name;
    EXPECT_EQ(plain(results[2 * i + 1].printed), d.crunched)
        << d.name << ", crunched program:\n" << crunchedTexts[i];
  }
}

// The proof of every crunch refuses these: the dialog writes nothing and
// names the line. Crunched without the proof, on the command line, they
// print what the case says.
TEST(RulesThatChangeWhatAProgramDoes, AreRefusedAndAsPcBasicShows) {
  const auto pcbasic = findPcBasic();
  if (!pcbasic) GTEST_SKIP() << "pcbasic is not installed (Debian package python3-pcbasic)";
  TempDir dir;
  std::vector<BasicRun> runs;
  std::vector<std::string> crunchedTexts;
  for (const Difference& d : differences) {
    writeFile(dir / "PROG.BAS", programFile(d.lines));
    const auto yn = [](bool on) { return std::string(on ? "Y" : "N"); };
    const RunResult refused = runGronch(dir.path(), answers({"prog", "out", yn(d.answers.spaces),
                                                               yn(d.answers.remarks),
                                                               yn(d.answers.combine), "N"}));
    EXPECT_EQ(refused.status, 1) << d.name;
    EXPECT_NE(refused.err.find("Internal error: line " + std::to_string(d.refusedLine) +
                               " does not read the same after crunching"),
              std::string::npos)
        << d.name << ": " << refused.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "OUT.BAS")) << d.name;

    std::string flags = "-";
    if (d.answers.spaces) flags += "s";
    if (d.answers.remarks) flags += "r";
    if (d.answers.combine) flags += "c";
    const RunResult unproven = runGronch(dir.path(), "", {"--no-verify", "-q", flags, "PROG.BAS", "OUT.BAS"});
    EXPECT_EQ(unproven.status, 0) << d.name << unproven.err;
    crunchedTexts.push_back(readFile(dir / "OUT.BAS"));
    std::filesystem::remove(dir / "OUT.BAS");
    runs.push_back({programFile(d.lines), "", {}, true});
    runs.push_back({crunchedTexts.back(), "", {}, false});
  }
  const auto results = runInPcBasic(*pcbasic, dir / "basic", runs, parallelRuns());
  for (size_t i = 0; i < differences.size(); ++i) {
    const Difference& d = differences[i];
    EXPECT_EQ(plain(results[2 * i].printed), d.original) << d.name;
    EXPECT_EQ(plain(results[2 * i + 1].printed), d.crunched)
        << d.name << ", crunched program:\n" << crunchedTexts[i];
  }
}

TEST(RulesThatKeepWhatAProgramDoes, AsPcBasicShows) { expectPrinted(kept); }

}  // namespace
}  // namespace gronch::testing
