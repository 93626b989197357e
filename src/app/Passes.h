// The two passes over one program, line by line, with the real components.
// The caller supplies the lines, the writer of output lines and the
// observers of the progress, so that the dialog (on files, with its screen)
// and the in-memory crunch (with observers that do nothing) share the same
// sequence.
#pragma once

#include <optional>
#include <string_view>

#include "app/CrunchProof.h"
#include "app/RunState.h"
#include "basictext/BasicText.h"
#include "refs/ReferenceScanner.h"
#include "refs/ScanObserver.h"
#include "rewrite/LineCombiner.h"
#include "rewrite/LineRewriter.h"
#include "rewrite/RewriteObserver.h"

namespace gronch {

class Passes {
 public:
  // proof, when given, hears of every line both passes read; the writer of
  // pass 2 tells it the lines written.
  explicit Passes(RunState& run, ScanObserver scanObserver = {},
                  RewriteObserver rewriteObserver = {}, CrunchProof* proof = nullptr)
      : run_(run), rewriteObserver_(rewriteObserver),
        scanner_(run.counters, run.references, scanObserver, run.inputName), proof_(proof) {}

  // Inline: pass 1's loop calls it for every line.
  void scanLine(std::string_view line) {
    // Empty lines at the very end are the end of the program (an output made
    // with combining off ends with one). One with program lines after it
    // still fails the check of pass 1, with error 5.
    if (line.empty()) {
      sawEmptyLine_ = true;
      return;
    }
    if (sawEmptyLine_) scanner_.scanLine("");
    scanner_.scanLine(line);
    if (proof_) proof_->input(line);
    const LineNumber n = basicVal(line);
    if (previousLineNumber_ && !(n > *previousLineNumber_)) run_.linesAscend = false;
    previousLineNumber_ = n;
  }
  // Between the passes: the protected numbers smallest first. The
  // references need no order; pass 2 looks them up.
  void orderSets() { run_.protect.orderAscending(); }
  void beginPass2(LineCombiner::LineWriter writeLine);
  // Pass 1 let empty lines through only at the end, where they are skipped.
  void rewriteLine(std::string_view line) {
    if (line.empty()) return;
    if (proof_) proof_->inputAgain(line);
    combiner_->accept(rewriter_->rewrite(line));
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
  CrunchProof* proof_ = nullptr;
};

}  // namespace gronch
