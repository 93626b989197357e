// SPDX-License-Identifier: MIT
#include "console/ProgressDisplay.h"

#include <algorithm>
#include <cstring>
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

// A label and the number shown after it. The number's leading blank falls on
// the first column after the label's last non-blank character; where the
// label ends in blanks, the value covers them.
struct Label {
  int row;
  int column;
  std::string_view text;
  constexpr int valueColumn() const {
    return column + static_cast<int>(text.find_last_not_of(' ')) + 1;
  }
};

// The labels of the two pass screens, where they stand and so where their
// values go.
enum Field {
  linesInput, linesReferenced, scanningLine, scanningPosition, inputFile, outputFile,
  linesCombined, spacesDeleted, remarksDeleted, fieldCount
};
constexpr Label layout[fieldCount] = {
    {4, 1, "Number of lines input: "},
    {6, 1, "Number of lines referenced: "},
    {1, 1, "Scanning line:"},
    {8, 1, "Scanning position:   "},
    {1, 26, "Input file: "},
    {1, 53, "Output file: "},
    {10, 1, "Number of lines combined:"},
    {12, 1, "Number of spaces deleted:"},
    {14, 1, "Number of REM statements deleted:"},
};
static_assert(layout[linesInput].valueColumn() == 23 && layout[scanningPosition].valueColumn() == 19);

void moveToLabel(Screen& screen, Field f) { screen.moveTo(layout[f].row, layout[f].column); }
void moveToValue(Screen& screen, Field f) { screen.moveTo(layout[f].row, layout[f].valueColumn()); }
void writeLabel(Screen& screen, Field f) { screen.write(layout[f].text); }

}  // namespace

void ProgressDisplay::showPass1Frame(std::string_view inputName) {
  screen_.settle();
  moveToLabel(screen_, linesInput);
  screen_.setColour(white, black);
  writeLabel(screen_, linesInput);
  moveToLabel(screen_, linesReferenced);
  writeLabel(screen_, linesReferenced);
  screen_.moveTo(2, 1);
  std::string reading = "Reading in ";
  reading += inputName;
  reading += " and recording all referenced line numbers";
  screen_.write(reading);
}

template <typename Count>
void ProgressDisplay::reportOtherCount(CountReport<Count>& c, Count value, bool isReferences) {
  // The two counts are drawn on cells of their own, so one may wait while the
  // next is stored. The same count reported again, or a count reported
  // after a report of a different kind, first draws what waits.
  if (c.pending || pending_ != Pending::counts) takeOver(Pending::counts);
  c.pending = true;
  storeCount(c, value, isReferences);
  reported(value >= 0);
}

void ProgressDisplay::showOtherLinesRead(long count) { reportOtherCount(counts_.linesRead, count, false); }

void ProgressDisplay::showOtherReferenceCount(Number count) {
  reportOtherCount(counts_.references, count, true);
}

void ProgressDisplay::takeOver(Pending kind) {
  screen_.settle();
  pending_ = kind;
  screen_.deferDrawing(&ProgressDisplay::catchUp, this);
}

void ProgressDisplay::reported(bool coverable) {
  if (drawing_ == Drawing::atOnce || !coverable)
    screen_.settle();
  else
    screen_.noteDeferredReport();
}

void ProgressDisplay::catchUp(void* self) { static_cast<ProgressDisplay*>(self)->draw(); }

// Only one kind is pending at a time; each part draws what it holds that
// is not drawn yet.
void ProgressDisplay::draw() {
  pending_ = Pending::nothing;
  drawCounts();
  drawHeader();
  drawScans();
}

void ProgressDisplay::drawCounts() {
  CountsReport& c = counts_;
  const auto linesRead = [&] {
    if (!c.linesRead.pending) return;
    moveToValue(screen_, linesInput);
    screen_.setColour(brightWhite, black);
    screen_.writeNumber(static_cast<Number>(c.linesRead.value));
    screen_.setColour(white, black);
    c.linesRead.pending = false;
  };
  const auto references = [&] {
    if (!c.references.pending) return;
    moveToValue(screen_, linesReferenced);
    screen_.setColour(brightWhite, black);
    screen_.writeNumber(c.references.value);
    screen_.newLine();
    screen_.setColour(white, black);
    c.references.pending = false;
  };
  // The two never overlap; the one reported last is drawn last, for the cursor.
  if (c.referencesLast) {
    linesRead();
    references();
  } else {
    references();
    linesRead();
  }
}

