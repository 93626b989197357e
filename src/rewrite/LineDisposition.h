// What the rewriter decided for one line, for the combiner.
#pragma once

#include "basictext/Types.h"

namespace gronch {

struct LineDisposition {
  enum class Kind { Combine, WriteAlone, Drop };
  Kind kind = Kind::Drop;
  Text text;                  // Combine and WriteAlone
  LineNumber lineNumber = 0;  // Combine
  int prefixLength = 0;       // Combine: the line number and the blanks after it
  // Combine: the line may be joined onto the pending line, but nothing may
  // be joined behind it (BASIC would read what follows as part of it).
  bool takesNothingBehind = false;
};

}  // namespace gronch
