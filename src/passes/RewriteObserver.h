// SPDX-License-Identifier: MIT
// What pass 2 reports while it runs. The rewriter draws nothing: whoever
// shows the progress fills in the callbacks and passes itself as user. A
// callback left empty is not called, so RewriteObserver{} is the observer
// that does nothing.
#pragma once

#include <string_view>

#include "basictext/Types.h"
#include "passes/RunCounters.h"

namespace gronch {

struct RewriteObserver {
  void* user = nullptr;
  // Once per line, before its first character is scanned; the counters are
  // those before the line is processed. The line is valid during the call only.
  void (*lineHeader)(void* user, std::string_view line, LineNumber lineNumber, int prefixLength,
                     const RunCounters& counters) = nullptr;
  // The positions first to last were scanned, one after the other, from
  // the first after the prefix to where the scan ended: reported once per
  // line when its scan is over, rather than once per character.
  void (*scanned)(void* user, std::string_view line, int first, int last) = nullptr;
};

}  // namespace gronch
