// The two passes over one program, line by line, with the real components.
// The caller supplies the lines, the writer of output lines and the
// observers of the progress, so that the dialog (on files, with its screen)
// and the in-memory crunch (with observers that do nothing) share the same
// sequence.
#pragma once

#include <optional>
#include <string_view>

#include "app/RunState.h"
#include "refs/ReferenceScanner.h"
#include "refs/ScanObserver.h"
#include "rewrite/LineCombiner.h"
#include "rewrite/LineRewriter.h"
#include "rewrite/RewriteObserver.h"

namespace gronch {

class Passes {
 public:
  explicit Passes(RunState& run, ScanObserver scanObserver = {},
                  RewriteObserver rewriteObserver = {})
      : run_(run), rewriteObserver_(rewriteObserver),
        scanner_(run.counters, run.references, scanObserver, run.inputName) {}

  void scanLine(std::string_view line);
  // Between the passes: the protected numbers smallest first. The
  // references need no order; pass 2 looks them up.
  void orderSets() { run_.protect.orderAscending(); }
  void beginPass2(LineCombiner::LineWriter writeLine);
  // Pass 1 let empty lines through only at the end, where they are skipped.
  void rewriteLine(std::string_view line) {
    if (!line.empty()) combiner_->accept(rewriter_->rewrite(line));
  }
  // Writes the pending line and keeps the last scan position for the totals.
  void endPass2();

 private:
  RunState& run_;
  RewriteObserver rewriteObserver_;
  ReferenceScanner scanner_;
  std::optional<LineNumber> previousLineNumber_;  // pass 1
  bool sawEmptyLine_ = false;                     // pass 1
  std::optional<LineRewriter> rewriter_;
  std::optional<LineCombiner> combiner_;
};

}  // namespace gronch
