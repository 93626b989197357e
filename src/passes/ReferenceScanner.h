// SPDX-License-Identifier: MIT
// Pass 1: checks that each line looks like ASCII program text, counts it and
// records every line number the program names: the number after THEN, GOTO,
// ELSE, GOSUB, RESUME, RUN, RESTORE, RETURN, GO TO or GO SUB with the
// further numbers of a comma list, a number compared with ERL, both ends of
// a DELETE, LIST, LLIST or EDIT range and the line argument of CHAIN. It
// also notes what keeps lines apart by their numbers: ERL compared by < or >
// (the lines on either side of the number), ERL in arithmetic and MERGE (all
// lines). Words are found in any case outside strings, as the interpreter
// reads keywords, and in upper case inside strings too. The search is
// otherwise textual: a keyword inside a longer word or a remark counts too,
// and a false find only costs a line that is not combined.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "basictext/Types.h"
#include "passes/ReferenceSet.h"
#include "passes/RunCounters.h"
#include "passes/ScanObserver.h"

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

  // The eight keywords of the table, ERL, DELETE, CHAIN, GO (of GO TO and
  // GO SUB), LIST, EDIT and MERGE.
  static constexpr size_t wordCount = 15;

 private:
  void findWords(std::string_view line);
  void findWordsAt(const char* s, size_t n, size_t i, unsigned words);
  void scanKeywords(std::string_view line);
  void scanOtherWords(std::string_view line);
  void scanNumberList(std::string_view line, size_t from);
  void scanGoWord(std::string_view line, size_t at);
  void scanErlComparison(std::string_view line, size_t at);
  void compareErl(bool ordered, std::optional<LineNumber> n, bool alone, bool readAsErl);
  void scanLineRange(std::string_view line, size_t from);
  // The line numbers the interpreter reads at `at` where VAL reads `plain`,
  // all recorded; the last of them, if any.
  std::optional<LineNumber> recordRangeNumbersAsRead(std::string_view line, size_t at, LineNumber plain);
  void scanChainLine(std::string_view line, size_t at);
  void noteMerge(std::string_view line, size_t at);
  void record(LineNumber v);  // adds v when new and shows the count
  void showReferenceCount();

  RunCounters& counters_;
  ReferenceSet& references_;
  ScanObserver observer_;
  std::string inputName_;
  // Where word w was found in the line, 0-based.
  std::span<const int> finds(size_t w) const {
    if ((foundWords_ >> w & 1u) == 0) return {};
    return finds_[w];
  }

  // Where each word was found in the line, 0-based; kept from line to line
  // so that no line allocates. Only the words of foundWords_ (bit w for word
  // w) hold this line's finds.
  std::array<std::vector<int>, wordCount> finds_;
  unsigned foundWords_ = 0;
};

}  // namespace gronch
