// The fixed screens of the passes: counts in pass 1, the blinking sorting
// notice, the line under scan turning red character by character in pass 2,
// and the final totals with the completion question. Every drawing is a
// fixed sequence of Screen calls.
//
// The reports that come many times a line - the pass-1 counts, the pass-2
// header and each scanned character - are recorded, not drawn: the screen
// catches up (Screen::deferDrawing) when its model is next read, by a
// frame, a wait for input, a tone, a message or the screen printed at exit.
// Whenever it is read, the model is exactly what drawing every call at once
// would have left, down to the leftovers that a header does not blank.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "basictext/BasicText.h"
#include "basictext/Types.h"
#include "console/Screen.h"

namespace gronch {

// The three running totals of pass 2, as the screen shows them.
struct PassTotals {
  Number linesCombined = 0;
  long blanksDeleted = 0;
  Number remarksDeleted = 0;
};

class ProgressDisplay {
 public:
  explicit ProgressDisplay(Screen& screen) : screen_(screen) {}
  ~ProgressDisplay() { screen_.settle(); }
  ProgressDisplay(const ProgressDisplay&) = delete;
  ProgressDisplay& operator=(const ProgressDisplay&) = delete;

  void showPass1Frame(std::string_view inputName);
  // Once per line and per reference of pass 1. While the count is put off
  // and only grows, a report is a comparison and a store.
  void showLinesRead(long count) {
    if (!putOffGrowing(linesReadGrowing_, counts_.linesRead, count, false)) recordLinesRead(count);
  }
  void showReferenceCount(Number count) {
    if (!putOffGrowing(referencesGrowing_, counts_.references, count, true)) recordReferenceCount(count);
  }
  void showNotAscii(std::string_view inputName);
  // A protected (encrypted) program, in the manner of the not-ASCII message.
  void showProtected(std::string_view inputName);
  void showSorting();
  // The two file names that the headers from now on show, copied; a header
  // that is given them compares them here.
  void setFileNames(std::string_view inputName, std::string_view outputName);
  void showLineHeader(std::string_view line, LineNumber lineNumber, int prefixLength,
                      std::string_view inputName, std::string_view outputName,
                      const PassTotals& totals) {
    setFileNames(inputName, outputName);
    showLineHeader(line, lineNumber, prefixLength, totals);
  }
  // A header with the names set last: for a caller that shows the same
  // names on every line of a pass. As a rule the line before is still put
  // off and this header covers it: what that line leaves is kept, and this
  // one is recorded over it, with a copy of the line and a few stores.
  void showLineHeader(std::string_view line, LineNumber lineNumber, int prefixLength,
                      const PassTotals& totals) {
    if (headerCoverable_ && line.size() <= static_cast<std::size_t>(lineBlanks) &&
        noSmaller(totals, current_.totals)) {
      retireLine();
      recordHeader(line, lineNumber, prefixLength, totals);
      screen_.noteDeferredReport();
      return;
    }
    showOtherLineHeader(line, lineNumber, prefixLength, totals);
  }
  void showScanned(std::string_view line, int position) { showScanned(line, position, position); }
  // The same as showScanned for each of the positions first to last in turn.
  // The scan of the line of the last header, run on from where it stood, is
  // recorded with a few comparisons and stores.
  void showScanned(std::string_view line, int first, int last) {
    LineReported& l = current_;
    if (scansRecordable_ && line.data() == l.source && first == l.nextPosition && first <= last) {
      l.scans += last - first + 1;
      l.nextPosition = last + 1;
      l.lastPosition = last;
      screen_.noteDeferredReport();
      return;
    }
    recordScanned(line, first, last);
  }
  void showFinalTotals(int lastPosition, const PassTotals& totals);
  void showCompletion();

 private:
  // The pass-1 counts: only the last of each is drawn. Each only grows, so
  // its last text covers every earlier one.
  struct CountsReported {
    long linesRead = 0;
    Number references = 0;
    bool linesReadPending = false;
    bool referencesPending = false;
    bool referencesLast = false;  // which one was reported last, for the cursor
  };
  // The pass-2 line: its header and how far its scan was reported and drawn.
  struct LineReported {
    bool any = false;  // a header was reported at all
    // A copy of the line: the caller's text lives for the call only. A line
    // longer than the blanked cells is drawn at once and kept in longText.
    std::array<char, maxLineLength> text{};
    int length = 0;
    std::string longText;
    const char* source = nullptr;  // the caller's text, to know the scan reports of this line
    LineNumber lineNumber = 0;
    int prefixLength = 0;
    PassTotals totals;
    bool headerPending = false;
    // Cell of the first scanned character; the eager drawing's cellIndex is
    // firstCell + scans.
    int firstCell = 0;
    int scans = 0;       // showScanned calls since the header
    int scansDrawn = 0;  // of which drawn
    int lastPosition = 0;
    // The position whose highlight falls on the next cell: a scan that
    // starts there runs on in the line.
    int nextPosition = 0;
    std::string_view textView() const {
      return length <= maxLineLength ? std::string_view(text.data(), static_cast<std::size_t>(length))
                                     : std::string_view(longText);
    }
  };

