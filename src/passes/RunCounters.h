// SPDX-License-Identifier: MIT
// The counts of one run. Pass 1 counts the lines read and the distinct
// references, pass 2 the blanks and remarks deleted and the lines combined;
// the run state owns them and the screens show them. Lines read and blanks
// deleted are integers; the other three are BASIC reals.
#pragma once

#include "basictext/Types.h"

namespace gronch {

struct RunCounters {
  long linesRead = 0;
  long blanksDeleted = 0;
  Number references = 0;
  Number linesCombined = 0;
  Number remarksDeleted = 0;
};

}  // namespace gronch