// Written at the cursor, wherever the pass left it.
void ProgressDisplay::showNotAscii(std::string_view inputName) {
  showRefusal(inputName, "' is not an ASCII file ****");
}

void ProgressDisplay::showProtected(std::string_view inputName) {
  showRefusal(inputName, "' is a protected program ****");
}

void ProgressDisplay::showRefusal(std::string_view inputName, std::string_view rest) {
  screen_.settle();
  screen_.setColour(lightRed, black);
  screen_.newLine();
  std::string message = "**** '";
  message += inputName;
  message += rest;
  screen_.write(message);
  screen_.newLine();
  screen_.newLine();
  screen_.setColour(white, black);
}

void ProgressDisplay::showSorting() {
  screen_.settle();
  screen_.moveTo(10, 1);
  screen_.setColour(blinkingBrightWhite, black);
  screen_.write("Sorting Referenced Line Numbers");
  screen_.setColour(white, black);
}

void ProgressDisplay::setFileNames(std::string_view inputName, std::string_view outputName) {
  if (inputName == inputName_ && outputName == outputName_) return;
  // A header put off is drawn with the names it was given.
  screen_.settle();
  inputName_.assign(inputName);
  outputName_.assign(outputName);
}

void ProgressDisplay::showOtherLineHeader(std::string_view line, LineNumber lineNumber,
                                          int prefixLength, const PassTotals& totals) {
  takeOver(Pending::line);
  line_.store(line, lineNumber, prefixLength, totals);
  reported(line_.coverable());
}

void ProgressDisplay::NumberTrail::writeOther(Number x) {
  if (!(x >= 0 && x < 65536 && static_cast<Number>(static_cast<unsigned>(x)) == x)) {
    formatKept();
    format(x);
    return;
  }
  constexpr unsigned powersOfTen[] = {1, 10, 100, 1000, 10000, 100000};
  const auto whole = static_cast<unsigned>(x);
  unsigned d = 0;
  while (whole >= powersOfTen[d + 1]) ++d;
  keep(whole, d);
  sameIndex_ = d;
  sameFrom_ = d == 0 ? 0 : powersOfTen[d];
  sameTo_ = std::min(powersOfTen[d + 1], 65536u);
}

void ProgressDisplay::NumberTrail::formatKept() {
  for (int d = static_cast<int>(last_.size()) - 1; d >= 0; --d)
    if ((lengths_ >> d) & 1u) format(static_cast<Number>(last_[static_cast<std::size_t>(d)]));
  lengths_ = 0;
  sameTo_ = 0;
}

void ProgressDisplay::NumberTrail::format(Number x) {
  char text[numberTextCapacity];
  const int n = formatNumber(x, text);
  std::memcpy(cells_, text, static_cast<std::size_t>(n));
  length_ = std::max(length_, n);
}

std::string_view ProgressDisplay::NumberTrail::take() {
  formatKept();
  const std::string_view cells(cells_, static_cast<std::size_t>(length_));
  length_ = 0;
  return cells;
}

// A scan that runs on is stored; any other is drawn at once, one position
// after the other, each as MID$(line, p, 1) in the next cell.
void ProgressDisplay::showOtherScan(std::string_view line, int first, int last) {
  if (runsOn(line, first, last)) {
    takeOver(Pending::line);
    storeScan(first, last);
    reported(line_.coverable());
    return;
  }
  if (first > last) return;
  screen_.settle();
  LineReport& l = line_;
  for (int p = first; p <= last; ++p) {
    drawScanRun(line, p, 1, l.firstCell + l.scans);
    ++l.scans;
    l.lastPosition = p;
  }
  l.scansDrawn = l.scans;
}

void ProgressDisplay::drawHeader() {
  LineReport& l = line_;
  if (l.headerDrawn) return;
  l.headerDrawn = true;
  // What the lines not drawn left in the number fields, before this header.
  if (const std::string_view left = numberTrail_.take(); !left.empty()) {
    moveToValue(screen_, scanningLine);
    screen_.setColour(lightRed, black);
    screen_.write(left);
  }
  if (const std::string_view left = positionTrail_.take(); !left.empty()) {
    moveToValue(screen_, scanningPosition);
    screen_.setColour(lightRed, black);
    screen_.write(left);
  }
  drawHeaderLine();
  drawHeaderTotals();
}

