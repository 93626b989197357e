// SPDX-License-Identifier: MIT
// Pass 2, one line at a time: splits off the line-number prefix, scans the
// statement text character by character, deletes blanks and remarks as the
// options say, copies string literals and DATA untouched and hands protected
// lines on exactly as read.
#pragma once

#include <string>
#include <string_view>

#include "basictext/Types.h"
#include "passes/Answers.h"
#include "passes/LineDisposition.h"
#include "passes/ProtectSet.h"
#include "passes/ReferenceSet.h"
#include "passes/RewriteObserver.h"
#include "passes/RunCounters.h"

namespace gronch {

struct RewriteContext {
  const Answers& options;  // read once, when the rewriter is made
  RunCounters& counters;
  ReferenceSet& references;
  const ProtectSet& protect;
  RewriteObserver observer;  // RewriteObserver{} reports to nobody
  // The program's line numbers rise from line to line. When they do not,
  // BASIC sorts the lines as it loads them and a later line may replace an
  // earlier one of the same number: then no line is dropped.
  bool linesAscend = true;
};

class LineRewriter {
 public:
  explicit LineRewriter(RewriteContext context)
      : ctx_(context), deleteSpaces_(context.options.deleteSpaces()),
        deleteRemarks_(context.options.deleteRemarks()) {}

  // The disposition lives in the rewriter until the next line.
  const LineDisposition& rewrite(std::string_view line);
  // Where the scan of the last line ended: the position where it stopped
  // early, or length + 1; 0 before any line.
  int lastScanPosition() const { return lastScanPosition_; }

 private:
  RewriteContext ctx_;
  bool deleteSpaces_;
  bool deleteRemarks_;
  int lastScanPosition_ = 0;
  // Reused from line to line: the line followed by zero bytes, and the
  // rewritten line.
  Text input_;
  Text output_;
  LineDisposition result_;
};

}  // namespace gronch
