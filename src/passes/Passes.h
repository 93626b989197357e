// SPDX-License-Identifier: MIT
// The two passes over one program, line by line, with the real components.
// The crunch (Crunch.h) supplies the lines, the writer of output lines and
// the observers of the progress.
#pragma once

#include <optional>
#include <string_view>

#include "basictext/BasicText.h"
#include "passes/LineCombiner.h"
#include "passes/LineRewriter.h"
#include "passes/LoadedLineNumber.h"
#include "passes/ReferenceScanner.h"
#include "passes/RewriteObserver.h"
#include "passes/RunState.h"
#include "passes/ScanObserver.h"

namespace gronch {

// An empty line with program lines after it fails pass 1's check of the
// line's first character: BASIC error 5, as for any line the check refuses.
// It knows the numbers of the lines around it, which a report names.
class EmptyLine : public BasicError {
 public:
  EmptyLine(std::optional<LineNumber> before, LineNumber after)
      : BasicError(errors::illegalFunctionCall), before_(before), after_(after) {}
  // "empty line after line 230", or before the first line when it is first.
  Text whereItIs() const;

 private:
  std::optional<LineNumber> before_;
  LineNumber after_;
};

class Passes {
 public:
  explicit Passes(RunState& run, ScanObserver scanObserver = {},
                  RewriteObserver rewriteObserver = {})
      : run_(run), rewriteObserver_(rewriteObserver),
        scanner_(run.counters, run.references, scanObserver, run.inputName) {}

  // Inline: pass 1's loop calls it for every line.
  void scanLine(std::string_view line) {
    // Empty lines at the very end are the end of the program (an output made
    // with combining off ends with one). One with program lines after it
    // still fails the check of pass 1, with error 5.
    if (line.empty()) {
      sawEmptyLine_ = true;
      return;
    }
    if (sawEmptyLine_) throw EmptyLine(previousLineNumber_, basicVal(line));
    scanner_.scanLine(line);
    const LineNumber n = loadedLineNumber(line).number;
    if (previousLineNumber_ && !(n > *previousLineNumber_)) run_.linesAscend = false;
    previousLineNumber_ = n;
  }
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
