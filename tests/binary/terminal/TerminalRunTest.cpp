// SPDX-License-Identifier: MIT
// The real gronch in a pseudo-terminal with libvterm behind it: what a user
// sees, cell by cell, and what is left of the terminal afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "PtyTerminal.h"
#include "RunGronch.h"
#include "TerminalDialog.h"

namespace gronch::testing {
namespace {

struct TermCase {
  const char* name;
  const char* term;
  std::vector<std::string> environment;
  const Palette* palette;
  const char* leftRight;  // what the terminal sends for Left, then Right
};

class FinalScreen : public ::testing::TestWithParam<TermCase> {};

// The whole run: the final screen at its cells and in its colours, and the
// same screen still readable in the terminal after the program has ended.
TEST_P(FinalScreen, ShowsTotalsInColourAndStaysAfterExit) {
  const TermCase tc = GetParam();
  const Palette& p = *tc.palette;
  TempDir headlessDir;
  writeFile(headlessDir / "prog.bas", sampleProgram);
  const RunResult headless = runGronch(headlessDir.path(), answers({"prog", "out", "Y", "Y", "Y", "N", "N"}));
  ASSERT_EQ(headless.status, 0) << headless.err;

  TempDir dir;
  writeFile(dir / "prog.bas", sampleProgram);
  PtyTerminal t(dir.path(), TerminalSetup{25, 80, tc.term, "C.UTF-8", tc.environment});
  // A typo taken back with Backspace, and the cursor moved back and forth in
  // the terminal's own cursor-key codes: none of it reaches the name.
  ANSWER_DIALOG(t, std::string("prx\x7f") + tc.leftRight + "og\r", "out\r", "YYYN");
  WAIT_FOR_TEXT(t, completion);

  for (int r = 1; r <= 25; ++r) EXPECT_EQ(t.rowText(r), headless.screenRow(r)) << "row " << r << "\n" << t.dump();
  EXPECT_EQ(t.rowText(1).substr(0, 14), "Scanning line:");
  EXPECT_EQ(t.rowText(1).substr(37, 8), "PROG.BAS");
  EXPECT_EQ(t.rowText(10).substr(0, 25), "Number of lines combined:");

  EXPECT_COLOUR(t, 1, 1, p.white, p);
  EXPECT_COLOUR(t, 1, 16, p.lightRed, p);     // line number
  EXPECT_COLOUR(t, 1, 38, p.brightWhite, p);  // input name
  EXPECT_COLOUR(t, 3, 1, p.yellow, p);        // the question
  for (auto [row, column] : {std::pair{8, 20}, {10, 27}, {12, 27}, {14, 35}})
    EXPECT_COLOUR(t, row, column, p.lightRed, p);

  t.type("n");
  EXPECT_EQ(t.waitExit(), 0) << t.dump();
  // The last screen, printed after the program left its screen, with the
  // prompt line below, and the terminal's colours as they were.
  for (int r = 1; r <= 14; ++r) EXPECT_EQ(t.rowText(r), headless.screenRow(r)) << "row " << r << "\n" << t.dump();
  EXPECT_COLOUR(t, 10, 27, p.lightRed, p);
  EXPECT_COLOUR(t, 3, 1, p.yellow, p);
  EXPECT_EQ(t.rowText(15), "") << t.dump();
  EXPECT_EQ(t.cursor(), std::pair(15, 1)) << t.dump();
  EXPECT_TRUE(t.penIsPlain());
  EXPECT_TRUE(t.cursorVisible());
  EXPECT_TRUE(std::filesystem::exists(dir / "OUT.BAS"));
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, FinalScreen,
    ::testing::Values(TermCase{"Colours256", "xterm-256color", {}, &cube256, "\x1bOD\x1bOC"},
                      TermCase{"DirectColour", "xterm-256color", {"COLORTERM=truecolor"}, &direct, "\x1b[D\x1b[C"},
                      TermCase{"Colours8", "xterm", {}, &ansi8, "\x1bOD\x1bOC"},
                      // Colours off: the layout stays, bright is bold.
                      TermCase{"NoColour", "xterm-256color", {"NO_COLOR=1", "COLORTERM=truecolor"}, &noColour,
                               "\x1bOD\x1bOC"},
                      // No alternate screen: the screen simply stays.
                      TermCase{"LinuxConsole", "linux", {}, &ansi8, "\x1b[D\x1b[C"}),
    [](const ::testing::TestParamInfo<TermCase>& p) { return std::string(p.param.name); });

// Pass 1 held open by a FIFO, its counts on the screen; a key typed while
// the passes run answers the completion question.
TEST(MidRun, ShowsPassOneCountsAndKeepsTypeAhead) {
  TempDir dir;
  FifoInput fifo(dir / "prog.bas");
  PtyTerminal t(dir.path());
  ANSWER_DIALOG(t, "prog\r", "out\r", "YYNN");

  ASSERT_TRUE(fifo.open(t)) << t.dump();
  fifo.write("10 PRINT 1 : REM hi\r\n");
  ASSERT_TRUE(t.waitFor([&] { return t.rowText(4) == "Number of lines input: 1"; })) << t.dump();
  EXPECT_LOOK(t, 4, 24, brightWhite, false, false);
  EXPECT_EQ(t.rowText(2).rfind("Reading in PROG.BAS", 0), 0u) << t.dump();

  // Typed before the question exists; it must answer it.
  t.type("n");
  fifo.write("20 GOTO 10\r\n");
  fifo.close();
  EXPECT_EQ(t.waitExit(), 0) << t.dump();
  EXPECT_TRUE(t.showsText(completion)) << t.dump();
  // Pass 2 read both lines again, from what pass 1 kept.
  const std::string out = readFile(dir / "OUT.BAS");
  EXPECT_EQ(out.rfind("10 PRINT 1", 0), 0u) << out;
  EXPECT_NE(out.find("\r\n20 GOTO 10\r\n"), std::string::npos) << out;
}

// The screen of pass 2 as the error trap presents it when the output cannot
// be written: the last line, its prefix white, its statement red up to the
// remark, the remark white; the old output stays.
TEST(PassTwoScreen, ShowsTheLastLineScannedWhenTheOutputCannotBeWritten) {
  TempDir dir;
  const std::string line10 = "10 PRINT 1 : REM hi";
  writeFile(dir / "prog.bas", line10 + "\r\n");
  writeFile(dir / "OUT.BAS", "10 THE OLD OUTPUT\r\n");
  GronchWithoutFileSpace gronch;
  PtyTerminal t(dir.path(), {}, gronch.path());
  ANSWER_DIALOG(t, "prog\r", "out\r", "YYNN");
  EXPECT_EQ(t.waitExit(), 1) << t.dump();

  EXPECT_EQ(t.rowText(1).rfind("Scanning line: 10", 0), 0u) << t.dump();
  EXPECT_EQ(t.rowText(3), line10) << t.dump();
  EXPECT_TRUE(t.showsText("Disk full, program terminated")) << t.dump();
  EXPECT_LOOK(t, 1, 1, white, false, false);
  EXPECT_LOOK(t, 1, 16, lightRed, false, false);
  EXPECT_LOOK(t, 3, 1, white, false, false);
  EXPECT_LOOK(t, 3, 4, lightRed, false, false);
  EXPECT_LOOK(t, 3, 12, lightRed, false, false);
  EXPECT_LOOK(t, 3, 19, white, false, false);
  EXPECT_EQ(t.rowText(8).rfind("Scanning position:", 0), 0u) << t.dump();
  EXPECT_EQ(readFile(dir / "OUT.BAS"), "10 THE OLD OUTPUT\r\n");
  EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"OUT.BAS", "prog.bas"}));
}

