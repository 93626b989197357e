/*
 * Opens and closes pass 2; beginPass2() must come before the first rewriteLine(), which uses both
 * objects it makes.
 */
#include "app/Passes.h"

#include <utility>

namespace gronch {

void Passes::beginPass2(LineCombiner::LineWriter writeLine) {
  // Built only now because linesAscend is not settled until pass 1 ends.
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
