#include "refs/ReferenceSet.h"

#include <algorithm>
#include <functional>

namespace gronch {

// A hashed lookup: pass 1 asks for every number it finds, and a program may
// name tens of thousands of distinct targets.
bool ReferenceSet::contains(LineNumber v) const { return seen_.count(v) != 0; }

void ReferenceSet::add(LineNumber v) {
  values_.push_back(v);
  seen_.insert(v);
  pending_ = values_.size();
}

// The values are unique, so any correct sort gives the one order a plain
// exchange sort would give.
void ReferenceSet::orderDescending() {
  std::sort(values_.begin(), values_.begin() + static_cast<std::ptrdiff_t>(pending_),
            std::greater<LineNumber>());
}

bool ReferenceSet::nextReferenced(LineNumber line) {
  // Slot n (the smallest pending value) sits at the back of the vector.
  // Values passed here leave the lookup too, so contains() answers for the
  // pending slots only.
  while (pending_ > 0 && values_[pending_ - 1] < line) {
    seen_.erase(values_[pending_ - 1]);
    --pending_;
  }
  if (pending_ > 0 && values_[pending_ - 1] == line) {
    seen_.erase(values_[pending_ - 1]);
    --pending_;
    return true;
  }
  return false;
}

void ReferenceSet::clear() {
  values_.clear();
  seen_.clear();
  pending_ = 0;
}

}  // namespace gronch
