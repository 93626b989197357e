// Golden screens of the progress display: text, colour and cursor of the
// cells after each drawing, on the bare screen model.
#include <gtest/gtest.h>

#include "ScreenProbe.h"
#include "console/ProgressDisplay.h"

namespace gronch::testing {
namespace {

// Foreground numbers that the checks below compare with the cells. The bare 31 passed to
// foregroundIs in the sorting test is a last column, not this colour.
constexpr int white = 7, lightRed = 12, yellow = 14, brightWhite = 15, blinking = 31;

// GoogleTest builds a new fixture for each test, so each one starts with its own screen and
// nothing drawn by another test is left on it.
class ProgressDisplayTest : public ::testing::Test {
 protected:
  // Must stay declared before display: members are initialised in declaration order, and display
  // is built on this screen.
  Screen screen;
  ProgressDisplay display{screen};

  // Looks at the colour the next text would be drawn in, not at that of a cell. A call that prints
  // in another colour has to set this back, or whatever is printed next comes out in the wrong
  // colour.
  void expectColourRests() { EXPECT_EQ(screen.model().colour, (Colour{white, 0})); }
  // Scans positions from..to of line, as the rewriter does.
  void scan(std::string_view line, int from, int to) {
    for (int p = from; p <= to; ++p) display.showScanned(line, p);
  }
};

TEST_F(ProgressDisplayTest, Pass1FrameAndCounts) {
  display.showPass1Frame("IN.BAS");
  const std::string reading = "Reading in IN.BAS and recording all referenced line numbers";
  EXPECT_EQ(screen.rowText(2), reading);
  EXPECT_EQ(cursorOf(screen), (Cursor{2, static_cast<int>(reading.size()) + 1}));
  EXPECT_EQ(screen.rowText(4), "Number of lines input:");
  EXPECT_EQ(screen.rowText(6), "Number of lines referenced:");
  EXPECT_TRUE(foregroundIs(screen, 4, 1, 23, white));

  // The number is printed with a blank on both sides, and the blanks take its colour. The label
  // fills columns 1 to 22, so " 1 " covers 23 to 25 and leaves the cursor at 26.
  display.showLinesRead(1);
  EXPECT_EQ(textAt(screen, 4, 23, 2), " 1");
  EXPECT_TRUE(foregroundIs(screen, 4, 23, 25, brightWhite));
  EXPECT_EQ(foregroundAt(screen, 4, 22), white);
  EXPECT_EQ(cursorOf(screen), (Cursor{4, 26}));
  expectColourRests();

  // Unlike the count of lines read, this one ends its row: " 37 " covers columns 28 to 31 and the
  // cursor goes to the start of row 7. The rows expected for the not-ASCII message depend on this
  // difference.
  display.showReferenceCount(37);
  EXPECT_EQ(screen.rowText(6), "Number of lines referenced: 37");
  EXPECT_EQ(textAt(screen, 6, 28, 3), " 37");
  EXPECT_TRUE(foregroundIs(screen, 6, 28, 31, brightWhite));
  EXPECT_EQ(cursorOf(screen), (Cursor{7, 1}));
  expectColourRests();

  // A later count is drawn over the earlier one in the same place, so going back to row 4 from row
  // 7 must work.
  display.showLinesRead(65529);
  EXPECT_EQ(screen.rowText(4), "Number of lines input: 65529");
}

TEST_F(ProgressDisplayTest, NotAsciiMessageLandsBelowTheCursor) {
  struct Case {
    const char* after;
    int messageRow;
  };
  // The message goes one row below wherever the cursor was left: row 2 after the frame gives 3,
  // row 4 after the lines read gives 5, row 7 after the reference count gives 8.
  const Case cases[] = {{"frame", 3}, {"lines read", 5}, {"reference count", 8}};
  for (const Case& c : cases) {
    Screen s;
    ProgressDisplay d(s);
    d.showPass1Frame("IN.BAS");
    // The expected row also selects the steps to run, and they add up: 3 runs the frame alone, 5
    // adds the lines read, 8 adds both counts. A new case must keep to these thresholds.
    if (c.messageRow >= 5) d.showLinesRead(1);
    if (c.messageRow >= 8) d.showReferenceCount(0);
    d.showNotAscii("IN.BAS");
    const std::string message = "**** 'IN.BAS' is not an ASCII file ****";
    EXPECT_EQ(s.rowText(c.messageRow), message) << c.after;
    EXPECT_TRUE(foregroundIs(s, c.messageRow, 1, static_cast<int>(message.size()), lightRed))
        << c.after;
    EXPECT_EQ(cursorOf(s), (Cursor{c.messageRow + 2, 1})) << c.after;
    EXPECT_EQ(s.model().colour, (Colour{white, 0})) << c.after;
  }
}

TEST_F(ProgressDisplayTest, SortingNoticeBlinks) {
  display.showPass1Frame("IN.BAS");
  display.showSorting();
  EXPECT_EQ(screen.rowText(10), "Sorting Referenced Line Numbers");
  EXPECT_TRUE(foregroundIs(screen, 10, 1, 31, blinking));
  // The text is 31 characters long and no line end follows it, so the cursor rests in the next
  // column.
  EXPECT_EQ(cursorOf(screen), (Cursor{10, 32}));
  expectColourRests();
}

TEST_F(ProgressDisplayTest, LineHeaderDrawsEveryField) {
  PassTotals counters;
  counters.linesCombined = 2;
  counters.blanksDeleted = 15;
  counters.remarksDeleted = 1;
  // The 4 is the length of the prefix "100 ", the part of the line that scanning leaves white.
  display.showLineHeader("100 PRINT X", 100, 4, "IN.BAS", "OUT.BAS", counters);

  EXPECT_EQ(screen.rowText(1),
            "Scanning line: 100       Input file: IN.BAS         Output file: OUT.BAS");
  EXPECT_TRUE(foregroundIs(screen, 1, 1, 14, white));
  EXPECT_TRUE(foregroundIs(screen, 1, 15, 19, lightRed));
  EXPECT_TRUE(foregroundIs(screen, 1, 26, 37, white));
  EXPECT_TRUE(foregroundIs(screen, 1, 38, 43, brightWhite));
  EXPECT_TRUE(foregroundIs(screen, 1, 53, 65, white));
  EXPECT_TRUE(foregroundIs(screen, 1, 66, 72, brightWhite));
  EXPECT_EQ(screen.rowText(3), "100 PRINT X");
  EXPECT_TRUE(foregroundIs(screen, 3, 1, 11, white));
  EXPECT_EQ(screen.rowText(8), "Scanning position:");
  EXPECT_EQ(screen.rowText(10), "Number of lines combined: 2");
  EXPECT_EQ(screen.rowText(12), "Number of spaces deleted: 15");
  EXPECT_EQ(screen.rowText(14), "Number of REM statements deleted: 1");
  EXPECT_TRUE(foregroundIs(screen, 10, 1, 25, white));
  EXPECT_TRUE(foregroundIs(screen, 10, 26, 28, lightRed));
  EXPECT_TRUE(foregroundIs(screen, 12, 26, 29, lightRed));
  EXPECT_TRUE(foregroundIs(screen, 14, 34, 36, lightRed));
  EXPECT_EQ(cursorOf(screen), (Cursor{15, 1}));
  expectColourRests();
}

TEST_F(ProgressDisplayTest, LongNamesRunOnAsWritten) {
  display.showLineHeader("10 X", 10, 3, "A/VERY/LONG/PATH/PROG.BAS", "SOME/LONG/PATH/OUT.BAS",
                         PassTotals{});
  // The input name is cut off by "Output file: "; the output name wraps.
  EXPECT_EQ(textAt(screen, 1, 38, 15), "A/VERY/LONG/PAT");
  EXPECT_EQ(textAt(screen, 1, 53, 13), "Output file: ");
  EXPECT_EQ(textAt(screen, 1, 66, 15), "SOME/LONG/PATH/");
  EXPECT_EQ(screen.rowText(2), "OUT.BAS");
  EXPECT_EQ(foregroundAt(screen, 2, 1), brightWhite);
}

TEST_F(ProgressDisplayTest, LineOf255CharactersIsHighlightedUpTo6_15) {
  // The letter follows from the index modulo 26. As 80 modulo 26 is 2, cells above one another on
  // full rows of letters differ, so text put on the wrong row would show.
  std::string line = "100 ";
  while (line.size() < 255) line += static_cast<char>('A' + line.size() % 26);
  display.showLineHeader(line, 100, 4, "IN.BAS", "OUT.BAS", PassTotals{});
  // Position p lies on row 3 + (p - 1) / 80, in column (p - 1) % 80 + 1. Position 255 gives 254 /
  // 80 = 3 and 254 % 80 = 14, hence row 6, column 15.
  EXPECT_EQ(screen.rowText(3), line.substr(0, 80));
  EXPECT_EQ(screen.rowText(5), line.substr(160, 80));
  EXPECT_EQ(screen.rowText(6), line.substr(240));
  EXPECT_EQ(foregroundAt(screen, 6, 16), white);

  display.showScanned(line, 5);
  EXPECT_EQ(foregroundAt(screen, 3, 5), lightRed);
  EXPECT_EQ(screen.cell(3, 5).character, static_cast<std::uint8_t>(line[4]));
  EXPECT_TRUE(foregroundIs(screen, 3, 1, 4, white));  // the prefix stays white
  EXPECT_TRUE(foregroundIs(screen, 3, 6, 80, white));
  EXPECT_EQ(textAt(screen, 8, 19, 3), " 5 ");
  EXPECT_EQ(cursorOf(screen), (Cursor{9, 1}));
  expectColourRests();

  // Each call colours just its own position, so the scan must pass through every one. Positions 80
  // and 81 are checked on either side of the row's end.
  scan(line, 6, 80);
  EXPECT_EQ(foregroundAt(screen, 3, 80), lightRed);
  EXPECT_EQ(foregroundAt(screen, 4, 1), white);
  display.showScanned(line, 81);
  EXPECT_EQ(foregroundAt(screen, 4, 1), lightRed);
  EXPECT_EQ(textAt(screen, 8, 19, 4), " 81 ");

  scan(line, 82, 255);
  EXPECT_EQ(foregroundAt(screen, 6, 15), lightRed);
  EXPECT_EQ(screen.cell(6, 15).character, static_cast<std::uint8_t>(line[254]));
  EXPECT_EQ(screen.rowText(6), line.substr(240));  // the characters are the input's
  EXPECT_EQ(screen.rowText(8), "Scanning position: 255");

  // The next header wipes the long line and all its red.
  display.showLineHeader("110 Y", 110, 4, "IN.BAS", "OUT.BAS", PassTotals{});
  EXPECT_EQ(screen.rowText(3), "110 Y");
  for (int r = 4; r <= 5; ++r) EXPECT_EQ(screen.rowText(r), "") << r;
  EXPECT_EQ(screen.rowText(6), "");
  EXPECT_TRUE(foregroundIs(screen, 3, 1, 5, white));
  EXPECT_EQ(screen.rowText(1).substr(0, 19), "Scanning line: 110 ");
}

TEST_F(ProgressDisplayTest, HighlightStartsAfterThePrefix) {
  struct Case {
    const char* line;
    int prefixLength;
    int firstColumn;
  };
  // The first scanned column is the prefix length plus one. With no blank after the number, as in
  // "10PRINT", the prefix is 0 and the digits are scanned too.
  const Case cases[] = {{"10PRINT", 0, 1}, {"100 END", 4, 5}, {"20   XY", 5, 6}};
  for (const Case& c : cases) {
    Screen s;
    ProgressDisplay d(s);
    // The number 10 is passed for all the cases, whatever their line says, because only row 3 is
    // examined here.
    d.showLineHeader(c.line, 10, c.prefixLength, "I", "O", PassTotals{});
    d.showScanned(c.line, c.prefixLength + 1);
    EXPECT_EQ(foregroundAt(s, 3, c.firstColumn), lightRed) << c.line;
    EXPECT_EQ(s.cell(3, c.firstColumn).character,
              static_cast<std::uint8_t>(c.line[c.prefixLength]))
        << c.line;
    // With a prefix of 0 the highlight starts in column 1, and there is no cell to its left to
    // check.
    if (c.firstColumn > 1) {
      EXPECT_EQ(foregroundAt(s, 3, c.firstColumn - 1), white) << c.line;
    }
    EXPECT_EQ(foregroundAt(s, 3, c.firstColumn + 1), white) << c.line;
  }
}

TEST_F(ProgressDisplayTest, PositionIsShownAfterItsLabel) {
  const std::string line = "10 PRINT A";
  display.showLineHeader(line, 10, 3, "I", "O", PassTotals{});
  scan(line, 4, 10);
  EXPECT_EQ(screen.rowText(8), "Scanning position: 10");
  // Column 19 is the blank before the number, so this reads that blank and the first digit of 10.
  EXPECT_EQ(textAt(screen, 8, 19, 2), " 1");
  EXPECT_TRUE(foregroundIs(screen, 8, 19, 22, lightRed));
  EXPECT_TRUE(foregroundIs(screen, 8, 1, 18, white));
  EXPECT_TRUE(foregroundIs(screen, 3, 4, 10, lightRed));
  EXPECT_EQ(screen.rowText(3), line);
}

TEST_F(ProgressDisplayTest, FinalTotalsAndCompletion) {
  const std::string line = "10 PRINT A";
  PassTotals before;
  display.showLineHeader(line, 10, 3, "IN.BAS", "OUT.BAS", before);
  scan(line, 4, 10);
  PassTotals after;
  after.linesCombined = 3;
  after.blanksDeleted = 120;
  after.remarksDeleted = 4;
  // The line has 10 characters, so 11 is the position just past its end.
  display.showFinalTotals(11, after);
  EXPECT_EQ(screen.rowText(8), "Scanning position: 11");
  EXPECT_EQ(screen.rowText(10), "Number of lines combined: 3");
  EXPECT_EQ(screen.rowText(12), "Number of spaces deleted: 120");
  EXPECT_EQ(screen.rowText(14), "Number of REM statements deleted: 4");
  EXPECT_TRUE(foregroundIs(screen, 8, 19, 22, lightRed));
  EXPECT_TRUE(foregroundIs(screen, 10, 26, 28, lightRed));
  EXPECT_TRUE(foregroundIs(screen, 12, 26, 30, lightRed));
  EXPECT_TRUE(foregroundIs(screen, 14, 34, 36, lightRed));
  EXPECT_EQ(cursorOf(screen), (Cursor{15, 1}));
  // The one call here that leaves light red set. The blanks that showCompletion writes next take
  // this colour, as the check of row 6 shows.
  EXPECT_EQ(screen.model().colour, (Colour{lightRed, 0}));

  display.showCompletion();
  const std::string question = "Program Complete. Do you wish to GRONCH another program (Y/N)";
  EXPECT_EQ(screen.rowText(3), question);
  // The question has 61 characters; column 62 is a blank after it, yellow as well.
  EXPECT_TRUE(foregroundIs(screen, 3, 1, 62, yellow));
  for (int r = 4; r <= 5; ++r) EXPECT_EQ(screen.rowText(r), "") << r;
  EXPECT_EQ(screen.rowText(6), "");
  // The scanned line reached only column 10 of row 3, so red here can come only from the wiping.
  // Three rows of 80 and 15 more cells make 255, the length of the longest line tested.
  EXPECT_TRUE(foregroundIs(screen, 6, 1, 15, lightRed));  // the blanks were red
  EXPECT_EQ(cursorOf(screen), (Cursor{4, 1}));
  expectColourRests();
  // The rest of the pass-2 screen stays.
  EXPECT_EQ(screen.rowText(1).substr(0, 18), "Scanning line: 10 ");
  EXPECT_EQ(screen.rowText(10), "Number of lines combined: 3");
}

TEST_F(ProgressDisplayTest, InputWithNoLines) {
  display.showPass1Frame("EMPTY.BAS");
  display.showSorting();
  EXPECT_EQ(screen.rowText(4), "Number of lines input:");
  EXPECT_EQ(screen.rowText(6), "Number of lines referenced:");
  screen.clear();
  display.showFinalTotals(0, PassTotals{});
  // Columns where the number fields begin, just after the labels. showFinalTotals writes the
  // numbers without their labels, and no line header was drawn after the clear, so the row holds
  // blanks up to and including the one before the 0.
  const struct {
    int row, column;
  } zeros[] = {{8, 19}, {10, 26}, {12, 26}, {14, 34}};
  for (auto z : zeros) {
    EXPECT_EQ(screen.rowText(z.row), std::string(static_cast<std::size_t>(z.column), ' ') + "0")
        << z.row;
    EXPECT_EQ(foregroundAt(screen, z.row, z.column + 1), lightRed) << z.row;
  }
  display.showCompletion();
  EXPECT_EQ(screen.rowText(3), "Program Complete. Do you wish to GRONCH another program (Y/N)");
  EXPECT_EQ(screen.rowText(1), "");
}

TEST(ProgressDisplayTones, CompletionSoundsTwoTonesAfterShowingTheQuestion) {
  BackendLog log;
  auto s = scriptedScreen(log);
  ProgressDisplay d(*s);
  d.showFinalTotals(0, PassTotals{});
  d.showCompletion();
  // The order is the point: a present precedes each tone, so what was drawn is handed over before
  // the sound starts.
  const std::vector<std::string> expected = {"present", "tone 1000 6", "present",
                                             "tone 660 5"};
  EXPECT_EQ(log.events, expected);
  // These indices count from 0, so [2][0] is row 3, column 1 of the other tests: the first letter
  // of the question.
  EXPECT_EQ(log.lastPresented.cells[2][0].character, 'P');
  EXPECT_EQ(log.lastPresented.cells[2][0].colour.foreground, yellow);
}

}  // namespace
}  // namespace gronch::testing
