// The two passes over one program, line by line, with the real components.
// The caller supplies the lines and the writer of output lines, so that the
// dialog (on files) and the in-memory crunch share the same sequence.
#pragma once

#include <optional>
#include <string_view>

#include "app/RunState.h"
#include "console/ProgressDisplay.h"
#include "refs/ReferenceScanner.h"
#include "rewrite/LineCombiner.h"
#include "rewrite/LineRewriter.h"

namespace gronch {

class Passes {
 public:
  Passes(RunState& run, ProgressDisplay& display)
      : run_(run), display_(display),
        scanner_(run.counters, run.references, display, run.inputName) {}

  void scanLine(std::string_view line);
  // Between the passes: references largest first, protected numbers smallest first.
  void orderSets() {
    run_.references.orderDescending();
    run_.protect.orderAscending();
  }
  void beginPass2(LineCombiner::LineWriter writeLine);
  void rewriteLine(std::string_view line) { combiner_->accept(rewriter_->rewrite(line)); }
  // Writes the pending line and keeps the last scan position for the totals.
  void endPass2();

 private:
  RunState& run_;
  ProgressDisplay& display_;
  ReferenceScanner scanner_;
  std::optional<LineNumber> previousLineNumber_;  // pass 1
  std::optional<LineRewriter> rewriter_;
  std::optional<LineCombiner> combiner_;
};

}  // namespace gronch
