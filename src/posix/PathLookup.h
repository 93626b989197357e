// SPDX-License-Identifier: MIT
// Names typed in the dialog are upper-cased, as on a case-insensitive disk.
// These functions find the file that such a name means on a case-sensitive
// Unix file system.
#pragma once

#include <string>

namespace gronch {

// Resolves each component of path the way a case-insensitive disk would:
// an entry with exactly that name wins; otherwise the first entry, in byte
// order, whose name is equal ignoring ASCII case. A component that matches
// nothing, and everything after it, is kept exactly as given.
std::string resolvePathCase(const std::string& path);

}  // namespace gronch
