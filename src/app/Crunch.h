// Both passes over a program held in memory, with the real components and
// no screen: the progress goes to observers that do nothing. For the fuzz
// target, the benchmarks and tests that need the rewriting without files or
// a dialog.
#pragma once

#include <vector>

#include "basictext/Types.h"
#include "refs/RunCounters.h"
#include "rewrite/Options.h"

namespace gronch {

struct CrunchResult {
  std::vector<Text> lines;  // the output program, without line terminators
  RunCounters counters;
  int lastScanPosition = 0;
};

// Options hold the answers as upper-cased texts ("Y" switches an option on).
// Throws BasicError (e.g. 5 for an empty line) and NotAsciiProgram as the
// passes do, and CrunchRefused when prove is set and the output does not
// read as the program.
CrunchResult crunchInMemory(const std::vector<Text>& program, const Options& options,
                            const std::vector<LineNumber>& protectedLines, bool prove = false);

}  // namespace gronch
