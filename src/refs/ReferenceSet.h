// The line numbers that the program refers to. Filled in pass 1 in the order
// of first occurrence, ordered largest first between the passes, and consumed
// from its small end in pass 2 as the input lines go by in ascending order.
#pragma once

#include <bitset>
#include <unordered_set>
#include <vector>

#include "basictext/Types.h"

namespace gronch {

class ReferenceSet {
 public:
  bool contains(LineNumber v) const;
  void add(LineNumber v);  // only for a value not yet present; never 0
  int count() const { return static_cast<int>(pending_); }
  void orderDescending();
  // True when line is the next pending reference, which it then consumes;
  // passed references (lines that do not exist) are dropped on the way.
  bool nextReferenced(LineNumber line);
  void clear();

  // Slot i (1-based), for tests: after ordering, slot 1 is the largest.
  LineNumber slot(int i) const { return values_[static_cast<size_t>(i - 1)]; }

 private:
  // The lookup behind contains(): pass 1 asks for every number it finds, and
  // a program may name tens of thousands of distinct targets. Whole numbers
  // 1 to 65535, every line number BASIC allows, are bits of a fixed bitmap,
  // so the memory does not grow with the program; any other value (a
  // fraction, a negative or a huge number) goes into a hash set.
  static constexpr int largestWhole = 65535;
  static bool isWhole(LineNumber v) {
    return v >= 1 && v <= largestWhole && static_cast<LineNumber>(static_cast<int>(v)) == v;
  }
  void forget(LineNumber v);

  std::vector<LineNumber> values_;
  std::bitset<largestWhole + 1> wholeSeen_;
  std::unordered_set<LineNumber> otherSeen_;
  size_t pending_ = 0;  // the count n: slots 1..n are still pending
};

}  // namespace gronch
