// SPDX-License-Identifier: MIT
#include "app/DisplayReports.h"

namespace gronch {

// Turns the events of a crunch into calls on the progress display and the screen. observer() fills
// a CrunchObserver whose lambdas capture nothing: each gets this object back through the user
// pointer and of(). The scan and rewrite observers nested in it carry the same pointer. Totals
// pass through passTotals(), which picks three of the run's counters, both for the line headers
// and at the end.
PassTotals passTotals(const RunCounters& counters) {
  return PassTotals{counters.linesCombined, counters.blanksDeleted, counters.remarksDeleted};
}

CrunchObserver DisplayReports::observer() {
  CrunchObserver o;
  o.user = this;
  o.inputOpened = [](void* user) { of(user).display_.showPass1Frame(of(user).inputName_); };
  o.passOneEnded = [](void* user) { of(user).display_.showSorting(); };
  o.passTwoBegins = [](void* user) {
    DisplayReports& self = of(user);
    // Pass 1's frame goes before the names are set for pass 2.
    self.screen_.clear();
    // The run's names stay the same for the whole pass: given once.
    self.display_.setFileNames(self.inputName_, self.outputName_);
  };
  o.finished = [](void* user, const CrunchOutcome& outcome) {
    of(user).display_.showFinalTotals(outcome.lastScanPosition, passTotals(outcome.counters));
  };
  // The screen is brought up to date before the program waits.
  o.beforeBlockingRead = [](void* user) { of(user).screen_.present(); };
  o.scan = scanObserver();
  o.rewrite = rewriteObserver();
  return o;
}

ScanObserver DisplayReports::scanObserver() {
  // The user pointer is set here too, as these callbacks receive this observer's own.
  ScanObserver o;
  o.user = this;
  o.linesRead = [](void* user, long count) { of(user).display_.showLinesRead(count); };
  o.referenceCount = [](void* user, Number count) { of(user).display_.showReferenceCount(count); };
  o.notAscii = [](void* user) { of(user).display_.showNotAscii(of(user).inputName_); };
  return o;
}

RewriteObserver DisplayReports::rewriteObserver() {
  RewriteObserver o;
  o.user = this;
  o.lineHeader = [](void* user, std::string_view line, LineNumber lineNumber, int prefixLength,
                    const RunCounters& counters) {
    of(user).display_.showLineHeader(line, lineNumber, prefixLength, passTotals(counters));
  };
  o.scanned = [](void* user, std::string_view line, int first, int last) {
    of(user).display_.showScanned(line, first, last);
  };
  return o;
}

}  // namespace gronch
