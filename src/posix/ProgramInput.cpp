// SPDX-License-Identifier: MIT
#include "posix/ProgramInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include <xxhash.h>
#if GRONCH_XXH3_DISPATCH
#include <xxh_x86dispatch.h>
#endif

#include "posix/FileErrors.h"
#include "posix/PathLookup.h"
#include "posix/Termination.h"

namespace gronch {
namespace {

constexpr std::size_t bufferSize = 64 * 1024;

void freeHashState(XXH3_state_t* state) { XXH3_freeState(state); }

// The library's x86 build picks the widest vectors this processor has; the
// hash is the same either way.
void hashMore(XXH3_state_t* state, std::string_view bytes) {
#if GRONCH_XXH3_DISPATCH
  XXH3_64bits_update_dispatch(state, bytes.data(), bytes.size());
#else
  XXH3_64bits_update(state, bytes.data(), bytes.size());
#endif
}

bool sameFile(const struct stat& st, dev_t device, ino_t inode, off_t size, const timespec& modified) {
  return st.st_dev == device && st.st_ino == inode && st.st_size == size &&
         st.st_mtim.tv_sec == modified.tv_sec && st.st_mtim.tv_nsec == modified.tv_nsec;
}

}  // namespace

ProgramInput::ProgramInput() : hash_(nullptr, freeHashState) {}
ProgramInput::~ProgramInput() = default;

void ProgramInput::open(const std::string& name) {
  forget();
  std::string path = resolvePathCase(name);
  // Opening a FIFO waits for its writer: the screen is shown first.
  struct stat st;
  if (beforeBlockingRead_ && stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    beforeBlockingRead_();
  FileDescriptor fd(retryOnInterrupt([&] {
    termination::checkPoint();
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  }));
  if (!fd) throw inputError(errno);
  if (fstat(fd.get(), &st) != 0) throw inputError(errno);
  if (S_ISDIR(st.st_mode)) throw inputError(EISDIR);
  const bool regular = S_ISREG(st.st_mode);
  if (regular) {
    path_ = std::move(path);
    recorded_ = Record{st.st_dev, st.st_ino, st.st_size, st.st_mtim, 0, 0};
    if (!hash_) hash_.reset(XXH3_createState());
    if (!hash_) throw std::bad_alloc();
    XXH3_64bits_reset(hash_.get());
  }
  startReading(std::move(fd), !regular, !regular);
}

void ProgramInput::open(FileDescriptor fd) {
  forget();
  struct stat st;
  if (fstat(fd.get(), &st) != 0) throw inputError(errno);
  if (S_ISDIR(st.st_mode)) throw inputError(EISDIR);
  startReading(std::move(fd), true, !S_ISREG(st.st_mode));
}

void ProgramInput::startReading(FileDescriptor fd, bool keep, bool mayBlock) {
  if (!buffer_) buffer_.reset(new char[bufferSize]);
  mayBlock_ = mayBlock;
  fd_ = std::move(fd);
  keep_ = keep;
  fromKept_ = false;
  bytesRead_ = 0;
}

void ProgramInput::reopen() {
  close();
  const std::size_t passOneBytes = std::exchange(bytesRead_, 0);
  if (keep_) {
    // Pass 1 kept every byte it read; pass 2 reads them from memory.
    fromKept_ = true;
    keptHandedOut_ = false;
    return;
  }
  if (path_.empty() || !hash_) throw BasicError(errors::fileNotFound);  // pass 1 never ran
  recorded_.bytes = passOneBytes;
  recorded_.hash = XXH3_64bits_digest(hash_.get());
  FileDescriptor fd = openFile(path_.c_str(), O_RDONLY);
  // The file pass 1 read is gone or has been replaced: pass 2 would read
  // another program.
  if (!fd) throw errno == ENOENT ? BasicError(errors::inputChanged) : inputError(errno);
  struct stat st;
  if (fstat(fd.get(), &st) != 0) throw inputError(errno);
  if (!sameFile(st, recorded_.device, recorded_.inode, recorded_.size, recorded_.modified))
    throw BasicError(errors::inputChanged);
  XXH3_64bits_reset(hash_.get());
  checkPending_ = true;
  fd_ = std::move(fd);
  mayBlock_ = false;
}

void ProgramInput::checkSameAsPassOne() {
  if (!checkPending_) return;
  checkPending_ = false;
  if (bytesRead_ != recorded_.bytes || XXH3_64bits_digest(hash_.get()) != recorded_.hash)
    throw BasicError(errors::inputChanged);
}

void ProgramInput::checkUnchangedOnDisk() const {
  if (path_.empty()) return;
  struct stat st;
  if (stat(path_.c_str(), &st) != 0 ||
      !sameFile(st, recorded_.device, recorded_.inode, recorded_.size, recorded_.modified))
    throw BasicError(errors::inputChanged);
}

std::string_view ProgramInput::nextChunk() {
  std::string_view chunk;
  if (fromKept_) {
    if (keptHandedOut_) return {};
    keptHandedOut_ = true;
    chunk = kept_;
  } else {
    if (!fd_) return {};
    chunk = readChunk();
  }
  bytesRead_ += chunk.size();
  return chunk;
}

std::string_view ProgramInput::readChunk() {
  // A regular file never keeps the program waiting; a pipe or terminal may.
  if (beforeBlockingRead_ && mayBlock_) beforeBlockingRead_();
  std::size_t wanted = bufferSize;
  if (keep_) {
    // One byte past the bound is enough to know the input is too large.
    const std::size_t room = maxKeptInputBytes - std::min(kept_.size(), maxKeptInputBytes);
    wanted = std::min(wanted, room + 1);
  }
  // A read that waits (a pipe, a FIFO) is woken by a termination signal.
  const ssize_t n = retryOnInterrupt([&] {
    termination::checkPoint();
    return ::read(fd_.get(), buffer_.get(), wanted);
  });
  if (n < 0) throw inputError(errno);
  const std::string_view chunk(buffer_.get(), static_cast<std::size_t>(n));
  if (keep_) {
    if (kept_.size() + chunk.size() > maxKeptInputBytes) throw BasicError(errors::outOfMemory);
    kept_.append(chunk);
  } else if (!chunk.empty()) {
    hashMore(hash_.get(), chunk);
  }
  return chunk;
}

void ProgramInput::close() noexcept { fd_.reset(); }

void ProgramInput::forget() noexcept {
  close();
  checkPending_ = false;
  path_.clear();
  keep_ = false;
  fromKept_ = false;
  keptHandedOut_ = false;
  std::string().swap(kept_);
}

}  // namespace gronch
