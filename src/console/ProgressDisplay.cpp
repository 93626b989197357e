#include "console/ProgressDisplay.h"

#include <algorithm>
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

// The slow half of showLinesRead: draws what the count would not cover
// before it records it.
void ProgressDisplay::recordLinesRead(long count) {
  CountsReported& c = counts_;
  // The recording keeps only the last count, which must cover the ones before.
  if (linePending() || (c.linesReadPending && !(count >= c.linesRead && c.linesRead >= 0)))
    screen_.settle();
  c.linesRead = count;
  c.linesReadPending = true;
  c.referencesLast = false;
  defer();
  linesReadGrowing_ = count >= 0;
  screen_.noteDeferredReport();
}

void ProgressDisplay::recordReferenceCount(Number count) {
  CountsReported& c = counts_;
  if (linePending() || (c.referencesPending && !(count >= c.references && c.references >= 0)))
    screen_.settle();
  c.references = count;
  c.referencesPending = true;
  c.referencesLast = true;
  defer();
  referencesGrowing_ = count >= 0;
  screen_.noteDeferredReport();
}

void ProgressDisplay::drawCounts() {
  CountsReported& c = counts_;
  const auto linesRead = [&] {
    moveToValue(screen_, linesInput);
    screen_.setColour(brightWhite, black);
    screen_.writeNumber(static_cast<Number>(c.linesRead));
    screen_.setColour(white, black);
  };
  const auto references = [&] {
    moveToValue(screen_, linesReferenced);
    screen_.setColour(brightWhite, black);
    screen_.writeNumber(c.references);
    screen_.newLine();
    screen_.setColour(white, black);
  };
  // The two never overlap; the one reported last is drawn last, for the cursor.
  if (c.referencesLast) {
    if (c.linesReadPending) linesRead();
    if (c.referencesPending) references();
  } else {
    if (c.referencesPending) references();
    if (c.linesReadPending) linesRead();
  }
  c.linesReadPending = false;
  c.referencesPending = false;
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

namespace {

bool nonNegative(const PassTotals& t) {
  return t.linesCombined >= 0 && t.blanksDeleted >= 0 && t.remarksDeleted >= 0;
}

}  // namespace

// The slow half of showLineHeader.
void ProgressDisplay::showOtherLineHeader(std::string_view line, LineNumber lineNumber,
                                          int prefixLength, const PassTotals& totals) {
  // What the next header covers of the last one needs no drawing: totals
  // that only grow, a line within the blanked cells (the names are the
  // same, see setFileNames). Anything else is drawn before it is recorded
  // over.
  const bool covered = nonNegative(current_.totals) && noSmaller(totals, current_.totals);
  if (countsPending() || (linePending() && !covered)) screen_.settle();
  retireLine();
  recordHeader(line, lineNumber, prefixLength, totals);
  defer();
  const bool longLine = line.size() > static_cast<std::size_t>(lineBlanks);
  scansRecordable_ = !longLine;
  headerCoverable_ = !longLine && nonNegative(totals);
  screen_.noteDeferredReport();
  // A longer line runs past the cells the next header blanks: drawn at once,
  // as is every character scanned in it.
  if (longLine) screen_.settle();
}

void ProgressDisplay::Overlay::putOther(Number x) {
  if (!(x >= 0 && x < 65536 && static_cast<Number>(static_cast<unsigned>(x)) == x)) {
    bringUpToDate();
    format(x);
    return;
  }
  const auto whole = static_cast<unsigned>(x);
  constexpr unsigned powersOfTen[] = {1, 10, 100, 1000, 10000, 100000};
  std::size_t i = 0;
  while (whole >= powersOfTen[i + 1]) ++i;
  lastOfDigits[i] = whole;
  putAt[i] = ++puts;
  lastIndex = i;
  sameLengthFrom = i == 0 ? 0 : powersOfTen[i];
  sameLengthTo = std::min(powersOfTen[i + 1], 65536u);
}

void ProgressDisplay::Overlay::bringUpToDate() {
  for (;;) {
    std::size_t oldest = putAt.size();
    for (std::size_t i = 0; i < putAt.size(); ++i)
      if (putAt[i] != 0 && (oldest == putAt.size() || putAt[i] < putAt[oldest])) oldest = i;
    if (oldest == putAt.size()) break;
    format(static_cast<Number>(lastOfDigits[oldest]));
    putAt[oldest] = 0;
  }
  puts = 0;
  sameLengthFrom = 1;
  sameLengthTo = 0;
}

void ProgressDisplay::Overlay::format(Number x) {
  char text[numberTextCapacity];
  const int n = formatNumber(x, text);
  std::copy(text, text + n, cells);
  length = std::max(length, n);
}

std::string_view ProgressDisplay::Overlay::take() {
  bringUpToDate();
  const std::string_view text(cells, static_cast<std::size_t>(length));
  length = 0;
  return text;
}

void ProgressDisplay::drawHeader() {
  LineReported& l = current_;
  l.headerPending = false;
  // What earlier lines left, drawn as they drew it, before this header.
  if (const std::string_view left = numberLeftover_.take(); !left.empty()) {
    moveToValue(screen_, scanningLine);
    screen_.setColour(lightRed, black);
    screen_.write(left);
  }
  if (const std::string_view left = positionLeftover_.take(); !left.empty()) {
    moveToValue(screen_, scanningPosition);
    screen_.setColour(lightRed, black);
    screen_.write(left);
  }

  moveToLabel(screen_, scanningLine);
  screen_.setColour(white, black);
  writeLabel(screen_, scanningLine);
  screen_.setColour(lightRed, black);
  screen_.writeNumber(l.lineNumber);
  screen_.newLine();
  screen_.newLine();
  // Wipes the previous line and its highlighting.
  screen_.writeRepeated(' ', lineBlanks);
  screen_.newLine();
  screen_.moveTo(3, 1);
  screen_.setColour(white, black);
  screen_.write(l.textView());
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
  // The totals so far, before this line is processed.
  const PassTotals& totals = l.totals;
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

// The slow half of showScanned: a scan that does not run on in the line of
// the header put off is drawn at once, character by character.
void ProgressDisplay::recordScanned(std::string_view line, int first, int last) {
  if (first > last) return;
  LineReported& l = current_;
  // The counts are drawn first, as they were reported first.
  if (countsPending()) screen_.settle();
  // The recording holds a plain run: one character after the other of the
  // line of the header, each in the cell where the header wrote it.
  if (!l.any || line.data() != l.source || first != l.nextPosition || l.length > lineBlanks) {
    screen_.settle();
    for (int p = first; p <= last; ++p) {
      drawOneScan(line, p);
      ++l.scans;
      l.lastPosition = p;
    }
    l.scansDrawn = l.scans;
    l.nextPosition = l.prefixLength + 1 + l.scans;
    return;
  }
  l.scans += last - first + 1;
  l.nextPosition = last + 1;
  l.lastPosition = last;
  defer();
  scansRecordable_ = true;
  screen_.noteDeferredReport();
}

// One highlight, as drawn for each character: the character in light red in
// the cell cellIndex names, then the position after its label.
void ProgressDisplay::drawOneScan(std::string_view line, int position) {
  const int cellIndex = current_.firstCell + current_.scans;
  const int row = cellIndex / screenColumns;
  screen_.moveTo(row + 1, cellIndex - screenColumns * row + 1);
  screen_.setColour(lightRed, black);
  // As MID$(line, p, 1): nothing is drawn for a position past the end.
  if (position >= 1 && position <= static_cast<int>(line.size()))
    screen_.write(line.substr(static_cast<std::size_t>(position - 1), 1));
  moveToValue(screen_, scanningPosition);
  screen_.writeNumber(position);
  screen_.newLine();
  screen_.setColour(white, black);
}

// The highlights not drawn yet, at once: the characters of a plain run lie
// side by side, and of the positions shown one after the other only the
// last, the longest, stays.
void ProgressDisplay::drawScans() {
  LineReported& l = current_;
  const int firstCell = l.firstCell + l.scansDrawn;
  const int first = firstCell - (lineFirstCell - 1);  // its position in the line
  const int last = std::min(l.firstCell + l.scans - lineFirstCell, l.length);
  if (first <= last) {
    const int row = firstCell / screenColumns;
    screen_.moveTo(row + 1, firstCell - screenColumns * row + 1);
    screen_.setColour(lightRed, black);
    screen_.write(l.textView().substr(static_cast<std::size_t>(first - 1),
                                      static_cast<std::size_t>(last - first + 1)));
  }
  screen_.setColour(lightRed, black);
  moveToValue(screen_, scanningPosition);
  screen_.writeNumber(l.lastPosition);
  screen_.newLine();
  screen_.setColour(white, black);
  l.scansDrawn = l.scans;
}

void ProgressDisplay::catchUp(void* self) { static_cast<ProgressDisplay*>(self)->drawPending(); }

void ProgressDisplay::drawPending() {
  // Once drawn, nothing is put off that a report could record over.
  linesReadGrowing_ = referencesGrowing_ = scansRecordable_ = headerCoverable_ = false;
  if (countsPending()) drawCounts();
  if (current_.headerPending) drawHeader();
  if (current_.scansDrawn < current_.scans) drawScans();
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
