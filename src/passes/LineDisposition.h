// SPDX-License-Identifier: MIT
// What the rewriter decided for one line, for the combiner.
#pragma once

#include <string_view>

#include "basictext/Types.h"

namespace gronch {

struct LineDisposition {
  enum class Kind { Combine, WriteAlone, Drop };
  Kind kind = Kind::Drop;
  // Combine and WriteAlone. The text lies in the rewriter's buffer and is
  // valid until the rewriter's next line: whoever keeps a disposition longer
  // keeps a copy of its text.
  std::string_view text;
  LineNumber lineNumber = 0;  // Combine
  int prefixLength = 0;       // Combine: the line number and the blanks after it
  // Combine: the line may be joined onto the pending line, but nothing may
  // be joined behind it (BASIC would read what follows as part of it). A
  // line that the references say ends a range is found by the combiner.
  bool takesNothingBehind = false;
};

}  // namespace gronch
