#include "console/ProgressDisplay.h"

#include <string>

#include "console/Palette.h"

namespace gronch {
namespace {

constexpr int white = 7;
constexpr int lightRed = 12;
constexpr int yellow = 14;
constexpr int brightWhite = 15;
constexpr int blinkingBrightWhite = 31;
constexpr int black = 0;

// 255 blanks written from 3,1 cover rows 3 to 5 and row 6 up to column 15:
// every cell that a line of up to 255 characters fills from 3,1.
constexpr int lineBlanks = maxLineLength;

// The line under scan starts at cell 160, row 3 column 1.
constexpr int lineFirstCell = 2 * screenColumns;


}  // namespace

void ProgressDisplay::showPass1Frame(std::string_view inputName) {
  screen_.moveTo(4, 1);
  screen_.setColour(white, black);
  screen_.write("Number of lines input: ");
  screen_.moveTo(6, 1);
  screen_.write("Number of lines referenced: ");
  screen_.moveTo(2, 1);
  std::string reading = "Reading in ";
  reading += inputName;
  reading += " and recording all referenced line numbers";
  screen_.write(reading);
}

void ProgressDisplay::showLinesRead(long count) {
  screen_.moveTo(4, 23);
  screen_.setColour(brightWhite, black);
  screen_.writeNumber(static_cast<Number>(count));
  screen_.setColour(white, black);
}

void ProgressDisplay::showReferenceCount(Number count) {
  screen_.moveTo(6, 28);
  screen_.setColour(brightWhite, black);
  screen_.writeNumber(count);
  screen_.newLine();
  screen_.setColour(white, black);
}

// Written at the cursor, wherever the pass left it.
void ProgressDisplay::showNotAscii(std::string_view inputName) {
  screen_.setColour(lightRed, black);
  screen_.newLine();
  std::string message = "**** '";
  message += inputName;
  message += "' is not an ASCII file ****";
  screen_.write(message);
  screen_.newLine();
  screen_.newLine();
  screen_.setColour(white, black);
}

void ProgressDisplay::showSorting() {
  screen_.moveTo(10, 1);
  screen_.setColour(blinkingBrightWhite, black);
  screen_.write("Sorting Referenced Line Numbers");
  screen_.setColour(white, black);
}

void ProgressDisplay::showLineHeader(std::string_view line, LineNumber lineNumber,
                                     int prefixLength, std::string_view inputName,
                                     std::string_view outputName,
                                     const PassTotals& totals) {
  screen_.moveTo(1, 1);
  screen_.setColour(white, black);
  screen_.write("Scanning line:");
  screen_.setColour(lightRed, black);
  screen_.writeNumber(lineNumber);
  screen_.newLine();
  screen_.newLine();
  // Wipes the previous line and its highlighting.
  screen_.writeRepeated(' ', lineBlanks);
  screen_.newLine();
  screen_.moveTo(3, 1);
  screen_.setColour(white, black);
  screen_.write(line);
  screen_.newLine();
  screen_.moveTo(8, 1);
  screen_.write("Scanning position:   ");
  screen_.newLine();
  screen_.newLine();
  screen_.moveTo(1, 26);
  screen_.write("Input file: ");
  screen_.setColour(brightWhite, black);
  screen_.write(inputName);
  screen_.moveTo(1, 53);
  screen_.setColour(white, black);
  screen_.write("Output file: ");
  screen_.setColour(brightWhite, black);
  screen_.write(outputName);
  // The totals so far, before this line is processed.
  screen_.moveTo(10, 1);
  screen_.setColour(white, black);
  screen_.write("Number of lines combined:");
  screen_.setColour(lightRed, black);
  screen_.writeNumber(totals.linesCombined);
  screen_.newLine();
  screen_.setColour(white, black);
  screen_.newLine();
  screen_.write("Number of spaces deleted:");
  screen_.setColour(lightRed, black);
  screen_.writeNumber(static_cast<Number>(totals.blanksDeleted));
  screen_.newLine();
  screen_.setColour(white, black);
  screen_.newLine();
  screen_.write("Number of REM statements deleted:");
  screen_.setColour(lightRed, black);
  screen_.writeNumber(totals.remarksDeleted);
  screen_.newLine();
  screen_.setColour(white, black);
  cellIndex_ = lineFirstCell + prefixLength;
}

// Called once for every character of pass 2: no allocation here.
void ProgressDisplay::showScanned(std::string_view line, int position) {
  const int row = cellIndex_ / screenColumns;
  screen_.moveTo(row + 1, cellIndex_ - screenColumns * row + 1);
  screen_.setColour(lightRed, black);
  // As MID$(line, p, 1): nothing is drawn for a position past the end.
  if (position >= 1 && position <= static_cast<int>(line.size()))
    screen_.write(line.substr(static_cast<std::size_t>(position - 1), 1));
  ++cellIndex_;
  screen_.moveTo(8, 19);
  screen_.writeNumber(position);
  screen_.newLine();
  screen_.setColour(white, black);
}

// Leaves the colour light red for the completion that follows.
void ProgressDisplay::showFinalTotals(int lastPosition, const PassTotals& totals) {
  screen_.setColour(lightRed, black);
  screen_.moveTo(8, 19);
  screen_.writeNumber(lastPosition);
  screen_.newLine();
  screen_.moveTo(10, 26);
  screen_.writeNumber(totals.linesCombined);
  screen_.newLine();
  screen_.moveTo(12, 26);
  screen_.writeNumber(static_cast<Number>(totals.blanksDeleted));
  screen_.newLine();
  screen_.moveTo(14, 34);
  screen_.writeNumber(totals.remarksDeleted);
  screen_.newLine();
}

void ProgressDisplay::showCompletion() {
  // In whatever colour the totals left: light red blanks.
  screen_.moveTo(3, 1);
  screen_.writeRepeated(' ', lineBlanks);
  screen_.newLine();
  screen_.moveTo(3, 1);
  screen_.setColour(yellow, black);
  screen_.write("Program Complete. Do you wish to GRONCH another program (Y/N) ");
  screen_.newLine();
  for (const Tone& t : completionTones) screen_.tone(t.hertz, t.ticks);
  screen_.setColour(white, black);
}

}  // namespace gronch
