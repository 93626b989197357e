/*
 * Supplies the input's bytes in chunks and lets the same input be read twice. Both open() methods
 * end in startReading(), after which nextChunk() yields chunks until an empty one marks the end. A
 * regular file opened by name is opened again from path_ by reopen(); any other input, including
 * one given as a descriptor, is copied into kept_ while it is first read and replayed from there.
 */
#include "basictext/ProgramInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "basictext/FileErrors.h"
#include "basictext/PathLookup.h"

namespace gronch {
namespace {

constexpr std::size_t bufferSize = 64 * 1024;

}  // namespace

ProgramInput::ProgramInput() = default;
ProgramInput::~ProgramInput() = default;

void ProgramInput::open(const std::string& name) {
  forget();
  std::string path = resolvePathCase(name);
  // Opening a FIFO waits for its writer: the screen is shown first.
  struct stat st;
  if (beforeBlockingRead_ && stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    beforeBlockingRead_();
  FileDescriptor fd = openFile(path.c_str(), O_RDONLY);
  if (!fd) throw BasicError(inputErrorCode(errno));
  if (fstat(fd.get(), &st) != 0) throw BasicError(inputErrorCode(errno));
  if (S_ISDIR(st.st_mode)) throw BasicError(inputErrorCode(EISDIR));
  const bool regular = S_ISREG(st.st_mode);
  if (regular) path_ = std::move(path);
  startReading(std::move(fd), !regular);
}

void ProgramInput::open(FileDescriptor fd) {
  forget();
  struct stat st;
  if (fstat(fd.get(), &st) != 0) throw BasicError(inputErrorCode(errno));
  if (S_ISDIR(st.st_mode)) throw BasicError(inputErrorCode(EISDIR));
  startReading(std::move(fd), true);
}

void ProgramInput::startReading(FileDescriptor fd, bool keep) {
  if (!buffer_) buffer_.reset(new char[bufferSize]);
  struct stat st;
  // When fstat fails, the input counts as one that may block, so the hook still runs before each
  // read.
  mayBlock_ = fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode);
  fd_ = std::move(fd);
  keep_ = keep;
  fromKept_ = false;
  bytesRead_ = 0;
}

void ProgramInput::reopen() {
  close();
  bytesRead_ = 0;
  if (keep_) {
    // Pass 1 kept every byte it read; pass 2 reads them from memory.
    fromKept_ = true;
    keptHandedOut_ = false;
    return;
  }
  FileDescriptor fd = openFile(path_.c_str(), O_RDONLY);
  if (!fd) throw BasicError(inputErrorCode(errno));
  fd_ = std::move(fd);
  mayBlock_ = false;
}

std::string_view ProgramInput::nextChunk() {
  std::string_view chunk;
  if (fromKept_) {
    if (keptHandedOut_) return {};
    // The kept bytes go out as one single chunk; the flag makes the next call report the end.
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
    // With kept_ exactly at the bound, room is 0 and one byte is asked for: reading none is a
    // normal end, reading one raises the error below.
    wanted = std::min(wanted, room + 1);
  }
  const ssize_t n = retryOnInterrupt([&] { return ::read(fd_.get(), buffer_.get(), wanted); });
  if (n < 0) throw BasicError(inputErrorCode(errno));
  const std::string_view chunk(buffer_.get(), static_cast<std::size_t>(n));
  if (keep_) {
    if (kept_.size() + chunk.size() > maxKeptInputBytes) throw BasicError(errors::outOfMemory);
    kept_.append(chunk);
  }
  return chunk;
}

void ProgramInput::close() noexcept { fd_.reset(); }

void ProgramInput::forget() noexcept {
  close();
  path_.clear();
  keep_ = false;
  fromKept_ = false;
  keptHandedOut_ = false;
  // Swapping with an empty string gives the memory back, which clear() need not do.
  std::string().swap(kept_);
}

}  // namespace gronch
