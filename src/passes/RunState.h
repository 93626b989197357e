// SPDX-License-Identifier: MIT
// The state of one crunch: the two names, the answers, the counters and the
// two line-number sets. Made anew for every crunch.
#pragma once

#include "basictext/Types.h"
#include "passes/Answers.h"
#include "passes/ProtectSet.h"
#include "passes/ReferenceSet.h"
#include "passes/RunCounters.h"

namespace gronch {

struct RunState {
  Text inputName;
  Answers options;
  RunCounters counters;
  ReferenceSet references;
  ProtectSet protect;
  int lastScanPosition = 0;
  // Whether pass 1 found the line numbers rising strictly from line to line.
  bool linesAscend = true;
};

}  // namespace gronch
