// SPDX-License-Identifier: MIT
#include "console/TerminalKeys.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace gronch {
namespace {

// How long a lone Esc waits for the rest of a sequence before it counts as
// the Esc key.
constexpr int escapeDelayMs = 50;

}  // namespace

TerminalKeys::TerminalKeys(int fd, const TerminalCapabilities& capabilities)
    : fd_(fd), decoder_(capabilities.utf8) {
  for (const auto& [sequence, key] : capabilities.keySequences) decoder_.addSequence(sequence, key);
}

void TerminalKeys::read(int timeoutMs) {
  if (keyboardGone_) return;
  if (decoder_.waiting()) {
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - partialSince_)
                            .count();
    // A partial sequence gets 50 ms from when it began: if it started 30 ms ago, left is 20 and a
    // timeout of 200 is cut to 20, so a lone Esc is not held for the full wait.
    const int left = escapeDelayMs - static_cast<int>(waited);
    if (left <= 0) {
      decoder_.flush(keys_);
      return;
    }
    if (timeoutMs > left) timeoutMs = left;
  }
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return;
  char bytes[4096];
  const ssize_t n = ::read(fd_, bytes, sizeof bytes);
  if (n <= 0) {
    // End of input or a real error ends the keyboard for good; an interrupted or empty read leaves
    // it open for the next call.
    if (n == 0 || (errno != EINTR && errno != EAGAIN)) keyboardGone_ = true;
    return;
  }
  const bool wasWaiting = decoder_.waiting();
  decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(n)), keys_);
  // Stamped only when waiting starts, so further bytes of one sequence do not extend its time.
  if (decoder_.waiting() && !wasWaiting) partialSince_ = std::chrono::steady_clock::now();
}

std::string TerminalKeys::take() {
  if (keys_.empty()) return {};
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

}  // namespace gronch
