// Hands the progress that the passes report on to the progress display,
// together with what the display shows besides: the two file names.
#pragma once

#include "app/RunState.h"
#include "console/ProgressDisplay.h"
#include "refs/ScanObserver.h"
#include "rewrite/RewriteObserver.h"

namespace gronch {

PassTotals passTotals(const RunCounters& counters);

class DisplayReports {
 public:
  DisplayReports(ProgressDisplay& display, const RunState& run) : display_(display), run_(run) {}
  DisplayReports(const DisplayReports&) = delete;
  DisplayReports& operator=(const DisplayReports&) = delete;

  // Both point at this object, which must outlive the passes they are given to.
  ScanObserver scanObserver();
  RewriteObserver rewriteObserver();

 private:
  ProgressDisplay& display_;
  const RunState& run_;
  bool namesGiven_ = false;  // to the display, at the first header
};

}  // namespace gronch
