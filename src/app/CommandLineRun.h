// SPDX-License-Identifier: MIT
// The command line's run: both passes over each program named, exactly as
// the dialog runs them, with no screen and no tones. Failures are reported
// one line each on standard error; the other programs still run.
#pragma once

#include <cstdio>

#include "app/CommandLine.h"

namespace gronch {

// The status after a reader of standard output went away, as a filter
// killed by SIGPIPE reports it: 128 + 13.
inline constexpr int readerGoneStatus = 141;

// Crunches the program or the files of c (Mode Crunch, InPlace or Check).
// A file crunched in place whose crunch is its very bytes is left as it is
// ("unchanged" in its summary). Returns the exit status: 0 when every
// program was written or left as it was, 1 when any failed or, with Check,
// when any would change. When the reader of standard output goes away
// (EPIPE), the run ends at once, without a message, with readerGoneStatus.
int runCommandLine(const CommandLine& c, std::FILE* messages = stderr);

}  // namespace gronch
