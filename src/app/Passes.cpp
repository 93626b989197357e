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
  rewriter_.emplace(rewriteContext());
  combiner_.emplace(run_.options, run_.counters, run_.references, std::move(writeLine),
                    run_.linesAscend);
}

void Passes::rewriteAllLines(const LineSource& source) {
  twoThreadScanPosition_ = rewriteOnTwoThreads(rewriteContext(), *combiner_, source);
}

void Passes::rewriteInputOf(TextFile& files) {
  // The lines are read ahead of their writing: a failed read must leave the
  // output to the lines read before it, and is raised after them; then
  // both files are abandoned, as with one thread.
  files.setFailuresAbandonFiles(false);
  try {
    rewriteAllLines({[&files] { return files.atEnd(); }, [&files] { return files.readLine(); }});
  } catch (...) {
    files.setFailuresAbandonFiles(true);
    files.abandonAll();
    throw;
  }
  files.setFailuresAbandonFiles(true);
}

void Passes::endPass2() {
  combiner_->finish();
  run_.lastScanPosition = twoThreadScanPosition_ ? *twoThreadScanPosition_ : rewriter_->lastScanPosition();
}

}  // namespace gronch
