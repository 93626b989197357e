// Ctrl-C, SIGTERM and SIGHUP end the program at once: the temporary output
// is removed, the terminal restored, and the exit status is 128 + signal.
// A crash signal does the same and then dies of its signal.
#pragma once

namespace gronch {

void installSignalHandlers();

}  // namespace gronch
