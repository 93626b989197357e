// SPDX-License-Identifier: MIT
// Hands the progress that a crunch reports on to the dialog's screen: the
// progress display, with the two file names it shows, and the screen's
// clearing and presenting around the passes.
#pragma once

#include "app/Crunch.h"
#include "console/ProgressDisplay.h"
#include "console/Screen.h"

namespace gronch {

PassTotals passTotals(const RunCounters& counters);

class DisplayReports {
 public:
  DisplayReports(Screen& screen, ProgressDisplay& display, const Text& inputName,
                 const Text& outputName)
      : screen_(screen), display_(display), inputName_(inputName), outputName_(outputName) {}
  DisplayReports(const DisplayReports&) = delete;
  DisplayReports& operator=(const DisplayReports&) = delete;

  // Points at this object, which must outlive the crunch it is given to.
  CrunchObserver observer();

 private:
  static DisplayReports& of(void* user) { return *static_cast<DisplayReports*>(user); }
  ScanObserver scanObserver();
  RewriteObserver rewriteObserver();

  Screen& screen_;
  ProgressDisplay& display_;
  const Text& inputName_;
  const Text& outputName_;
};

}  // namespace gronch
