// Pass 1: checks that each line looks like ASCII program text, counts it and
// records every line number that follows THEN, GOTO, ELSE, GOSUB, RESUME,
// RUN or RESTORE, with the further numbers of a comma list. The search is
// textual: a keyword inside a string or a longer word counts too, and a false
// find only costs a line that is not combined.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "basictext/Types.h"
#include "refs/ReferenceSet.h"
#include "refs/RunCounters.h"
#include "refs/ScanObserver.h"

namespace gronch {

// Raised after the observer heard of the line that is not program text;
// ends the program. The message names the input.
class NotAsciiProgram : public std::runtime_error {
 public:
  explicit NotAsciiProgram(const std::string& message) : std::runtime_error(message) {}
};

class ReferenceScanner {
 public:
  ReferenceScanner(RunCounters& counters, ReferenceSet& references, ScanObserver observer,
                   std::string_view inputName)
      : counters_(counters), references_(references), observer_(observer), inputName_(inputName) {}

  void scanLine(std::string_view line);

 private:
  RunCounters& counters_;
  ReferenceSet& references_;
  ScanObserver observer_;
  std::string inputName_;
};

}  // namespace gronch
