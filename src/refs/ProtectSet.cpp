#include "refs/ProtectSet.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace gronch {

namespace {
int clampedCount(int k) { return std::clamp(k, 0, ProtectSet::capacity); }
}  // namespace

void ProtectSet::store(int slot, LineNumber v) {
  if (slot < 0 || slot > capacity) throw std::out_of_range("protected-line slot out of range");
  slots_[static_cast<size_t>(slot)] = v;
  // A stored value may land among the accepted ones; the order is no longer known.
  if (slot < accepted_) sortedCount_ = -1;
}

bool ProtectSet::offer(LineNumber v) {
  const int k = accepted_;
  store(k, v);
  if (!(v > 0) || k >= capacity) return false;
  accepted_ = k + 1;
  return true;
}

void ProtectSet::protectRange(LineNumber first, LineNumber last) {
  ranges_.emplace_back(first, last);
  rangesOrdered_ = false;
}

void ProtectSet::orderAscending() {
  const int k = clampedCount(accepted_);
  std::sort(slots_.begin(), slots_.begin() + k);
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
Protection ProtectSet::protectStep(LineNumber line) const {
  const int k = clampedCount(accepted_);
  const auto first = slots_.begin();
  const auto last = slots_.begin() + k;
  bool found;
  if (sortedCount_ == accepted_)
    found = std::binary_search(first, last, line);
  else
    found = std::find(first, last, line) != last;
  if (!found && !ranges_.empty()) found = inRange(line);
  return found ? Protection::Protected : Protection::NotProtected;
}

void ProtectSet::clear() {
  slots_.fill(0);
  accepted_ = 0;
  sortedCount_ = -1;
  ranges_.clear();
  rangesOrdered_ = true;
}

}  // namespace gronch
