// SPDX-License-Identifier: MIT
#include "posix/FileErrors.h"

#include <cerrno>

namespace gronch {
namespace {

// The conditions that mean the same on both sides.
bool deviceNotReady(int err) { return err == ENXIO || err == ENODEV || err == ENOMEDIUM; }
bool tooManyFiles(int err) { return err == EMFILE || err == ENFILE; }
bool notOpen(int err) { return err == EBADF; }

}  // namespace

ErrorCode inputErrorCode(int err) {
  if (err == ENOENT || err == ENOTDIR) return errors::fileNotFound;
  if (err == EISDIR || err == EACCES || err == EPERM) return errors::pathFileAccessError;
  if (tooManyFiles(err)) return errors::tooManyFiles;
  if (notOpen(err)) return errors::badFileNumber;
  if (deviceNotReady(err)) return errors::driveNotReady;
  if (err == EIO) return errors::mediaError;
  if (err == ENAMETOOLONG || err == ELOOP) return errors::badFileName;
  return errors::deviceIoError;
}

ErrorCode outputErrorCode(int err, FileStep step) {
  // No room: for a new file in a full directory as well as for its data.
  if (err == ENOSPC || err == EDQUOT || err == EFBIG) return errors::diskFull;
  if (tooManyFiles(err)) return errors::tooManyFiles;
  if (notOpen(err)) return errors::badFileNumber;
  if (err == EROFS || err == EACCES || err == EPERM) return errors::writeProtected;
  if (deviceNotReady(err)) return errors::driveNotReady;
  if (err == EIO) return errors::mediaError;
  if (step == FileStep::create && (err == ENOENT || err == ENOTDIR)) return errors::pathNotFound;
  if (err == ENAMETOOLONG || err == ELOOP) return errors::badFileName;
  return errors::deviceIoError;
}

}  // namespace gronch
