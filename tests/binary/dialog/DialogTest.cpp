// SPDX-License-Identifier: MIT
// The dialog end to end: the real binary, headless, with answers piped in
// and real files in a temporary directory.
#include <gtest/gtest.h>

#include "GronchRun.h"

namespace gronch::testing {
namespace {

using Dialog = GronchRun;

const std::vector<std::string> program = {"10 PRINT \"HELLO\"", "20 GOTO 10"};

TEST_F(Dialog, FindsALowerCaseProgramAndCreatesTheOutputAsNamed) {
  writeFile(dir / "prog.bas", crlf(program));
  RunResult r = dialog("prog", "out");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"OUT.BAS", "prog.bas"}));
  EXPECT_EQ(readFile(dir / "OUT.BAS"), crlf(program) + "\r\n");
  // The final screen is printed headless: the completion question on row 3.
  EXPECT_EQ(r.screenRow(3), "Program Complete. Do you wish to GRONCH another program (Y/N)");
}

TEST_F(Dialog, ReadsLineFeedFramingAndStopsAtControlZ) {
  writeFile(dir / "PROG.BAS", "10 A=1\n20 B=2\x1a" "30 IGNORED\r\n");
  RunResult r = dialog("prog", "out");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(dir / "OUT.BAS"), "10 A=1\r\n20 B=2\r\n\r\n");
}

TEST_F(Dialog, FourEmptyAnswersStartTheDialogAgain) {
  writeFile(dir / "PROG.BAS", crlf(program));
  RunResult r = runGronch(dir.path(), answers({"prog", "out", "", "", "", "",  // nothing to do
                                               "prog", "other", "X", "", "", "", "N"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"OTHER.BAS", "PROG.BAS"}));
}

