// The error trap: its messages, what it draws, and the failures that end a
// headless run.
#include <gtest/gtest.h>

#include "GronchRun.h"
#include "app/ErrorTrap.h"
#include "console/Screen.h"

namespace gronch::testing {
namespace {

// Checks the trap at three levels: the static message functions by themselves, handle() drawing on
// a Screen in memory, and whole runs through the GronchRun fixture. The generic rows for codes 5
// and 23 in the first table come back in the last test as what a failed run writes to standard
// error.
TEST(ErrorTrapMessages, OneMessagePerCodeAndTheGenericRowForTheRest) {
  // Only the row for 53 uses the file name. Two blanks precede the code whether it has one digit
  // or two, so the number is not aligned to a width.
  const std::pair<ErrorCode, const char*> table[] = {
      {53, "File PROG.BAS not found, reenter."},
      {61, "Disk full, program terminated"},
      {67, "Too many files on disk."},
      {70, "Disk is write protected."},
      {71, "Check disk drive."},
      {72, "Disk media error."},
      {5, "***** ERROR ***** BASIC error=  5"},
      {23, "***** ERROR ***** BASIC error=  23"},
      {75, "***** ERROR ***** BASIC error=  75"},
  };
  for (const auto& [code, message] : table)
    EXPECT_EQ(ErrorTrap::messageFor(code, "PROG.BAS"), message) << code;
}

// A failure that brings its own message shows it in place of the generic
// row, on the screen and in a report; a code with a message of its own keeps it.
TEST(ErrorTrapMessages, AFailuresOwnMessageReplacesOnlyTheGenericRow) {
  EXPECT_EQ(ErrorTrap::messageFor(54, "PROG.BAS", "Damaged tokenized program: x"),
            "Damaged tokenized program: x");
  EXPECT_EQ(ErrorTrap::reportFor(54, "Damaged tokenized program: x"),
            "Damaged tokenized program: x (BASIC error 54)");
  EXPECT_EQ(ErrorTrap::reportFor(54), "Bad file mode (BASIC error 54)");
  EXPECT_EQ(ErrorTrap::messageFor(61, "PROG.BAS", "own"), "Disk full, program terminated");
}

TEST(ErrorTrapDrawing, WritesAtTheCursorInBrightWhiteAndEnds) {
  Screen screen;
  screen.moveTo(7, 1);
  ErrorTrap trap;
  EXPECT_EQ(trap.handle(61, "IN.BAS", screen), ErrorTrap::Continuation::End);
  EXPECT_EQ(screen.rowText(7), "Disk full, program terminated");
  EXPECT_EQ(screen.cell(7, 1).colour, (Colour{15, 0}));
  EXPECT_EQ(screen.model().cursorRow, 8);
  // Bright white holds for the message alone: the current colour is 7 on 0 afterwards.
  EXPECT_EQ(screen.model().colour, (Colour{7, 0}));
}

TEST(ErrorTrapDrawing, NotFoundClearsTheScreenAndAsksAgain) {
  Screen screen;
  // Without text already on the screen, the check for blank rows would pass even if nothing were
  // cleared.
  screen.write("Enter the name of the program to be GRONCHED [.BAS]: x");
  ErrorTrap trap;
  EXPECT_EQ(trap.handle(53, "X.BAS", screen), ErrorTrap::Continuation::AskInputAgain);
  // Blank rows also mean that handle leaves no "not found" message standing.
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(screen.rowText(row), "") << row;
  EXPECT_EQ(screen.model().cursorRow, 1);
  EXPECT_EQ(screen.model().cursorColumn, 1);
}

using FailingRun = GronchRun;

struct EndingCase {
  const char* name;
  std::string program;
  std::string message;
};

TEST_F(FailingRun, EndsWithTheMessageStatusOneAndNoOutput) {
  // The long line is 7 + 294 = 301 bytes, over the limit of 255.
  const EndingCase cases[] = {
      {"empty first line", "\r\n10 PRINT\r\n", "***** ERROR ***** BASIC error=  5"},
      {"empty later line", "10 PRINT\r\n\r\n20 END\r\n", "***** ERROR ***** BASIC error=  5"},
      {"empty lines before the last", "10 PRINT\r\n\r\n\r\n20 END", "***** ERROR ***** BASIC error=  5"},
      {"first character a letter", "REM A PROGRAM\r\n10 END\r\n",
       "**** 'IN.BAS' is not an ASCII file ****"},
      {"a line over 255 bytes", "10 PRINT\r\n20 REM " + std::string(294, 'x') + "\r\n",
       "***** ERROR ***** BASIC error=  23"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(dir / "IN.BAS", c.program);
    // An output from before shows that a failed run neither replaces nor empties it.
    writeFile(dir / "OUT.BAS", "old output\r\n");
    RunResult r = dialog("in", "out");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.message + "\n");
    EXPECT_EQ(readFile(dir / "OUT.BAS"), "old output\r\n");
    // The exact listing would reveal a temporary file left behind.
    EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"IN.BAS", "OUT.BAS"}));
  }
}

}  // namespace
}  // namespace gronch::testing
