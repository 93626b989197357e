// SPDX-License-Identifier: MIT
// The fixed screens of the passes: counts in pass 1, the blinking sorting
// notice, the line under scan turning red character by character in pass 2,
// and the final totals with the completion question. Every drawing is a
// fixed sequence of Screen calls.
//
// The reports that come many times a line - the pass-1 counts, the pass-2
// header and the scan of each line - only store what they report. One
// drawing function brings the screen up to what is stored: drawing when
// read (the rule), it runs when the screen's model is next read
// (Screen::deferDrawing) - by a frame, a wait for input, a tone, a message
// or the screen printed at exit; drawing at once, right after each report.
// Whenever the model is read, the two leave it the same, down to the digits
// that a shorter number leaves of a longer one.
//
// A report is stored over the last one of its kind when what it draws
// covers what the last one would have drawn; otherwise the screen is
// brought up to date first. A report that the next one could not cover - a
// negative count or total, a line longer than the cells a header blanks -
// is drawn at once.
#pragma once

#include <array>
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
  enum class Drawing { whenRead, atOnce };

  explicit ProgressDisplay(Screen& screen, Drawing drawing = Drawing::whenRead)
      : screen_(screen), drawing_(drawing) {}
  ~ProgressDisplay() { screen_.settle(); }
  ProgressDisplay(const ProgressDisplay&) = delete;
  ProgressDisplay& operator=(const ProgressDisplay&) = delete;

  void showPass1Frame(std::string_view inputName);
  // Once per line and per reference of pass 1.
  void showLinesRead(long count) {
    if (!storedOver(counts_.linesRead, count, false)) showOtherLinesRead(count);
  }
  void showReferenceCount(Number count) {
    if (!storedOver(counts_.references, count, true)) showOtherReferenceCount(count);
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
  // names on every line of a pass. It covers the line before when its own
  // line fits the blanked cells and no total is smaller (the names are the
  // same, see setFileNames), but for the two number trails.
  void showLineHeader(std::string_view line, LineNumber lineNumber, int prefixLength,
                      const PassTotals& totals) {
    const PassTotals& t = line_.totals;
    if (pending_ == Pending::line && line.size() <= static_cast<std::size_t>(lineBlanks) &&
        totals.linesCombined >= t.linesCombined && totals.blanksDeleted >= t.blanksDeleted &&
        totals.remarksDeleted >= t.remarksDeleted) {
      keepTrails();
      line_.store(line, lineNumber, prefixLength, totals);
      screen_.noteDeferredReport();
      return;
    }
    showOtherLineHeader(line, lineNumber, prefixLength, totals);
  }
  void showScanned(std::string_view line, int position) { showScanned(line, position, position); }
  // The same as showScanned for each of the positions first to last in turn.
  void showScanned(std::string_view line, int first, int last) {
    if (pending_ == Pending::line && runsOn(line, first, last)) {
      storeScan(first, last);
      screen_.noteDeferredReport();
      return;
    }
    showOtherScan(line, first, last);
  }
  void showFinalTotals(int lastPosition, const PassTotals& totals);
  void showCompletion();

 private:
  // 255 blanks written from 3,1 cover rows 3 to 5 and row 6 up to column 15:
  // every cell that a line of up to 255 characters fills from 3,1.
  static constexpr int lineBlanks = maxLineLength;
  // The line under scan starts at cell 160, row 3 column 1.
  static constexpr int lineFirstCell = 2 * screenColumns;

  // A count of pass 1, and whether it is stored and not drawn yet.
  template <typename Count>
  struct CountReport {
    Count value = 0;
    bool pending = false;
  };
  struct CountsReport {
    CountReport<long> linesRead;
    CountReport<Number> references;
    bool referencesLast = false;  // which one was reported last, for the cursor
  };

  // The pass-2 line: its header and how far its scan has come.
  struct LineReport {
    // A copy of the line, as the caller's text lives for the call only; a
    // line longer than the blanked cells is kept in longText.
    std::array<char, maxLineLength> text{};
    int length = 0;
    std::string longText;
    const char* source = nullptr;  // the caller's text, to know the scans of this line
    LineNumber lineNumber = 0;
    int prefixLength = 0;
    PassTotals totals;
    int firstCell = 0;  // of the first position after the prefix
    bool headerDrawn = true;
    // Positions scanned since the header, each turning the next cell red,
    // and how many of them are drawn; the last position scanned.
    int scans = 0;
    int scansDrawn = 0;
    int lastPosition = 0;

    void store(std::string_view line, LineNumber number, int prefix, const PassTotals& t) {
      if (line.size() <= text.size()) {
        if (!line.empty()) std::memcpy(text.data(), line.data(), line.size());
      } else {
        longText.assign(line);
      }
      length = static_cast<int>(line.size());
      source = line.data();
      lineNumber = number;
      prefixLength = prefix;
      totals = t;
      firstCell = lineFirstCell + prefix;
      headerDrawn = false;
      scans = scansDrawn = 0;
      lastPosition = 0;
    }
    std::string_view textView() const {
      return length <= maxLineLength ? std::string_view(text.data(), static_cast<std::size_t>(length))
                                     : std::string_view(longText);
    }
    // Whether the next header covers this line: within the blanked cells,
    // with no total negative, so that the text of one no smaller covers it.
    bool coverable() const {
      return length <= lineBlanks && totals.linesCombined >= 0 && totals.blanksDeleted >= 0 &&
             totals.remarksDeleted >= 0;
    }
  };

  // A number field that the next header does not blank - the line number on
  // row 1, the position on row 8 - where a shorter number leaves the tail
  // of a longer one: what the lines not drawn wrote there, drawn beneath the
  // next header. A whole number from 0 to 65535 takes a cell a digit, and
  // covers every one with as many digits or fewer; so of these only the
  // last of each length is kept, and a longer one kept is older than a
  // shorter one. Any other number is formatted into the cells at once.
  class NumberTrail {
   public:
    // As a rule a number as long as the last: it takes that one's place.
    void write(Number x) {
      if (x >= sameFrom_ && x < sameTo_ && static_cast<Number>(static_cast<unsigned>(x)) == x) {
        last_[sameIndex_] = static_cast<unsigned>(x);
        return;
      }
      writeOther(x);
    }
    // As a rule a position in a line, of up to three digits.
    void write(int x) {
      if (x >= 0 && x < 1000) {
        keep(static_cast<unsigned>(x), (x >= 10) + (x >= 100));
        sameTo_ = 0;  // the one written last is another
        return;
      }
      writeOther(x);
    }
    // The cells to draw; the trail is empty afterwards.
    std::string_view take();

   private:
    // A whole number of d + 1 digits covers those kept that are as long or
    // shorter.
    void keep(unsigned whole, unsigned d) {
      lengths_ = (lengths_ & (~0u << (d + 1))) | (1u << d);
      last_[d] = whole;
    }
    void writeOther(Number x);
    // Formats the numbers kept into the cells, the oldest first.
    void formatKept();
    void format(Number x);

    std::array<unsigned, 5> last_{};  // by digits less one
    unsigned lengths_ = 0;            // bit d: one of d + 1 digits is kept
    // The whole numbers as long as the one written last, which is kept at
    // last_[sameIndex_]; none while sameTo_ is 0.
    Number sameFrom_ = 0;
    Number sameTo_ = 0;
    unsigned sameIndex_ = 0;
    char cells_[numberTextCapacity] = {};
    int length_ = 0;
  };

  // What is stored and not drawn yet: one kind at a time, so that the
  // drawing keeps the order of the reports.
  enum class Pending { nothing, counts, line };

  // A count that is pending is not negative, and the text of one no smaller
  // covers it.
  template <typename Count>
  bool storedOver(CountReport<Count>& c, Count value, bool isReferences) {
    if (!(c.pending && value >= c.value)) return false;
    storeCount(c, value, isReferences);
    screen_.noteDeferredReport();
    return true;
  }
  template <typename Count>
  void storeCount(CountReport<Count>& c, Count value, bool isReferences) {
    c.value = value;
    counts_.referencesLast = isReferences;
  }
  void showOtherLinesRead(long count);
  void showOtherReferenceCount(Number count);
  template <typename Count>
  void reportOtherCount(CountReport<Count>& c, Count value, bool isReferences);
  void showOtherLineHeader(std::string_view line, LineNumber lineNumber, int prefixLength,
                           const PassTotals& totals);
  // A scan of the line of the last header that runs on from where the last
  // one stopped, one position a cell: the run that is stored.
  bool runsOn(std::string_view line, int first, int last) const {
    return line.data() == line_.source && first == line_.prefixLength + 1 + line_.scans && first <= last;
  }
  void storeScan(int first, int last) {
    line_.scans += last - first + 1;
    line_.lastPosition = last;
  }
  void showOtherScan(std::string_view line, int first, int last);
  // What the line before leaves in the two number fields, unless drawn.
  void keepTrails() {
    if (!line_.headerDrawn) numberTrail_.write(line_.lineNumber);
    if (line_.scansDrawn < line_.scans) positionTrail_.write(line_.lastPosition);
  }
  // Draws what is stored, then stores reports of this kind.
  void takeOver(Pending kind);
  // After a report stored by takeOver: drawn at once if so it must be.
  void reported(bool coverable);

  static void catchUp(void* self);
  // The one drawing function: brings the screen up to what is stored.
  void draw();
  void drawCounts();
  void drawHeader();
  void drawHeaderLine();
  void drawHeaderTotals();
  void drawScans();
  void drawScanRun(std::string_view text, int first, int count, int cell);
  // "**** '", the name and the rest, between line ends, in light red.
  void showRefusal(std::string_view inputName, std::string_view rest);

  Screen& screen_;
  Drawing drawing_;
  Pending pending_ = Pending::nothing;
  CountsReport counts_;
  LineReport line_;
  NumberTrail numberTrail_;    // row 1 from column 15
  NumberTrail positionTrail_;  // row 8 from column 19
  std::string inputName_;
  std::string outputName_;
};

}  // namespace gronch
