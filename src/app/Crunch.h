// Both passes over a program held in memory, with the real components and
// no screen: the progress goes to observers that do nothing. For the fuzz
// target, the benchmarks and tests that need the rewriting without files or
// a dialog.
#pragma once

#include <vector>

#include "basictext/Types.h"
#include "refs/RunCounters.h"
#include "rewrite/Answers.h"

namespace gronch {

struct CrunchResult {
  std::vector<Text> lines;  // the output program, without line terminators
  RunCounters counters;
  int lastScanPosition = 0;
};

// The answers are upper-cased texts ("Y" switches an option on).
// Throws BasicError (e.g. 5 for an empty line) and NotAsciiProgram as the
// passes do.
CrunchResult crunchInMemory(const std::vector<Text>& program, const Answers& options,
                            const std::vector<LineNumber>& protectedLines);

}  // namespace gronch