// The line number, the line itself, the labels and the names.
void ProgressDisplay::drawHeaderLine() {
  moveToLabel(screen_, scanningLine);
  screen_.setColour(white, black);
  writeLabel(screen_, scanningLine);
  screen_.setColour(lightRed, black);
  screen_.writeNumber(line_.lineNumber);
  screen_.newLine();
  screen_.newLine();
  // Wipes the previous line and its highlighting.
  screen_.writeRepeated(' ', lineBlanks);
  screen_.newLine();
  screen_.moveTo(3, 1);
  screen_.setColour(white, black);
  screen_.write(line_.textView());
  screen_.newLine();
  moveToLabel(screen_, scanningPosition);
  writeLabel(screen_, scanningPosition);
  screen_.newLine();
  screen_.newLine();
  moveToLabel(screen_, inputFile);
  writeLabel(screen_, inputFile);
  screen_.setColour(brightWhite, black);
  screen_.write(inputName_);
  moveToLabel(screen_, outputFile);
  screen_.setColour(white, black);
  writeLabel(screen_, outputFile);
  screen_.setColour(brightWhite, black);
  screen_.write(outputName_);
}

// The totals so far, before this line is processed.
void ProgressDisplay::drawHeaderTotals() {
  const PassTotals& totals = line_.totals;
  moveToLabel(screen_, linesCombined);
  screen_.setColour(white, black);
  writeLabel(screen_, linesCombined);
  screen_.setColour(lightRed, black);
  screen_.writeNumber(totals.linesCombined);
  screen_.newLine();
  screen_.setColour(white, black);
  screen_.newLine();
  writeLabel(screen_, spacesDeleted);  // where the line ends left the cursor
  screen_.setColour(lightRed, black);
  screen_.writeNumber(static_cast<Number>(totals.blanksDeleted));
  screen_.newLine();
  screen_.setColour(white, black);
  screen_.newLine();
  writeLabel(screen_, remarksDeleted);
  screen_.setColour(lightRed, black);
  screen_.writeNumber(totals.remarksDeleted);
  screen_.newLine();
  screen_.setColour(white, black);
}

// The scans not drawn yet run on from the position after those drawn, each
// in the cell where the header wrote its character.
void ProgressDisplay::drawScans() {
  LineReport& l = line_;
  if (l.scansDrawn == l.scans) return;
  drawScanRun(l.textView(), l.prefixLength + 1 + l.scansDrawn, l.scans - l.scansDrawn,
              l.firstCell + l.scansDrawn);
  l.scansDrawn = l.scans;
}

// The highlights of count positions from first on, in the cells from cell
// on, as drawing them one by one leaves them: each position's character of
// text (none past either end) in light red in its cell, row by row so that
// cells past the bottom row land on it as a move there would put them; then
// the last position after its label, which covers those before it.
void ProgressDisplay::drawScanRun(std::string_view text, int first, int count, int cell) {
  const int from = std::max(first, 1);
  const int to = std::min(first + count - 1, static_cast<int>(text.size()));
  for (int p = from; p <= to;) {
    const int c = cell + (p - first);
    const int row = c / screenColumns;
    const int column = c - screenColumns * row;
    const int n = std::min(to - p + 1, screenColumns - column);
    screen_.moveTo(row + 1, column + 1);
    screen_.setColour(lightRed, black);
    screen_.write(text.substr(static_cast<std::size_t>(p - 1), static_cast<std::size_t>(n)));
    p += n;
  }
  screen_.setColour(lightRed, black);
  moveToValue(screen_, scanningPosition);
  screen_.writeNumber(first + count - 1);
  screen_.newLine();
  screen_.setColour(white, black);
}

// Leaves the colour light red for the completion that follows.
void ProgressDisplay::showFinalTotals(int lastPosition, const PassTotals& totals) {
  screen_.settle();
  screen_.setColour(lightRed, black);
  moveToValue(screen_, scanningPosition);
  screen_.writeNumber(lastPosition);
  screen_.newLine();
  moveToValue(screen_, linesCombined);
  screen_.writeNumber(totals.linesCombined);
  screen_.newLine();
  moveToValue(screen_, spacesDeleted);
  screen_.writeNumber(static_cast<Number>(totals.blanksDeleted));
  screen_.newLine();
  moveToValue(screen_, remarksDeleted);
  screen_.writeNumber(totals.remarksDeleted);
  screen_.newLine();
}

void ProgressDisplay::showCompletion() {
  screen_.settle();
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
