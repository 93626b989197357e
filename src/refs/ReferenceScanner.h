// Pass 1: checks that each line looks like ASCII program text, counts it and
// records every line number the program names: the number after THEN, GOTO,
// ELSE, GOSUB, RESUME, RUN, RESTORE or RETURN with the further numbers of a
// comma list, a number compared with ERL, both ends of a DELETE range and
// the line argument of CHAIN. The search is textual: a keyword inside a
// string or a longer word counts too, and a false find only costs a line
// that is not combined.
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
  void scanKeywords(std::string_view line);
  void scanErlComparisons(std::string_view line);
  void scanDeleteRanges(std::string_view line);
  void scanChainLines(std::string_view line);
  void record(LineNumber v);  // adds v when new and shows the count
  void showReferenceCount();

  RunCounters& counters_;
  ReferenceSet& references_;
  ScanObserver observer_;
  std::string inputName_;
};

}  // namespace gronch
