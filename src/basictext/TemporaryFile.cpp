#include "basictext/TemporaryFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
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

}  // namespace

int TemporaryFile::create(const std::filesystem::path& directory) {
  remove();
  path_ = (directory / ".gronch-XXXXXX").string();
  if (path_.size() >= sizeof signalPath) return ENAMETOOLONG;
  termination::setCleanup(termination::CleanupKind::files, removeOnSignal);
  // The file and the handlers' record of it come into being together.
  termination::SignalsHeld held;
  const int fd = mkostemp(path_.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  std::memcpy(signalPath, path_.c_str(), path_.size() + 1);
  signalPathSet = 1;
  fd_.reset(fd);
  owned_ = true;
  return 0;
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
