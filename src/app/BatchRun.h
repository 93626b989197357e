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

// Crunches the program or the files of c (Mode Crunch or InPlace). Returns
// the exit status: 0 when every program was written, 1 when any failed.
// When the reader of standard output goes away (EPIPE), the run ends at
// once, without a message, with readerGoneStatus.
int runBatch(const CommandLine& c, std::FILE* messages = stderr);

}  // namespace gronch
