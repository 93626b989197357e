// SPDX-License-Identifier: MIT
// The line numbers that the program refers to, filled in pass 1. Pass 2
// asks by membership, so lines out of order or repeated are answered as well
// as lines in ascending order.
#pragma once

#include <bitset>
#include <unordered_set>
#include <vector>

#include "basictext/Types.h"

namespace gronch {

// Membership of line numbers: whole numbers 0 to 65535, every line number
// BASIC allows, are bits of a fixed bitmap, so the memory does not grow with
// the program; any other value (a fraction, a negative or a huge number)
// goes into a hash set.
class LineNumberLookup {
 public:
  bool contains(LineNumber v) const {
    if (isWhole(v)) return whole_[static_cast<std::size_t>(v)];
    return otherContains(v);
  }
  // True when v was not held before.
  bool insert(LineNumber v) {
    if (!isWhole(v)) return otherInsert(v);
    auto bit = whole_[static_cast<std::size_t>(v)];
    if (bit) return false;
    bit = true;
    return true;
  }

 private:
  // Out of line: the hash set's code would weigh on every caller.
  bool otherContains(LineNumber v) const;
  bool otherInsert(LineNumber v);

  static constexpr int largestWhole = 65535;
  static bool isWhole(LineNumber v) {
    return v >= 0 && v <= largestWhole && static_cast<LineNumber>(static_cast<int>(v)) == v;
  }
  std::bitset<largestWhole + 1> whole_;
  std::unordered_set<LineNumber> other_;
};

// Why no line of the program may be joined onto another, when one is.
enum class JoinRefusal {
  none,
  // ERL in arithmetic (ERL \ 100), or compared by < or > with what is no
  // number: the program tells lines apart by numbers it works out.
  computesWithErl,
  // MERGE or CHAIN MERGE brings in lines that may fall between joined lines
  // or call lines that nothing here names.
  mergesLines,
};

class ReferenceSet {
 public:
  bool contains(LineNumber v) const { return seen_.contains(v); }
  // Adds v unless it is held already; true when it was new.
  bool add(LineNumber v) {
    if (!seen_.insert(v)) return false;
    ++count_;
    return true;
  }
  int count() const { return count_; }
  // True when something refers to the line: it must begin a line of its own.
  bool isReferenced(LineNumber line) const { return seen_.contains(line); }

  // A line that nothing may be joined behind: the program tells its
  // statements from those of the lines after it by its number (a number
  // compared with ERL, the last line of a DELETE range).
  void addLineEnd(LineNumber v) { ends_.insert(v); }
  bool endsLine(LineNumber line) const { return ends_.contains(line); }

  // ERL compared by <, >, <= or >= with v: the lines up to v and the lines
  // past it must not share an output line.
  void addErlThreshold(LineNumber v);
  // True when a threshold lies in [from, to): a line numbered `to` must not
  // be joined behind one numbered `from`. Inline: pass 2 asks before every
  // join, and most programs have no threshold.
  bool separates(LineNumber from, LineNumber to) const {
    return !thresholds_.empty() && thresholdWithin(from, to);
  }

  // The first reason given is kept.
  void refuseJoining(JoinRefusal why) {
    if (refusal_ == JoinRefusal::none) refusal_ = why;
  }
  JoinRefusal joiningRefused() const { return refusal_; }

 private:
  // The numbers themselves live in the lookup only: pass 2 asks by number,
  // so their order is never needed and nothing is sorted.
  bool thresholdWithin(LineNumber from, LineNumber to) const;

  int count_ = 0;
  LineNumberLookup seen_;
  LineNumberLookup ends_;
  std::vector<LineNumber> thresholds_;  // ascending, each once; a few at most
  JoinRefusal refusal_ = JoinRefusal::none;
};

}  // namespace gronch
