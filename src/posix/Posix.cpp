// SPDX-License-Identifier: MIT
#include "posix/Posix.h"

#include <fcntl.h>
#include <unistd.h>

namespace gronch {

void FileDescriptor::reset(int fd) noexcept {
  // Resetting to the number already held must not close it, or fd_ would be stale.
  if (fd_ >= 0 && fd_ != fd) ::close(fd_);
  fd_ = fd;
}

int FileDescriptor::close() noexcept {
  if (fd_ < 0) return 0;
  // release() empties the object first, so the destructor cannot close this number again, even
  // after an error.
  const int result = ::close(release());
  return result == 0 || errno == EINTR ? 0 : errno;
}

FileDescriptor openFile(const char* path, int flags) {
  return FileDescriptor(retryOnInterrupt([&] { return ::open(path, flags | O_CLOEXEC); }));
}

int writeAll(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t n = retryOnInterrupt([&] { return ::write(fd, bytes.data(), bytes.size()); });
    if (n < 0) return errno;
    if (n == 0) return EIO;  // a write that makes no progress would loop forever
    // A write of 3 bytes out of 10 leaves 7 for the next pass.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace gronch
