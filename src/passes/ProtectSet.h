// SPDX-License-Identifier: MIT
// The line numbers the user asked to leave untouched: up to 1000 accepted
// numbers, plus the slot after them that receives the number ending the list.
// The command line adds whole ranges of numbers beside them.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "basictext/Types.h"

namespace gronch {

enum class Protection { NotProtected, Protected };

class ProtectSet {
 public:
  static constexpr int capacity = 1000;

  // One number typed at the protect prompt: stored in the slot after the
  // accepted ones, and accepted when it is above 0 and there is room. True
  // when the prompt is to be shown again.
  bool offer(LineNumber v);
  // Protects every line whose number lies in first..last, both included.
  // Ranges need no slot and have no cap.
  void protectRange(LineNumber first, LineNumber last);
  void orderAscending();
  // The protection test: answers by lookup among the accepted numbers and
  // the ranges. Inline for the rewriter, which asks on every line, most
  // often of a set that protects nothing.
  bool protectsNone() const { return accepted_ == 0 && ranges_.empty(); }
  // What the set holds, as given, for a reader that tests lines its own way.
  std::span<const LineNumber> acceptedNumbers() const {
    return {slots_.data(), static_cast<std::size_t>(accepted_)};
  }
  const std::vector<std::pair<LineNumber, LineNumber>>& ranges() const { return ranges_; }
  Protection protectStep(LineNumber line) const {
    if (accepted_ == 0 && ranges_.empty()) return Protection::NotProtected;
    return lookUp(line);
  }

 private:
  Protection lookUp(LineNumber line) const;
  bool inRange(LineNumber line) const;

  std::array<LineNumber, capacity + 1> slots_{};
  int accepted_ = 0;
  // The accepted count at the last ordering, -1 when slots 0..k-1 are not
  // known to be sorted: then protectStep scans instead of searching.
  int sortedCount_ = -1;
  // Sorted by their first number and merged where they overlap once
  // orderAscending has run; scanned until then.
  std::vector<std::pair<LineNumber, LineNumber>> ranges_;
  bool rangesOrdered_ = true;
};

}  // namespace gronch
