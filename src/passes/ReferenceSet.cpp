// SPDX-License-Identifier: MIT
#include "passes/ReferenceSet.h"

#include <algorithm>

namespace gronch {

// Answers for values the bitmap cannot hold from a hash set, and keeps the ERL thresholds sorted
// so that inserting and range queries can both use binary search.
bool LineNumberLookup::otherContains(LineNumber v) const { return other_.count(v) != 0; }

bool LineNumberLookup::otherInsert(LineNumber v) { return other_.insert(v).second; }

void ReferenceSet::addErlThreshold(LineNumber v) {
  const auto at = std::lower_bound(thresholds_.begin(), thresholds_.end(), v);
  if (at == thresholds_.end() || *at != v) thresholds_.insert(at, v);
}

bool ReferenceSet::thresholdWithin(LineNumber from, LineNumber to) const {
  const auto at = std::lower_bound(thresholds_.begin(), thresholds_.end(), from);
  return at != thresholds_.end() && *at < to;
}

}  // namespace gronch