struct GlyphCase {
  const char* locale;
  const char* shown;  // row 3 as the terminal shows it
};

class ControlBytes : public ::testing::TestWithParam<GlyphCase> {};

// A program line holding a clear-screen sequence and a title-setting OSC:
// both show as glyphs, nothing is cleared and the title stays. The output
// cannot be written, so that the trap presents pass 2's screen with the line.
TEST_P(ControlBytes, ShowAsGlyphsAndAreNeverObeyed) {
  TempDir dir;
  const std::string line = "10 PRINT \"\x1b[2J\x1b]0;pwned\x07\x9b" "31m\"";
  writeFile(dir / "prog.bas", line + "\r\n");
  GronchWithoutFileSpace gronch;
  PtyTerminal t(dir.path(), TerminalSetup{25, 80, "xterm-256color", GetParam().locale}, gronch.path());
  ANSWER_DIALOG(t, "prog\r", "out\r", "YNNN");
  EXPECT_EQ(t.waitExit(), 1) << t.dump();
  EXPECT_EQ(t.rowText(3), GetParam().shown) << t.dump();
  EXPECT_EQ(t.rowText(1).rfind("Scanning line: 10", 0), 0u) << t.dump();
  EXPECT_TRUE(t.titles().empty()) << "title set to " << t.titles().front();
}

INSTANTIATE_TEST_SUITE_P(
    Locales, ControlBytes,
    ::testing::Values(GlyphCase{"C.UTF-8", "10 PRINT \"\u2190[2J\u2190]0;pwned\u2022\u00A2" "31m\""},
                      GlyphCase{"C", "10 PRINT \"?[2J?]0;pwned??31m\""}),
    [](const ::testing::TestParamInfo<GlyphCase>& p) {
      return std::string(p.param.locale) == "C" ? "PlainLocale" : "Utf8Locale";
    });

// Function and cursor keys answer the completion question as "not Y".
class SpecialKey : public ::testing::TestWithParam<const char*> {};

TEST_P(SpecialKey, AnswersTheCompletionQuestion) {
  TempDir dir;
  writeFile(dir / "prog.bas", sampleProgram);
  PtyTerminal t(dir.path());
  ANSWER_DIALOG(t, "prog\r", "out\r", "YYYN");
  WAIT_FOR_TEXT(t, completion);
  t.type(GetParam());
  EXPECT_EQ(t.waitExit(), 0) << t.dump();
}

