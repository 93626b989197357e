// Every signal whose default action ends the process - Ctrl-C, SIGTERM,
// SIGHUP, SIGQUIT and the rest - ends the program with the same cleanup:
// the temporary output is removed, the terminal restored, and the exit
// status is 128 + signal. A crash signal does the same and then dies of its
// signal. SIGXFSZ is ignored, so that a file-size limit shows up as a failed
// write (the disk-full error); SIGPIPE is ignored, so that a closed standard
// output or error changes nothing about the run.
#pragma once

namespace gronch {

void installSignalHandlers();

}  // namespace gronch
