// SPDX-License-Identifier: MIT
// The error trap: its messages and what it draws. The failures that end a
// headless run are in tests/binary/dialog/FailingRunTest.cpp.
#include <gtest/gtest.h>

#include <utility>

#include "app/ErrorTrap.h"
#include "console/Screen.h"

namespace gronch::testing {
namespace {

TEST(ErrorTrapMessages, OneMessagePerCodeAndTheGenericRowForTheRest) {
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
  EXPECT_EQ(screen.model().colour, (Colour{7, 0}));
}

TEST(ErrorTrapDrawing, NotFoundClearsTheScreenAndAsksAgain) {
  Screen screen;
  screen.write("Enter the name of the program to be GRONCHED [.BAS]: x");
  ErrorTrap trap;
  EXPECT_EQ(trap.handle(53, "X.BAS", screen), ErrorTrap::Continuation::AskInputAgain);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(screen.rowText(row), "") << row;
  EXPECT_EQ(screen.model().cursorRow, 1);
  EXPECT_EQ(screen.model().cursorColumn, 1);
}

}  // namespace
}  // namespace gronch::testing
