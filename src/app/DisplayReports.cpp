#include "app/DisplayReports.h"

namespace gronch {

PassTotals passTotals(const RunCounters& counters) {
  return PassTotals{counters.linesCombined, counters.blanksDeleted, counters.remarksDeleted};
}

ScanObserver DisplayReports::scanObserver() {
  ScanObserver o;
  o.user = this;
  o.linesRead = [](void* user, long count) {
    static_cast<DisplayReports*>(user)->display_.showLinesRead(count);
  };
  o.referenceCount = [](void* user, Number count) {
    static_cast<DisplayReports*>(user)->display_.showReferenceCount(count);
  };
  o.notAscii = [](void* user) {
    auto* self = static_cast<DisplayReports*>(user);
    self->display_.showNotAscii(self->run_.inputName);
  };
  return o;
}

RewriteObserver DisplayReports::rewriteObserver() {
  RewriteObserver o;
  o.user = this;
  o.lineHeader = [](void* user, std::string_view line, LineNumber lineNumber, int prefixLength,
                    const RunCounters& counters) {
    auto* self = static_cast<DisplayReports*>(user);
    // The run's names stay the same for the whole pass: given once.
    if (!self->namesGiven_) {
      self->display_.setFileNames(self->run_.inputName, self->run_.outputName);
      self->namesGiven_ = true;
    }
    self->display_.showLineHeader(line, lineNumber, prefixLength, passTotals(counters));
  };
  o.scanned = [](void* user, std::string_view line, int first, int last) {
    static_cast<DisplayReports*>(user)->display_.showScanned(line, first, last);
  };
  return o;
}

}  // namespace gronch
