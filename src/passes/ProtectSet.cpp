// SPDX-License-Identifier: MIT
#include "passes/ProtectSet.h"

#include <algorithm>
#include <iterator>

namespace gronch {

bool ProtectSet::offer(LineNumber v) {
  const int k = accepted_;
  slots_[static_cast<size_t>(k)] = v;  // the slot after the accepted ones
  if (!(v > 0) || k >= capacity) return false;
  accepted_ = k + 1;
  return true;
}

void ProtectSet::protectRange(LineNumber first, LineNumber last) {
  ranges_.emplace_back(first, last);
  rangesOrdered_ = false;
}

void ProtectSet::orderAscending() {
  std::sort(slots_.begin(), slots_.begin() + accepted_);
  sortedCount_ = accepted_;
  std::sort(ranges_.begin(), ranges_.end());
  // Merge overlapping ranges, so that the last range starting at or below a
  // number is the only one that can hold it.
  std::vector<std::pair<LineNumber, LineNumber>> merged;
  for (const auto& r : ranges_) {
    if (!merged.empty() && r.first <= merged.back().second)
      merged.back().second = std::max(merged.back().second, r.second);
    else
      merged.push_back(r);
  }
  ranges_ = std::move(merged);
  rangesOrdered_ = true;
}

bool ProtectSet::inRange(LineNumber line) const {
  if (!rangesOrdered_)
    return std::any_of(ranges_.begin(), ranges_.end(),
                       [line](const auto& r) { return r.first <= line && line <= r.second; });
  auto after = std::upper_bound(ranges_.begin(), ranges_.end(), line,
                                [](LineNumber v, const auto& r) { return v < r.first; });
  return after != ranges_.begin() && line <= std::prev(after)->second;
}

// A line is protected exactly when its number is among the accepted ones.
// After ordering this is a binary search; before it (or after the accepted
// count changed) a plain scan of the accepted slots gives the same answer.
Protection ProtectSet::lookUp(LineNumber line) const {
  const auto first = slots_.begin();
  const auto last = slots_.begin() + accepted_;
  bool found;
  if (sortedCount_ == accepted_)
    found = std::binary_search(first, last, line);
  else
    found = std::find(first, last, line) != last;
  if (!found && !ranges_.empty()) found = inRange(line);
  return found ? Protection::Protected : Protection::NotProtected;
}

}  // namespace gronch
