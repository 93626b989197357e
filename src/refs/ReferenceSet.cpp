#include "refs/ReferenceSet.h"

#include <algorithm>
#include <functional>

namespace gronch {

void ReferenceSet::add(LineNumber v) {
  values_.push_back(v);
  seen_.insert(v);
}

// The values are unique, so any correct sort gives the one order a plain
// exchange sort would give.
void ReferenceSet::orderDescending() {
  std::sort(values_.begin(), values_.end(), std::greater<LineNumber>());
}

}  // namespace gronch
