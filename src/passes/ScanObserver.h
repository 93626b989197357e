// SPDX-License-Identifier: MIT
// What pass 1 reports while it runs. The scanner draws nothing: whoever
// shows the progress fills in the callbacks and passes itself as user. A
// callback left empty is not called, so ScanObserver{} is the observer that
// does nothing.
#pragma once

#include "basictext/Types.h"

namespace gronch {

struct ScanObserver {
  void* user = nullptr;
  // Once for every line that passed the character check, with the count so far.
  void (*linesRead)(void* user, long count) = nullptr;
  // On every number step, also when nothing was added.
  void (*referenceCount)(void* user, Number count) = nullptr;
  // Just before the scanner ends the run on a line that is not program text.
  void (*notAscii)(void* user) = nullptr;
};

}  // namespace gronch
