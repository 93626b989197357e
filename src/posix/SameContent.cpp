// SPDX-License-Identifier: MIT
#include "posix/SameContent.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "posix/FileErrors.h"

namespace gronch {
namespace {

constexpr std::size_t blockSize = 64 * 1024;

}  // namespace

SameContent::SameContent(const std::string& path)
    : fd_(openFile(path.c_str(), O_RDONLY | O_CLOEXEC)), buffer_(new char[blockSize]) {
  if (!fd_) throw inputError(errno);
}

bool SameContent::refill() {
  const ssize_t n = retryOnInterrupt([&] { return ::read(fd_.get(), buffer_.get(), blockSize); });
  if (n < 0) throw inputError(errno);
  // At the end of the file both become 0, so the block still counts as used up.
  at_ = 0;
  size_ = static_cast<std::size_t>(n);
  return n > 0;
}

bool SameContent::matches(std::string_view bytes) {
  while (!bytes.empty()) {
    if (at_ == size_ && !refill()) return false;  // the file is shorter
    // A line may straddle two blocks: with 10 bytes left in the block and 30 in the line, 10 are
    // compared now and 20 after a refill.
    const std::size_t n = std::min(bytes.size(), size_ - at_);
    if (std::memcmp(bytes.data(), buffer_.get() + at_, n) != 0) return false;
    at_ += n;
    bytes.remove_prefix(n);
  }
  return true;
}

// Bytes left over in the block, or one more read that yields some, mean the file is longer than
// the output.
bool SameContent::same() {
  if (!same_) return false;
  // The file must end where the output ends.
  same_ = at_ == size_ && !refill();
  return same_;
}

}  // namespace gronch
