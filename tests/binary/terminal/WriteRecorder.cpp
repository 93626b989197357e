// SPDX-License-Identifier: MIT
// Loaded into the program under test with LD_PRELOAD: records each write to
// standard output, as it was made, into the file named by GRONCH_WRITE_LOG
// (a 4-byte length, then the bytes), so that a test can see how the bytes
// were grouped into writes.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

using WriteFunction = ssize_t (*)(int, const void*, size_t);

WriteFunction realWrite() {
  static WriteFunction real = reinterpret_cast<WriteFunction>(dlsym(RTLD_NEXT, "write"));
  return real;
}

int logFd() {
  static int fd = [] {
    const char* path = std::getenv("GRONCH_WRITE_LOG");
    return path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600) : -1;
  }();
  return fd;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* bytes, size_t count) {
  const ssize_t written = realWrite()(fd, bytes, count);
  if (fd == STDOUT_FILENO && written > 0 && logFd() >= 0) {
    const auto length = static_cast<std::uint32_t>(written);
    realWrite()(logFd(), &length, sizeof length);
    realWrite()(logFd(), bytes, static_cast<size_t>(written));
  }
  return written;
}
