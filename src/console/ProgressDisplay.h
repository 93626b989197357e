// The fixed screens of the passes: counts in pass 1, the blinking sorting
// notice, the line under scan turning red character by character in pass 2,
// and the final totals with the completion question. Every drawing is a
// fixed sequence of Screen calls; nothing here keeps a copy of the values.
#pragma once

#include <string_view>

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

  void showPass1Frame(std::string_view inputName);
  void showLinesRead(long count);
  void showReferenceCount(Number count);
  void showNotAscii(std::string_view inputName);
  void showSorting();
  void showLineHeader(std::string_view line, LineNumber lineNumber, int prefixLength,
                      std::string_view inputName, std::string_view outputName,
                      const PassTotals& totals);
  void showScanned(std::string_view line, int position);
  void showFinalTotals(int lastPosition, const PassTotals& totals);
  void showCompletion();

  int cellIndex() const { return cellIndex_; }

 private:
  Screen& screen_;
  int cellIndex_ = 0;
};

}  // namespace gronch
