#include "app/Passes.h"

#include <utility>

#include "basictext/BasicText.h"

namespace gronch {

void Passes::scanLine(std::string_view line) {
  scanner_.scanLine(line);
  const LineNumber n = basicVal(line);
  if (previousLineNumber_ && !(n > *previousLineNumber_)) run_.linesAscend = false;
  previousLineNumber_ = n;
}

void Passes::beginPass2(LineCombiner::LineWriter writeLine) {
  rewriter_.emplace(RewriteContext{run_.options, run_.counters, run_.references, run_.protect,
                                   rewriteObserver_});
  combiner_.emplace(run_.options, run_.counters, run_.references, std::move(writeLine),
                    run_.linesAscend);
}

void Passes::endPass2() {
  combiner_->finish();
  run_.lastScanPosition = rewriter_->lastScanPosition();
}

}  // namespace gronch
