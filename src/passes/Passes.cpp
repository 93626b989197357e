// SPDX-License-Identifier: MIT
#include "passes/Passes.h"

#include <cstdio>
#include <utility>

namespace gronch {

namespace {

// A line number as the program wrote it: 230, or 1.5 for a line whose
// number has a fraction.
Text lineNumberText(LineNumber n) {
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", n);
  return text;
}

}  // namespace

Text EmptyLine::whereItIs() const {
  if (before_) return "empty line after line " + lineNumberText(*before_);
  return "empty line before line " + lineNumberText(after_);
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
