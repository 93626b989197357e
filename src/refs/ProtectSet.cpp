#include "refs/ProtectSet.h"

#include <algorithm>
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

void ProtectSet::orderAscending() {
  const int k = clampedCount(accepted_);
  std::sort(slots_.begin(), slots_.begin() + k);
  sortedCount_ = accepted_;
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
  return found ? Protection::Protected : Protection::NotProtected;
}

void ProtectSet::clear() {
  slots_.fill(0);
  accepted_ = 0;
  sortedCount_ = -1;
}

}  // namespace gronch
