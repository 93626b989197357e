// SPDX-License-Identifier: MIT
// A fresh file beside the one it is to replace, owned by a guard: it is
// removed on every way out - an error, an exception, the guard's end, and a
// signal - unless it was renamed into place.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "posix/Posix.h"

namespace gronch {

class TemporaryFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile() { remove(); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Creates an empty file with a unique name in directory, open for writing,
  // with mode as open(2) takes it: the kernel applies the umask, or the
  // directory's default ACL, as for any new file. Returns 0, or the errno of
  // the failure. The name is made before the file: nothing is allocated
  // between the creation and the moment the guard owns the file. One guard
  // owns a file at a time.
  int create(const std::filesystem::path& directory, mode_t mode);
  bool owns() const noexcept { return owned_; }
  int fd() const noexcept { return fd_.get(); }
  // Closes the descriptor; returns 0 or the errno of close(2).
  int close() noexcept { return fd_.close(); }
  // Renames the file over target; once done, it is no longer the guard's to
  // remove. Returns 0 or the errno of rename(2).
  int renameOver(const std::string& target) noexcept;
  // Closes and removes the file, if the guard still owns one.
  void remove() noexcept;

  // Async-signal-safe: removes the file a guard owns, if any. The cleanup
  // that a signal ending the program runs.
  static void removeOnSignal() noexcept;

 private:
  FileDescriptor fd_;
  std::string path_;
  bool owned_ = false;  // the file exists under path_ and is the guard's
};

}  // namespace gronch
