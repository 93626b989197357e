// SPDX-License-Identifier: MIT
#include "posix/TemporaryFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "posix/Termination.h"

namespace gronch {
namespace {

// The owned file's path, kept where a signal handler can reach it without
// allocating.
char signalPath[4096 + 32];
volatile std::sig_atomic_t signalPathSet = 0;

// The end of the name that is chosen at random, and how often a name that is
// taken is chosen anew.
constexpr std::size_t randomLetters = 6;
constexpr int maxAttempts = 100;

// Puts randomLetters letters and digits at name; false, with errno set, when
// the system has no randomness to give.
bool fillWithRandomLetters(char* name) {
  static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[randomLetters];
  const ssize_t n = retryOnInterrupt([&] { return getrandom(bytes, sizeof bytes, 0); });
  if (n != static_cast<ssize_t>(sizeof bytes)) {
    if (n >= 0) errno = EIO;
    return false;
  }
  for (std::size_t i = 0; i < randomLetters; ++i) name[i] = letters[bytes[i] % (sizeof letters - 1)];
  return true;
}

}  // namespace

int TemporaryFile::create(const std::filesystem::path& directory, mode_t mode) {
  remove();
  path_ = (directory / ".gronch-XXXXXX").string();
  if (path_.size() >= sizeof signalPath) return ENAMETOOLONG;
  termination::setCleanup(termination::CleanupKind::files, removeOnSignal);
  char* const name = path_.data() + path_.size() - randomLetters;
  for (int attempt = 0; attempt < maxAttempts; ++attempt) {
    if (!fillWithRandomLetters(name)) return errno;
    // The file and the handlers' record of it come into being together.
    termination::SignalsHeld held;
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST || errno == EINTR) continue;
      return errno;
    }
    std::memcpy(signalPath, path_.c_str(), path_.size() + 1);
    signalPathSet = 1;
    fd_.reset(fd);
    owned_ = true;
    return 0;
  }
  return EEXIST;
}

int TemporaryFile::renameOver(const std::string& target) noexcept {
  termination::SignalsHeld held;
  if (::rename(path_.c_str(), target.c_str()) != 0) return errno;
  owned_ = false;
  signalPathSet = 0;
  return 0;
}

void TemporaryFile::remove() noexcept {
  fd_.reset();
  if (!owned_) return;
  termination::SignalsHeld held;
  owned_ = false;
  signalPathSet = 0;
  ::unlink(path_.c_str());
}

void TemporaryFile::removeOnSignal() noexcept {
  if (signalPathSet) {
    signalPathSet = 0;
    ::unlink(signalPath);
  }
}

}  // namespace gronch