INSTANTIATE_TEST_SUITE_P(Keys, SpecialKey, ::testing::Values("\x1bOP", "\x1b", "\x1bOA"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           const std::string k = p.param;
                           return k == "\x1bOP" ? "F1" : k == "\x1b" ? "Esc" : "Up";
                         });

// The error trap's message also stays readable after the program ended.
TEST(ErrorEnd, MessageStaysAfterExit) {
  TempDir dir;
  writeFile(dir / "prog.bas", "\r\n10 PRINT\r\n");
  PtyTerminal t(dir.path());
  ANSWER_DIALOG(t, "prog\r", "out\r", "YYYN");
  EXPECT_EQ(t.waitExit(), 1) << t.dump();
  EXPECT_TRUE(t.showsText("***** ERROR *****")) << t.dump();
  EXPECT_FALSE(std::filesystem::exists(dir / "OUT.BAS"));
}

// On an 80x24 terminal the window follows the cursor: while the dialog is on
// row 25 the terminal shows rows 2-25; the pass screens show rows 1-24.
TEST(SmallTerminal, TwentyFourRowsFollowTheCursor) {
  TempDir dir;
  writeFile(dir / "prog.bas", sampleProgram);
  PtyTerminal t(dir.path(), TerminalSetup{24, 80});
  ANSWER_DIALOG(t, "prog\r", "out\r", "YYYY");
  WAIT_FOR_TEXT(t, protectPrompt);
  EXPECT_EQ(t.rowText(1).rfind(inputPrompt, 0), 0u) << t.dump();
  // Twenty more prompts run past row 25: the screen scrolls, the cursor stays
  // on row 25, and the terminal's last row shows it.
  for (int n = 1; n <= 20; ++n) t.type(std::to_string(n) + "\r");
  const std::string twentieth = std::string(protectPrompt) + " 20";
  ASSERT_TRUE(t.waitFor([&] { return t.rowText(23) == twentieth; })) << t.dump();
  EXPECT_EQ(t.rowText(24), protectPrompt) << t.dump();
  EXPECT_EQ(t.cursor(), std::pair(24, static_cast<int>(std::string(protectPrompt).size()) + 2)) << t.dump();

  t.type("0\r");
  WAIT_FOR_TEXT(t, completion);
  EXPECT_EQ(t.rowText(1).rfind("Scanning line:", 0), 0u) << t.dump();
  EXPECT_EQ(t.findRow(completion), 3) << t.dump();
  EXPECT_EQ(t.rowText(14).rfind("Number of REM statements deleted:", 0), 0u) << t.dump();
  t.type("n");
  EXPECT_EQ(t.waitExit(), 0) << t.dump();
}

// A resize redraws at once: too small gives the notice, large enough the
// screen again, at the top left; typing goes on where it was.
TEST(Resize, RedrawsAtOnceAndAsksForEnoughRoom) {
  TempDir dir;
  writeFile(dir / "prog.bas", sampleProgram);
  PtyTerminal t(dir.path());
  WAIT_FOR_TEXT(t, inputPrompt);
  t.type("pr");
  ASSERT_TRUE(t.waitFor([&] { return t.rowText(1) == std::string(inputPrompt) + " pr"; })) << t.dump();

  t.resize(20, 60);
  ASSERT_TRUE(t.waitFor([&] { return t.rowText(1).find("at least 80 columns by 24 rows") != std::string::npos; }))
      << t.dump();
  EXPECT_FALSE(t.showsText("GRONCHED")) << t.dump();
  t.resize(2, 10);  // as small as a terminal gets: still no crash
  ASSERT_TRUE(t.waitFor([&] { return t.rowText(1) == "gronch nee"; })) << t.dump();

  t.resize(30, 100);
  ASSERT_TRUE(t.waitFor([&] { return t.rowText(1) == std::string(inputPrompt) + " pr"; })) << t.dump();
  EXPECT_FALSE(t.showsText("at least 80")) << t.dump();

  t.resize(24, 80);
  t.type("og\r");
  WAIT_FOR_TEXT(t, outputPrompt);
  EXPECT_EQ(t.rowText(1), std::string(inputPrompt) + " prog") << t.dump();
  t.type("out\r");
  ANSWER_QUESTIONS(t, "YYYN");
  WAIT_FOR_TEXT(t, completion);
  t.type("n");
  EXPECT_EQ(t.waitExit(), 0) << t.dump();
}

// A terminal without cursor addressing gets the line-by-line dialog instead
// of a garbled screen, and the run still completes.
TEST(DumbTerminal, FallsBackToLines) {
  TempDir dir;
  writeFile(dir / "prog.bas", sampleProgram);
  PtyTerminal t(dir.path(), TerminalSetup{25, 80, "dumb", "C.UTF-8"});
  WAIT_FOR_TEXT(t, "(check TERM)");
  t.type("prog\rout\rY\rY\rY\rN\rn\r");
  EXPECT_EQ(t.waitExit(), 0) << t.dump();
  EXPECT_TRUE(t.showsText("Number of lines combined:")) << t.dump();
  EXPECT_TRUE(std::filesystem::exists(dir / "OUT.BAS"));
}

}  // namespace
}  // namespace gronch::testing
