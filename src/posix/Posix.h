// SPDX-License-Identifier: MIT
// The few POSIX pieces the program's files and streams are built on: a
// descriptor that closes itself, a retry of calls that a signal interrupted,
// and a write of a whole buffer.
#pragma once

#include <cerrno>
#include <string_view>
#include <utility>

namespace gronch {

// Owns one open file descriptor and closes it when destroyed. Move-only.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { reset(); }

  int get() const noexcept { return fd_; }
  explicit operator bool() const noexcept { return fd_ >= 0; }
  // Gives up ownership without closing.
  int release() noexcept { return std::exchange(fd_, -1); }
  // Closes the descriptor held, if any, and takes fd instead.
  void reset(int fd = -1) noexcept;
  // Closes now and reports how: 0, or the errno of close(2). An interrupted
  // close has still closed the descriptor on Linux, so EINTR counts as 0.
  int close() noexcept;

 private:
  int fd_ = -1;
};

// Calls call() again for as long as it fails with EINTR, and returns its
// last result: for the system calls that return -1 and set errno.
template <typename Call>
auto retryOnInterrupt(Call call) {
  for (;;) {
    auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

// open(2) of path, retried when interrupted; an empty descriptor, with errno
// set, when it fails.
FileDescriptor openFile(const char* path, int flags);

// Writes all of bytes to fd across partial writes and interruptions.
// Returns 0, or the errno of the write that failed. Async-signal-safe.
int writeAll(int fd, std::string_view bytes) noexcept;

}  // namespace gronch
