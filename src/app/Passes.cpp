#include "app/Passes.h"

#include <utility>

#include "basictext/BasicText.h"

namespace gronch {

void Passes::scanLine(std::string_view line) {
  // Empty lines at the very end are the end of the program (an output made
  // with combining off ends with one). One with program lines after it
  // still fails the check of pass 1, with error 5.
  if (line.empty()) {
    sawEmptyLine_ = true;
    return;
  }
  if (sawEmptyLine_) scanner_.scanLine("");
  scanner_.scanLine(line);
  const LineNumber n = basicVal(line);
  if (previousLineNumber_ && !(n > *previousLineNumber_)) run_.linesAscend = false;
  previousLineNumber_ = n;
}

void Passes::beginPass2(LineCombiner::LineWriter writeLine) {
  rewriter_.emplace(RewriteContext{run_.options, run_.counters, run_.references, run_.protect,
                                   rewriteObserver_, run_.linesAscend});
  combiner_.emplace(run_.options, run_.counters, run_.references, std::move(writeLine),
                    run_.linesAscend);
}

void Passes::endPass2() {
  combiner_->finish();
  run_.lastScanPosition = rewriter_->lastScanPosition();
}

}  // namespace gronch
