#include "refs/ReferenceSet.h"

#include <algorithm>
#include <functional>

namespace gronch {

bool ReferenceSet::contains(LineNumber v) const {
  if (isWhole(v)) return wholeSeen_.test(static_cast<std::size_t>(v));
  return otherSeen_.count(v) != 0;
}

void ReferenceSet::add(LineNumber v) {
  values_.push_back(v);
  if (isWhole(v))
    wholeSeen_.set(static_cast<std::size_t>(v));
  else
    otherSeen_.insert(v);
  pending_ = values_.size();
}

// Takes a passed value out of the lookup, so that contains() answers for the
// pending slots only. A bit costs nothing to clear.
void ReferenceSet::forget(LineNumber v) {
  if (isWhole(v))
    wholeSeen_.reset(static_cast<std::size_t>(v));
  else
    otherSeen_.erase(v);
}

// The values are unique, so any correct sort gives the one order a plain
// exchange sort would give.
void ReferenceSet::orderDescending() {
  std::sort(values_.begin(), values_.begin() + static_cast<std::ptrdiff_t>(pending_),
            std::greater<LineNumber>());
}

bool ReferenceSet::nextReferenced(LineNumber line) {
  // Slot n (the smallest pending value) sits at the back of the vector.
  while (pending_ > 0 && values_[pending_ - 1] < line) {
    forget(values_[pending_ - 1]);
    --pending_;
  }
  if (pending_ > 0 && values_[pending_ - 1] == line) {
    forget(values_[pending_ - 1]);
    --pending_;
    return true;
  }
  return false;
}

void ReferenceSet::clear() {
  values_.clear();
  wholeSeen_.reset();
  otherSeen_.clear();
  pending_ = 0;
}

}  // namespace gronch
