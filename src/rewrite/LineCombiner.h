// Writes the output program. With combining on it holds one pending line and
// appends each following line that nothing jumps to, with a colon, while the
// pending line holds no IF or RETURN and the result stays below 240 bytes.
#pragma once

#include <functional>
#include <utility>
#include <string_view>

#include "basictext/Types.h"
#include "refs/ReferenceSet.h"
#include "rewrite/LineDisposition.h"

namespace gronch {

class LineCombiner {
 public:
  using LineWriter = std::function<void(std::string_view)>;

  LineCombiner(const Options& options, RunCounters& counters, ReferenceSet& references,
               LineWriter writeLine)
      : options_(options), counters_(counters), references_(references),
        writeLine_(std::move(writeLine)) {}

  void accept(const LineDisposition& d);
  void finish();  // writes the pending line, even when it is empty
  const Text& pendingLine() const { return pendingLine_; }

 private:
  void flushPending();

  const Options& options_;
  RunCounters& counters_;
  ReferenceSet& references_;
  LineWriter writeLine_;
  Text pendingLine_;
};

}  // namespace gronch
