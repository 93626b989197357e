// SPDX-License-Identifier: MIT
// Descriptors 0, 1 and 2 as the program found them. One that was closed is
// opened on /dev/null at the very start, before anything else opens a file,
// so that no file of the program takes its number: a message meant for
// standard error would otherwise land in the output program, and a read of
// standard input in a file of its own. A closed stream named as the input or
// the output is then an error, never an empty program or one written nowhere.
#pragma once

namespace gronch::standardStreams {

// Opens each of 0, 1 and 2 that is closed on /dev/null, and notes it.
void openClosedOnes() noexcept;

// Whether descriptor fd (0, 1 or 2) was closed when the program started.
bool closedAtStart(int fd) noexcept;

}  // namespace gronch::standardStreams