TEST_F(Dialog, MissingInputAsksAgainAndKeepsTheProtectedNumbers) {
  writeFile(dir / "PROG.BAS", crlf({"10 A = 1", "20 B = 2", "30 C = 3"}));
  // First attempt protects line 20 and names a file that does not exist; the
  // second answers the protect question with N, yet 20 stays protected.
  RunResult r = runGronch(dir.path(), answers({"nosuch", "out", "Y", "N", "N", "Y", "20", "0",
                                               "prog", "out", "Y", "N", "N", "N", "N"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "File NOSUCH.BAS not found, reenter.\n");
  EXPECT_EQ(readFile(dir / "OUT.BAS"), crlf({"10 A=1", "20 B = 2", "30 C=3", ""}));
}

// The prompt takes 1000 numbers and asks once more; the number typed then
// ends the list unprotected. The answers after it are only right if exactly
// 1001 prompts were shown: the "y" answers the completion question.
TEST_F(Dialog, ProtectsAThousandLinesAndEndsTheListAtThe1001stPrompt) {
  std::vector<std::string> lines, protect;
  for (int n = 1; n <= 1002; ++n) lines.push_back(std::to_string(n) + " A = 1");
  for (int n = 1; n <= 1001; ++n) protect.push_back(std::to_string(n));
  writeFile(dir / "PROG.BAS", crlf(lines));
  std::vector<std::string> typed = {"prog", "out", "Y", "N", "N", "Y"};
  typed.insert(typed.end(), protect.begin(), protect.end());
  for (const char* a : {"y", "prog", "again", "Y", "N", "N", "N", "n"}) typed.push_back(a);
  RunResult r = runGronch(dir.path(), answers(typed));
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> expected(lines.begin(), lines.begin() + 1000);
  expected.insert(expected.end(), {"1001 A=1", "1002 A=1", ""});
  EXPECT_EQ(readFile(dir / "OUT.BAS"), crlf(expected));
  EXPECT_TRUE(std::filesystem::exists(dir / "AGAIN.BAS"));
}

TEST_F(Dialog, YesAtCompletionStartsASecondRunOnAnotherProgram) {
  writeFile(dir / "ONE.BAS", crlf({"10 X = 1"}));
  writeFile(dir / "TWO.BAS", crlf({"10 Y = 2"}));
  RunResult r = runGronch(dir.path(), answers({"one", "out1", "Y", "N", "N", "N", "y",
                                               "two", "out2", "Y", "N", "N", "N", "n"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(dir / "OUT1.BAS"), crlf({"10 X=1", ""}));
  EXPECT_EQ(readFile(dir / "OUT2.BAS"), crlf({"10 Y=2", ""}));
}

TEST_F(Dialog, InputAndOutputMayBeTheSameFile) {
  writeFile(dir / "PROG.BAS", crlf({"10 X = 1 : REM SET X", "20 PRINT X"}));
  RunResult r = dialog("prog", "prog", {"Y", "Y", "Y", "N"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"PROG.BAS"}));
  // The remark leaves its colon behind; the join adds its own.
  EXPECT_EQ(readFile(dir / "PROG.BAS"), crlf({"10 X=1::PRINT X"}));
}

TEST_F(Dialog, ProgramsWhoseLinesDoNotRiseAreNotCombined) {
  // BASIC would load 10, 30, 35, 40: joining 40 onto 10 would end the
  // program before it reaches 30. A repeated number is the same case.
  const std::vector<std::string> outOfOrder = {"10 GOSUB 30", "40 END", "30 PRINT 1",
                                               "35 RETURN", "35 RETURN"};
  writeFile(dir / "PROG.BAS", crlf(outOfOrder));
  RunResult r = dialog("prog", "out", {"Y", "Y", "Y", "N"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(dir / "OUT.BAS"), crlf(outOfOrder));
}

TEST_F(Dialog, EndOfInputMidDialogEndsWithStatusOne) {
  RunResult r = runGronch(dir.path(), answers({"prog", "out", "Y"}));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("input ended"), std::string::npos) << r.err;
}

TEST_F(Dialog, EndOfInputAtTheCompletionQuestionEndsNormally) {
  writeFile(dir / "PROG.BAS", crlf(program));
  RunResult r = dialog("prog", "out", passThrough, {});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(dir / "OUT.BAS"));
}

TEST_F(Dialog, ProtectedNumbersThatAreNotNumbersAreAskedAgain) {
  writeFile(dir / "PROG.BAS", crlf({"10 A = 1", "20 B = 2"}));
  RunResult r = dialog("prog", "out", {"Y", "N", "N", "Y"}, {"ten", "10", "", "N"});
  ASSERT_EQ(r.status, 0) << r.err;
  // "ten" is asked again (the screen is cleared by pass 1, so only the
  // output shows it); the empty answer is 0 and ends the list.
  EXPECT_EQ(readFile(dir / "OUT.BAS"), crlf({"10 A = 1", "20 B=2", ""}));
}

// An answer is never cut: cut at 255, this output name would be OUT.BAS, a
// different, existing file. A line over 255 bytes ends the run instead.
TEST_F(Dialog, AnAnswerOver255BytesEndsTheRunAndIsNeverCut) {
  writeFile(dir / "PROG.BAS", crlf(program));
  writeFile(dir / "OUT.BAS", "10 THE OLD OUTPUT\r\n");
  std::string longName;
  while (longName.size() < 248) longName += "./";
  longName += "OUT.BASX";  // 256 bytes
  ASSERT_EQ(longName.size(), 256u);
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    int status;
  };
  const Case cases[] = {
      {"the output name", {"prog", longName, "Y", "Y", "Y", "N", "N"}, 1},
      {"an answer", {"prog", "new", std::string(256, 'Y'), "Y", "Y", "N", "N"}, 1},
      {"the longest answer is taken", {"prog", "new", std::string(255, 'Y'), "Y", "Y", "N", "N"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = runGronch(dir.path(), answers(c.lines));
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 1) {
      EXPECT_EQ(r.err, "gronch: an answer is longer than 255 characters\n");
      EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"OUT.BAS", "PROG.BAS"}));
    }
    EXPECT_EQ(readFile(dir / "OUT.BAS"), "10 THE OLD OUTPUT\r\n");
  }
}

TEST_F(Dialog, EndlessAnswersFromDevZeroEndTheRun) {
  RunResult r = runGronch(dir.path(), "", {"-c", "exec \"$0\" </dev/zero", GRONCH_BINARY}, 30, "/bin/sh");
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "gronch: an answer is longer than 255 characters\n");
  EXPECT_TRUE(listDir(dir.path()).empty());
}

// Control bytes in a typed name: escaped in the message on standard error,
// their PC glyphs on the screen, never sent raw.
TEST_F(Dialog, ControlBytesInANameAreEscapedOnStandardErrorAndGlyphsOnTheScreen) {
  writeFile(dir / "pr\x01og.bas", crlf(program));
  RunResult r = runGronch(dir.path(), answers({"pr\x1b[2Jog", "out", "X", "N", "N", "N",  // not found
                                               "pr\x01og", "out", "X", "N", "N", "N", "N"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "File PR\\x1b[2JOG.BAS not found, reenter.\n");
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(r.out.find('\x01'), std::string::npos);
  EXPECT_NE(r.screenRow(1).find("PR\u263AOG.BAS"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace gronch::testing
