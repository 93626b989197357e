/*
 * Looks up and inserts line numbers in other_.
 */
#include "refs/ReferenceSet.h"

namespace gronch {

bool LineNumberLookup::otherContains(LineNumber v) const { return other_.count(v) != 0; }

// False when v was already present.
bool LineNumberLookup::otherInsert(LineNumber v) { return other_.insert(v).second; }

}  // namespace gronch
