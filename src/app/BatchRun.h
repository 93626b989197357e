// The command line's run: both passes over each program named, exactly as
// the dialog runs them, with no screen and no tones. Failures are reported
// one line each on standard error; the other programs still run.
#pragma once

#include <cstdio>

#include "app/CommandLine.h"

namespace gronch {

// Crunches the program or the files of c (Mode Crunch or InPlace). Returns
// the exit status: 0 when every program was written, 1 when any failed.
int runBatch(const CommandLine& c, std::FILE* messages = stderr);

}  // namespace gronch
