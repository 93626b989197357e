// Pass 2 on two threads. The calling thread reads the input lines in
// batches and hands them to a rewriting thread, which rewrites them with
// counters of its own and records what the rewriter reported for each line;
// the calling thread takes the batches back in order and replays them: the
// same observer calls with the same arguments and the real counters, then
// the combiner, which writes the output. So the files, the screen, the
// terminal and the signals stay with the calling thread, and every line is
// shown and written exactly as when one thread does it all.
//
// A few batches are in flight at a time, so the memory does not grow with
// the program. A failure of the reading (a read error, an input that
// changed) is raised after the lines read before it are shown and written,
// where one thread would have raised it; a failure of the calling thread
// stops the rewriting thread and waits for it before it is passed on.
#pragma once

#include <functional>
#include <string_view>

#include "rewrite/LineCombiner.h"
#include "rewrite/LineRewriter.h"

namespace gronch {

// The input lines of pass 2: the next line is valid until atEnd or readLine
// is called again.
struct LineSource {
  std::function<bool()> atEnd;
  std::function<std::string_view()> readLine;
};

// Rewrites every non-empty line of source as a LineRewriter made with
// context would, and hands each disposition to combiner. context.counters
// and context.observer are used on the calling thread only. Returns where
// the scan of the last line ended.
int rewriteOnTwoThreads(const RewriteContext& context, LineCombiner& combiner,
                        const LineSource& source);

}  // namespace gronch
