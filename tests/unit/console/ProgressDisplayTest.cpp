// SPDX-License-Identifier: MIT
// The screens of the progress display, compared whole: every row's text,
// the colour of every character and the cursor (screenDump), after the
// drawings a run makes, on the bare screen model.
#include <gtest/gtest.h>

#include "ScreenProbe.h"
#include "console/ProgressDisplay.h"

namespace gronch::testing {
namespace {

// Scans positions from..to of line, as the rewriter does.
void scan(ProgressDisplay& d, std::string_view line, int from, int to) {
  // Positions count from 1 and both ends are included, so a line is scanned to its end with to
  // equal to its length.
  for (int p = from; p <= to; ++p) d.showScanned(line, p);
}

// In each dump a screen row takes two lines, its text and then one letter for the colour of each
// character, with blanks left blank. Rows after the last one written are not listed, so "Reading
// in" on the third line is screen row 2.
TEST(ProgressDisplayScreens, Pass1CountsStandAfterTheirLabels) {
  Screen s;
  ProgressDisplay d(s);
  d.showPass1Frame("IN.BAS");
  d.showLinesRead(1);
  d.showReferenceCount(37);
  // Each count's blank covers the label's last blank; the reference count
  // leaves the cursor at 7,1.
  EXPECT_EQ(screenDump(s), R"(

Reading in IN.BAS and recording all referenced line numbers
....... .. ...... ... ......... ... .......... .... .......


Number of lines input: 1
...... .. ..... ...... W


Number of lines referenced: 37
...... .. ..... ........... WW
cursor 7,1 colour 7 on 0
)");
  // The larger count is written over the 1 at the same place, and showSorting adds row 10 without
  // clearing what pass 1 left. Its text is 31 characters long, hence the cursor at 10,32.
  d.showLinesRead(65529);
  d.showSorting();
  EXPECT_EQ(screenDump(s), R"(

Reading in IN.BAS and recording all referenced line numbers
....... .. ...... ... ......... ... .......... .... .......


Number of lines input: 65529
...... .. ..... ...... WWWWW


Number of lines referenced: 37
...... .. ..... ........... WW






Sorting Referenced Line Numbers
BBBBBBB BBBBBBBBBB BBBB BBBBBBB
cursor 10,32 colour 7 on 0
)");
}

TEST(ProgressDisplayScreens, NotAsciiMessageLandsBelowTheCursor) {
  struct Case {
    const char* after;
    int messageRow;
  };
  // The message row also picks the steps run before the message: 3 runs the frame alone, 5 adds
  // the lines read and 8 adds the reference count too. A new case has to fit the two comparisons
  // below.
  const Case cases[] = {{"frame", 3}, {"lines read", 5}, {"reference count", 8}};
  for (const Case& c : cases) {
    Screen s;
    ProgressDisplay d(s);
    d.showPass1Frame("IN.BAS");
    if (c.messageRow >= 5) d.showLinesRead(1);
    if (c.messageRow >= 8) d.showReferenceCount(0);
    d.showNotAscii("IN.BAS");
    const std::string message = "**** 'IN.BAS' is not an ASCII file ****";
    EXPECT_EQ(s.rowText(c.messageRow), message) << c.after;
    // The whole message, 39 characters for this name, must be light red.
    EXPECT_TRUE(foregroundIs(s, c.messageRow, 1, static_cast<int>(message.size()), 12))
        << c.after;
    EXPECT_EQ(cursorOf(s), (Cursor{c.messageRow + 2, 1})) << c.after;
    // The message has to put the normal colour back, or whatever is written next would come out
    // light red.
    EXPECT_EQ(s.model().colour, (Colour{7, 0})) << c.after;
  }
}

TEST(ProgressDisplayScreens, HeaderAndScanOfALine) {
  Screen s;
  ProgressDisplay d(s);
  const std::string line = "100 PRINT X";
  // The 4 is the length of the prefix "100 ", so scanning starts at position 5. The totals are
  // given in the order the screen lists them: 2 lines combined, 15 spaces deleted, 1 REM statement
  // deleted.
  d.showLineHeader(line, 100, 4, "IN.BAS", "OUT.BAS", PassTotals{2, 15, 1});
  EXPECT_EQ(screenDump(s), R"(Scanning line: 100       Input file: IN.BAS         Output file: OUT.BAS
........ ..... rrr       ..... ..... WWWWWW         ...... ..... WWWWWWW


100 PRINT X
... ..... .








Scanning position:
........ .........


Number of lines combined: 2
...... .. ..... ......... r


Number of spaces deleted: 15
...... .. ...... ........ rr


Number of REM statements deleted: 1
...... .. ... .......... ........ r
cursor 15,1 colour 7 on 0
)");
  // The prefix is not scanned; each scanned character turns red where the
  // header wrote it, a blank too.
  scan(d, line, 5, 11);
  // Scanning changes only the colour of the line and the number after "Scanning position:"; the
  // totals stay as the header wrote them. The cursor ends at 9,1, below the position, and no
  // longer at 15,1.
  EXPECT_EQ(screenDump(s), R"(Scanning line: 100       Input file: IN.BAS         Output file: OUT.BAS
........ ..... rrr       ..... ..... WWWWWW         ...... ..... WWWWWWW


100 PRINT X
... rrrrr r








Scanning position: 11
........ ......... rr


Number of lines combined: 2
...... .. ..... ......... r


Number of spaces deleted: 15
...... .. ...... ........ rr


Number of REM statements deleted: 1
...... .. ... .......... ........ r
cursor 9,1 colour 7 on 0
)");
}

TEST(ProgressDisplayScreens, LongNamesRunOnAsWritten) {
  Screen s;
  ProgressDisplay d(s);
  // The input name is cut off by "Output file: "; the output name wraps.
  d.showLineHeader("10 X", 10, 3, "A/VERY/LONG/PATH/PROG.BAS", "SOME/LONG/PATH/OUT.BAS",
                   PassTotals{});
  // The input name starts in column 38 and "Output file: " in column 53, which leaves 15
  // characters of the name. The output name starts in column 66, so 15 characters fit in row 1 and
  // "OUT.BAS" goes on in row 2, which is otherwise empty above the program line in row 3.
  EXPECT_EQ(screenDump(s), R"(Scanning line: 10        Input file: A/VERY/LONG/PATOutput file: SOME/LONG/PATH/
........ ..... rr        ..... ..... WWWWWWWWWWWWWWW...... ..... WWWWWWWWWWWWWWW
OUT.BAS
WWWWWWW
10 X
.. .








Scanning position:
........ .........


Number of lines combined: 0
...... .. ..... ......... r


Number of spaces deleted: 0
...... .. ...... ........ r


Number of REM statements deleted: 0
...... .. ... .......... ........ r
cursor 15,1 colour 7 on 0
)");
}

// Headers are put off and drawn over one another; names that change
// between them still leave what the longer ones wrote, whether given with
// every header or set before.
TEST(ProgressDisplayScreens, ShorterNamesLeaveTheTailsOfLongerOnes) {
  for (const bool setBefore : {false, true}) {
    Screen s;
    ProgressDisplay d(s);
    d.showLineHeader("10 X", 10, 3, "LONGNAME.BAS", "OUTPUT.BAS", PassTotals{});
    d.showScanned("10 X", 4, 4);
    if (setBefore) {
      // The header overload without names uses the ones set here, and must draw the same row as
      // the overload that takes them.
      d.setFileNames("A.BAS", "O.BAS");
      d.showLineHeader("20 Y", 20, 3, PassTotals{});
    } else {
      d.showLineHeader("20 Y", 20, 3, "A.BAS", "O.BAS", PassTotals{});
    }
    // A.BAS covers the first 5 of the 12 characters of LONGNAME.BAS and leaves AME.BAS; O.BAS
    // leaves T.BAS of OUTPUT.BAS. The header does not blank the name fields first.
    EXPECT_EQ(s.rowText(1),
              "Scanning line: 20        Input file: A.BASAME.BAS   Output file: O.BAST.BAS")
        << setBefore;
  }
}

TEST(ProgressDisplayScreens, ALineOf255CharactersIsHighlightedUpTo6_15) {
  Screen s;
  ProgressDisplay d(s);
  // The filler letter follows from the length so far: at 4 characters it is E, then F and so on.
  // Neighbours differ, so a character shown one place off changes the dump.
  std::string line = "100 ";
  while (line.size() < 255) line += static_cast<char>('A' + line.size() % 26);
  d.showLineHeader(line, 100, 4, "IN.BAS", "OUT.BAS", PassTotals{});
  // Position 81 is the first one past the 80 columns of row 3, so the red must go on at row 4,
  // column 1.
  scan(d, line, 5, 81);
  EXPECT_EQ(screenDump(s), R"(Scanning line: 100       Input file: IN.BAS         Output file: OUT.BAS
........ ..... rrr       ..... ..... WWWWWW         ...... ..... WWWWWWW


100 EFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZAB
... rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr
CDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZABCD
r...............................................................................
EFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF
................................................................................
GHIJKLMNOPQRSTU
...............


Scanning position: 81
........ ......... rr


Number of lines combined: 0
...... .. ..... ......... r


Number of spaces deleted: 0
...... .. ...... ........ r


Number of REM statements deleted: 0
...... .. ... .......... ........ r
cursor 9,1 colour 7 on 0
)");
  // Position 255 is 3 full rows of 80 and 15 more, which puts the last red character at row 6,
  // column 15.
  scan(d, line, 82, 255);
  EXPECT_EQ(screenDump(s), R"(Scanning line: 100       Input file: IN.BAS         Output file: OUT.BAS
........ ..... rrr       ..... ..... WWWWWW         ...... ..... WWWWWWW


100 EFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZAB
... rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr
CDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZABCD
rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr
EFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF
rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr
GHIJKLMNOPQRSTU
rrrrrrrrrrrrrrr


Scanning position: 255
........ ......... rrr


Number of lines combined: 0
...... .. ..... ......... r


Number of spaces deleted: 0
...... .. ...... ........ r


Number of REM statements deleted: 0
...... .. ... .......... ........ r
cursor 9,1 colour 7 on 0
)");
  // The next header wipes the long line and its red; the last digit of the
  // three-digit position stays beyond the label.
  d.showLineHeader("110 Y", 110, 4, "IN.BAS", "OUT.BAS", PassTotals{});
  // The 255 stood in columns 20 to 22 and the new header blanks only 20 and 21, so the final 5 is
  // left in column 22. Positions of one or two digits leave nothing behind.
  EXPECT_EQ(screenDump(s), R"(Scanning line: 110       Input file: IN.BAS         Output file: OUT.BAS
........ ..... rrr       ..... ..... WWWWWW         ...... ..... WWWWWWW


110 Y
... .








Scanning position:   5
........ .........   r


Number of lines combined: 0
...... .. ..... ......... r


Number of spaces deleted: 0
...... .. ...... ........ r


Number of REM statements deleted: 0
...... .. ... .......... ........ r
cursor 15,1 colour 7 on 0
)");
}

TEST(ProgressDisplayScreens, HighlightStartsAfterThePrefix) {
  struct Case {
    const char* line;
    int prefixLength;
    int firstColumn;
  };
  // The first scanned column is one more than the prefix length. With no blank after the number
  // the prefix is 0, and the highlight starts on the line number itself.
  const Case cases[] = {{"10PRINT", 0, 1}, {"100 END", 4, 5}, {"20   XY", 5, 6}};
  for (const Case& c : cases) {
    Screen s;
    ProgressDisplay d(s);
    d.showLineHeader(c.line, 10, c.prefixLength, "I", "O", PassTotals{});
    d.showScanned(c.line, c.prefixLength + 1);
    // Builds the expected colour row: all normal, one red, and blanks where the text has blanks,
    // as the dump shows them. For "100 END" that is "... r..".
    std::string colours(std::string(c.line).size(), '.');
    colours[static_cast<size_t>(c.firstColumn - 1)] = 'r';
    for (size_t i = 0; i < colours.size(); ++i)
      if (c.line[i] == ' ') colours[i] = ' ';
    const std::string dump = screenDump(s);
    // The two newlines in front tie the text to the start of a row below an empty one, and the
    // newline at the end makes the colour row match in full, so a second red character would fail.
    EXPECT_NE(dump.find("\n\n" + std::string(c.line) + "\n" + colours + "\n"), std::string::npos)
        << dump;
  }
}

TEST(ProgressDisplayScreens, FinalTotalsAndCompletion) {
  Screen s;
  ProgressDisplay d(s);
  const std::string line = "10 PRINT A";
  d.showLineHeader(line, 10, 3, "IN.BAS", "OUT.BAS", PassTotals{});
  scan(d, line, 4, 10);
  // The line has 10 characters and was scanned to 10; the 11 given here, one past the end,
  // replaces that position. The totals go over the zeros of the header, whose labels stay.
  d.showFinalTotals(11, PassTotals{3, 120, 4});
  // The colour stays light red for the completion.
  EXPECT_EQ(screenDump(s), R"(Scanning line: 10        Input file: IN.BAS         Output file: OUT.BAS
........ ..... rr        ..... ..... WWWWWW         ...... ..... WWWWWWW


10 PRINT A
.. rrrrr r








Scanning position: 11
........ ......... rr


Number of lines combined: 3
...... .. ..... ......... r


Number of spaces deleted: 120
...... .. ...... ........ rrr


Number of REM statements deleted: 4
...... .. ... .......... ........ r
cursor 15,1 colour 12 on 0
)");
  d.showCompletion();
  // The question takes the place of the program line in row 3, in yellow, and the rest of the
  // screen stays. Afterwards the colour is back to normal and the cursor waits at 4,1.
  EXPECT_EQ(screenDump(s), R"(Scanning line: 10        Input file: IN.BAS         Output file: OUT.BAS
........ ..... rr        ..... ..... WWWWWW         ...... ..... WWWWWWW


Program Complete. Do you wish to GRONCH another program (Y/N)
yyyyyyy yyyyyyyyy yy yyy yyyy yy yyyyyy yyyyyyy yyyyyyy yyyyy








Scanning position: 11
........ ......... rr


Number of lines combined: 3
...... .. ..... ......... r


Number of spaces deleted: 120
...... .. ...... ........ rrr


Number of REM statements deleted: 4
...... .. ... .......... ........ r
cursor 4,1 colour 7 on 0
)");
}

TEST(ProgressDisplayScreens, InputWithNoLines) {
  Screen s;
  ProgressDisplay d(s);
  d.showPass1Frame("EMPTY.BAS");
  d.showSorting();
  // No header is drawn when there are no lines, so the pass 1 screen must be cleared here.
  // Otherwise the first total in row 10 would land inside the sorting message.
  s.clear();
  d.showFinalTotals(0, PassTotals{});
  d.showCompletion();
  // The zeros stand where the totals would, with no labels beside them.
  EXPECT_EQ(screenDump(s), R"(



Program Complete. Do you wish to GRONCH another program (Y/N)
yyyyyyy yyyyyyyyy yy yyy yyyy yy yyyyyy yyyyyyy yyyyyyy yyyyy








                   0
                   r


                          0
                          r


                          0
                          r


                                  0
                                  r
cursor 4,1 colour 7 on 0
)");
}

TEST(ProgressDisplayTones, CompletionSoundsTwoTonesAfterShowingTheQuestion) {
  // Declared before the screen so that it is destroyed after it.
  BackendLog log;
  auto s = scriptedScreen(log);
  ProgressDisplay d(*s);
  d.showFinalTotals(0, PassTotals{});
  d.showCompletion();
  // Each tone comes after a present, so the picture is already out when the sound starts. The
  // order of the events is what is compared here, not only their number.
  const std::vector<std::string> expected = {"present", "tone 1000 6", "present",
                                             "tone 660 5"};
  EXPECT_EQ(log.events, expected);
  // The cells count from 0, so [2][0] is row 3, column 1, the P of "Program Complete", and 14 is
  // its yellow. This is the screen of the last present, so the question still stands at the second
  // tone.
  EXPECT_EQ(log.lastPresented.cells[2][0].character, 'P');
  EXPECT_EQ(log.lastPresented.cells[2][0].colour.foreground, 14);
}

}  // namespace
}  // namespace gronch::testing
