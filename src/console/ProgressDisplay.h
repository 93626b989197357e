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
  void showLinesRead(long count);
  void showReferenceCount(Number count);
  void showNotAscii(std::string_view inputName);
  // A protected (encrypted) program, in the manner of the not-ASCII message.
  void showProtected(std::string_view inputName);
  void showSorting();
  void showLineHeader(std::string_view line, LineNumber lineNumber, int prefixLength,
                      std::string_view inputName, std::string_view outputName,
                      const PassTotals& totals);
  void showScanned(std::string_view line, int position);
  // The same as showScanned for each of the positions first to last in turn.
  void showScanned(std::string_view line, int first, int last);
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
    std::string line;  // a copy: the caller's text lives for the call only
    const char* source = nullptr;  // the caller's text, to know the scan reports of this line
    LineNumber lineNumber = 0;
    int prefixLength = 0;
    std::string inputName;
    std::string outputName;
    PassTotals totals;
    bool headerPending = false;
    // Cell of the first scanned character; the eager drawing's cellIndex is
    // firstCell + scans.
    int firstCell = 0;
    int scans = 0;       // showScanned calls since the header
    int scansDrawn = 0;  // of which drawn
    int lastPosition = 0;
  };

  // A number text written at the same place again and again, in one colour:
  // what stays of all of them is each cell of the last text that reached it.
  struct Overlay {
    char cells[numberTextCapacity] = {};
    int length = 0;
    // The last number put, formatted into the cells only when a shorter one
    // follows it or the cells are taken.
    Number last = 0;
    bool unformatted = false;
    void put(Number x);
    // Out of line: put, on the path of every line, then saves no registers for it.
    [[gnu::noinline]] void format(Number x);
    std::string_view take();  // the cells to draw; the overlay starts again empty
  };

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
  void retireLine();
  void defer();
  // "**** '", the name and the rest, between line ends, in light red.
  void showRefusal(std::string_view inputName, std::string_view rest);

  Screen& screen_;
  CountsReported counts_;
  LineReported current_;
  Overlay numberLeftover_;    // row 1 from column 15
  Overlay positionLeftover_;  // row 8 from column 19
  // Reports until the next look at the frame clock, so that a live run
  // shows its progress without reading the clock per character.
  static constexpr int reportsPerFrameCheck = 128;
  int reportsUntilFrameCheck_ = reportsPerFrameCheck;
};

}  // namespace gronch
