#include "app/CrunchInput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "basictext/FileErrors.h"
#include "posix/StandardStreams.h"

namespace gronch {
namespace {

// Standard input for the passes: a descriptor of its own, so that closing
// the input after a pass leaves descriptor 0 open.
FileDescriptor standardInput() {
  if (standardStreams::closedAtStart(STDIN_FILENO)) throw BasicError(errors::badFileNumber);
  FileDescriptor fd(fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0));
  if (!fd) throw inputError(errno);
  return fd;
}

}  // namespace

// Pass 1 keeps the bytes of an input that cannot be read twice, such as
// standard input; pass 2 reads them again.
void FileInput::open() {
  if (source_.kind == Source::Kind::standardInput)
    files_.openInput(standardInput());
  else
    files_.openInput(source_.path);
}

void FileInput::notePassOne(CrunchOutcome& outcome) const {
  outcome.inputBytes = static_cast<long long>(files_.inputBytesRead());
  if (files_.inputIsTokenized()) outcome.asciiFormBytes = static_cast<long long>(files_.asciiFormBytes());
}

}  // namespace gronch
