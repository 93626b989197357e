// Every signal whose default action ends the process - Ctrl-C, SIGTERM,
// SIGHUP, SIGQUIT and the rest - ends the program with the same cleanup:
// the temporary output is removed, the terminal restored, and the exit
// status is 128 + signal. A crash signal does the same and then dies of its
// signal. SIGXFSZ is ignored, so that a file-size limit shows up as a failed
// write (the disk-full error); SIGPIPE is ignored, so that a closed standard
// output or error is a failed write (EPIPE), which the dialog carries on
// past and which ends a command-line run quietly.
//
// While the full screen is up, the handler only notes the signal and the
// main loop ends the program, so that the last screen stays readable as
// after a normal end (TerminationRequest.h); a second signal, or a main loop
// that does not respond within a second, ends it at once.
#pragma once

namespace gronch {

void installSignalHandlers();

}  // namespace gronch
