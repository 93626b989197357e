// SPDX-License-Identifier: MIT
// The screen model: wrapping, scrolling, the line end, clearing and colours,
// and when the model is presented to the terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <tuple>

#include "ScreenProbe.h"

namespace gronch::testing {
namespace {

// These tests draw on a Screen and read the result back as cells, row text and cursor position. A
// Screen made without a backend keeps only the model, which is enough for wrapping, scrolling,
// colours and clearing. The presenting tests use a scripted backend instead, whose log counts the
// frames and keeps the order of calls. Rows and columns count from 1 in the Screen calls, but from
// 0 in the model's cell array.
TEST(ScreenModel, WritingPastColumn80ContinuesOnTheNextRow) {
  Screen s;
  s.moveTo(3, 1);
  std::string text(80, 'a');
  text += 'b';
  s.write(text);
  EXPECT_EQ(s.rowText(3), std::string(80, 'a'));
  EXPECT_EQ(s.rowText(4), "b");
  EXPECT_EQ(cursorOf(s), (Cursor{4, 2}));
}

TEST(ScreenModel, WritingPastTheLastCellScrollsUpOneRow) {
  Screen s;
  s.write("top");
  s.moveTo(2, 1);
  s.write("second");
  s.moveTo(25, 1);
  s.write("bottom");
  s.moveTo(25, 80);
  // X takes the very last cell and Y needs a row below it, so the screen moves up by one: X ends
  // at 24,80 and Y starts the new bottom row.
  s.write("XY");
  EXPECT_EQ(s.rowText(1), "second");  // the top row is lost
  EXPECT_EQ(textAt(s, 24, 1, 6), "bottom");
  EXPECT_EQ(s.cell(24, 80).character, 'X');
  EXPECT_EQ(s.rowText(25), "Y");
  EXPECT_EQ(cursorOf(s), (Cursor{25, 2}));
}

// A run of one character, as the progress screens clear with, wraps and
// scrolls exactly as the same text written out would.
TEST(ScreenModel, RepeatedCharacterWrapsAndScrollsLikeText) {
  // The runs cover three paths: 255 from 3,1 wraps over rows 3 to 6 without scrolling; 100 from
  // 24,70 puts 11 on row 24, 80 on row 25 and 9 more after a scroll; 2 from 25,80 scrolls at once.
  for (const auto& [row, column, count] : {std::tuple{3, 1, 255}, {24, 70, 100}, {25, 80, 2}}) {
    Screen repeated, written;
    for (Screen* s : {&repeated, &written}) {
      // Text on row 1 makes a scroll visible in the comparison, and the colour set below is
      // compared too, since cells are compared whole.
      s->write("top");
      s->moveTo(row, column);
      s->setColour(12, 0);
    }
    repeated.writeRepeated('x', count);
    written.write(std::string(static_cast<size_t>(count), 'x'));
    SCOPED_TRACE(::testing::Message() << row << "," << column << " x" << count);
    for (int r = 1; r <= screenRows; ++r)
      for (int c = 1; c <= screenColumns; ++c)
        ASSERT_EQ(repeated.cell(r, c), written.cell(r, c)) << r << "," << c;
    EXPECT_EQ(cursorOf(repeated), cursorOf(written));
  }
}

TEST(ScreenModel, LineEndOnTheBottomRowScrollsAndStaysThere) {
  Screen s;
  s.moveTo(25, 1);
  s.write("last");
  s.newLine();
  EXPECT_EQ(s.rowText(24), "last");
  EXPECT_EQ(s.rowText(25), "");
  EXPECT_EQ(cursorOf(s), (Cursor{25, 1}));
}

TEST(ScreenModel, LineEndNeverErases) {
  Screen s;
  s.moveTo(5, 1);
  s.write("ABCDEF");
  s.moveTo(5, 1);
  // Only the first two cells are overwritten. The line end moves the cursor and must leave CDEF
  // standing.
  s.write("XY");
  s.newLine();
  EXPECT_EQ(s.rowText(5), "XYCDEF");
  EXPECT_EQ(cursorOf(s), (Cursor{6, 1}));
}

TEST(ScreenModel, CellsKeepTheColourTheyWereWrittenIn) {
  Screen s;
  s.setColour(12, 0);
  s.write("R");
  s.setColour(31, 0);
  s.write("B");
  // Changing the colour affects later writes only: the two cells keep theirs while the model's
  // current colour moves on.
  s.setColour(7, 0);
  EXPECT_EQ(s.cell(1, 1).colour, (Colour{12, 0}));
  EXPECT_EQ(s.cell(1, 2).colour, (Colour{31, 0}));
  EXPECT_EQ(s.model().colour, (Colour{7, 0}));
}

TEST(ScreenModel, ClearFillsBlanksInTheCurrentColourAndHomesTheCursor) {
  Screen s;
  s.moveTo(10, 10);
  s.write("text");
  s.setColour(15, 1);
  s.clear();
  for (int r = 1; r <= screenRows; ++r)
    for (int c = 1; c <= screenColumns; ++c)
      ASSERT_EQ(s.cell(r, c), (Cell{' ', Colour{15, 1}})) << r << "," << c;
  EXPECT_EQ(cursorOf(s), (Cursor{1, 1}));

  // Unlike clear, which keeps the current colour, prepare goes back to 7 on 0.
  s.prepare();
  EXPECT_EQ(s.model().colour, (Colour{7, 0}));
  EXPECT_EQ(s.rowText(10), "");
}

TEST(ScreenModel, NumbersAreWrittenWithTheirBlanks) {
  Screen s;
  s.write("N:");
  s.writeNumber(42);
  s.writeNumber(-3);
  s.write("|");
  // A number that is not negative has a blank where the minus would stand, and each number is
  // followed by a blank: " 42 " and then "-3 ".
  EXPECT_EQ(s.rowText(1), "N: 42 -3 |");
}

TEST(ScreenModel, RowTextKeepsRawBytesAndDropsTrailingBlanks) {
  Screen s;
  s.moveTo(2, 3);
  // The length is given so that the three closing blanks are plainly part of the 8 bytes. They are
  // dropped on reading, while the blank inside and the two cells before column 3 stay, giving 2 +
  // 5 = 7 bytes.
  s.write(std::string("a\x01\xb0 b   ", 8));
  EXPECT_EQ(s.rowText(2), std::string("  a\x01\xb0 b", 7));
}

// Without a terminal, presenting, tones, messages and the end leave the
// model as it was: every cell, the cursor and the colour.
TEST(ScreenModel, ModelWithoutBackendIsHeadlessAndQuiet) {
  Screen s;
  EXPECT_TRUE(s.headless());
  s.moveTo(5, 7);
  s.setColour(14, 1);
  s.write("kept");
  // Held by value, so the calls that follow cannot change what they are compared with.
  const ScreenModel before = s.model();
  s.present();
  s.tone(1000, 6);
  s.noteMessage("nothing");
  s.finish();
  EXPECT_EQ(s.pollKey(), "");
  const ScreenModel after = s.model();
  EXPECT_TRUE(after.cells == before.cells);
  EXPECT_EQ(cursorOf(s), (Cursor{5, 11}));
  EXPECT_EQ(after.colour, (Colour{14, 1}));
  EXPECT_THROW(s.inputLine("? "), InputEnded);
}

// Presenting: bounded in rate, and always before the program waits.

TEST(ScreenPresenting, LongRunOfDrawingIsPresentedAtABoundedRate) {
  BackendLog log;
  auto s = scriptedScreen(log);
  const auto start = std::chrono::steady_clock::now();
  const auto runFor = std::chrono::milliseconds(200);
  long writes = 0;
  while (std::chrono::steady_clock::now() - start < runFor) {
    for (int i = 0; i < 1000; ++i, ++writes) {
      // Staying on row 3, columns 1 to 80, keeps scrolling out of the measurement.
      s->moveTo(3, 1 + i % 80);
      s->write("x");
    }
  }
  // The time really taken sets the limit, so a slow machine does not fail the test. At 0.2 seconds
  // it is 0.2 * 60 + 2 = 14 frames.
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(log.presents, 2) << "a long pass must still show progress";
  EXPECT_LE(log.presents, static_cast<int>(seconds * 60) + 2) << writes << " writes";
}

TEST(ScreenPresenting, WaitsAndTonesArePrecededByAFrame) {
  BackendLog log;
  auto s = scriptedScreen(log);
  s->write("before the tone");
  s->tone(1000, 6);
  s->write("before the key");
  log.keys = {"\r"};
  s->inputLine("? ");
  s->finish();
  s->finish();  // only once
  // Order matters here: drawing is shown before the tone sounds, and the cursor is switched on
  // before the frame that precedes the wait. The text and the prompt share that one frame.
  const std::vector<std::string> expected = {"present", "tone 1000 6", "cursor shown", "present",
                                             "waitKey", "cursor hidden", "finish"};
  EXPECT_EQ(log.events, expected);
}

TEST(ScreenPresenting, PollLoopPresentsTheLatestScreenOnce) {
  BackendLog log;
  auto s = scriptedScreen(log);
  s->write("question");
  for (int i = 0; i < 100; ++i) EXPECT_EQ(s->pollKey(), "");
  // The first poll shows the pending text; the other 99 find nothing new and must not present
  // again.
  EXPECT_EQ(log.presents, 1);
  EXPECT_EQ(textAt(*s, 1, 1, 8), "question");
  EXPECT_EQ(log.lastPresented.cells[0][0].character, 'q');
}

}  // namespace
}  // namespace gronch::testing
