// SPDX-License-Identifier: MIT
// Staging faults that root would not meet: permissions, and the limit on
// open files, are tried in a forked child so the test process is untouched.
#pragma once

#include <filesystem>
#include <functional>

namespace gronch::testing {

// The ErrorCode that step raises (0 when it raises nothing), run in a child
// process. With dropRoot, when the tests run as root, the child first
// becomes the user "nobody" so that file permissions apply to it; the
// directories from dir up to root (a test's own temporary directory) are
// opened for that user to pass through. Returns -1 when the child cannot be
// set up, for instance when nobody cannot reach dir.
int errorCodeInChild(const std::function<void()>& step, bool dropRoot = false,
                     const std::filesystem::path& dir = {}, const std::filesystem::path& root = {},
                     long maxOpenFiles = -1);

}  // namespace gronch::testing