  // A number text written at the same place again and again, in one colour:
  // what stays of all of them is each cell of the last text that reached it.
  // Of the whole numbers from 0 to 65535, whose texts are as long as their
  // digits, only the last of each length and the order they came in are
  // kept: the texts are formatted, in that order, when the cells are taken.
  struct Overlay {
    char cells[numberTextCapacity] = {};
    int length = 0;
    // By number of digits less one: the last such number and when it came,
    // 0 for none since the cells were last brought up to date.
    std::array<unsigned, 5> lastOfDigits{};
    std::array<std::uint64_t, 5> putAt{};
    std::uint64_t puts = 0;
    // The whole numbers as long as the one put last, if it is kept: one of
    // them just takes its place.
    Number sameLengthFrom = 1;
    Number sameLengthTo = 0;
    std::size_t lastIndex = 0;
    void put(Number x) {
      if (x >= sameLengthFrom && x < sameLengthTo && static_cast<Number>(static_cast<unsigned>(x)) == x) {
        lastOfDigits[lastIndex] = static_cast<unsigned>(x);
        return;
      }
      putOther(x);
    }
    // Positions of a line have up to three digits.
    void put(int x) {
      if (x >= 0 && x < 1000) {
        const auto i = static_cast<std::size_t>((x >= 10) + (x >= 100));
        lastOfDigits[i] = static_cast<unsigned>(x);
        putAt[i] = ++puts;
        sameLengthTo = 0;  // the last one put is another
        return;
      }
      putOther(x);
    }
    // A number of another length: kept, or, when it is no whole number
    // from 0 to 65535, written into the cells at once after those before it.
    void putOther(Number x);
    // Writes the numbers kept into the cells, the oldest first.
    void bringUpToDate();
    void format(Number x);
    std::string_view take();  // the cells to draw; the overlay starts again empty
  };

  // Stores a count that is put off and only grows; false when it must be recorded.
  template <typename Count>
  bool putOffGrowing(bool growing, Count& stored, Count count, bool isReferences) {
    if (growing && count >= stored) {
      stored = count;
      counts_.referencesLast = isReferences;
      screen_.noteDeferredReport();
      return true;
    }
    return false;
  }
  void recordLinesRead(long count);
  void recordReferenceCount(Number count);
  void recordScanned(std::string_view line, int first, int last);
  void showOtherLineHeader(std::string_view line, LineNumber lineNumber, int prefixLength,
                           const PassTotals& totals);
  void recordHeader(std::string_view line, LineNumber lineNumber, int prefixLength,
                    const PassTotals& totals) {
    LineReported& l = current_;
    l.any = true;
    if (line.size() <= l.text.size()) {
      if (!line.empty()) std::memcpy(l.text.data(), line.data(), line.size());
    } else {
      l.longText.assign(line);
    }
    l.length = static_cast<int>(line.size());
    l.source = line.data();
    l.lineNumber = lineNumber;
    l.prefixLength = prefixLength;
    l.totals = totals;
    l.headerPending = true;
    l.firstCell = lineFirstCell + prefixLength;
    l.scans = 0;
    l.scansDrawn = 0;
    l.lastPosition = 0;
    l.nextPosition = prefixLength + 1;
  }
  // Each text of the totals next covers the one before: no number is smaller.
  static bool noSmaller(const PassTotals& next, const PassTotals& before) {
    return next.linesCombined >= before.linesCombined && next.blanksDeleted >= before.blanksDeleted &&
           next.remarksDeleted >= before.remarksDeleted;
  }
  static void catchUp(void* self);
  void drawPending();
  void drawCounts();
  void drawHeader();
  void drawScans();
  void drawOneScan(std::string_view line, int position);
  bool linePending() const { return current_.headerPending || current_.scansDrawn < current_.scans; }
  bool countsPending() const { return counts_.linesReadPending || counts_.referencesPending; }
  // Keeps what a line whose drawing was put off leaves behind once the next
  // header is drawn over it: its number on row 1 and its last position on
  // row 8, where shorter texts of the next line do not reach.
  void retireLine() {
    LineReported& l = current_;
    if (l.headerPending) numberLeftover_.put(l.lineNumber);
    if (l.scansDrawn < l.scans) positionLeftover_.put(l.lastPosition);
    l.headerPending = false;
    l.scansDrawn = l.scans;
  }
  // Hands the drawing put off to the screen, which runs it when the model is
  // next read.
  void defer() { screen_.deferDrawing(&ProgressDisplay::catchUp, this); }
  // "**** '", the name and the rest, between line ends, in light red.
  void showRefusal(std::string_view inputName, std::string_view rest);

  // 255 blanks written from 3,1 cover rows 3 to 5 and row 6 up to column 15:
  // every cell that a line of up to 255 characters fills from 3,1.
  static constexpr int lineBlanks = maxLineLength;
  // The line under scan starts at cell 160, row 3 column 1.
  static constexpr int lineFirstCell = 2 * screenColumns;

  Screen& screen_;
  CountsReported counts_;
  LineReported current_;
  std::string inputName_;
  std::string outputName_;
  Overlay numberLeftover_;    // row 1 from column 15
  Overlay positionLeftover_;  // row 8 from column 19
  // What the next report may simply record over, all false once the screen
  // has caught up: a count that is put off, not negative and alone in
  // being put off; the scan of a line put off that is no longer than the
  // blanked cells, with no counts put off; and for a header the same, with
  // totals so far that are not negative, which the next totals cover if
  // they are no smaller.
  bool linesReadGrowing_ = false;
  bool referencesGrowing_ = false;
  bool scansRecordable_ = false;
  bool headerCoverable_ = false;
};

}  // namespace gronch
