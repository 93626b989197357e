// SPDX-License-Identifier: MIT
// The keys typed at the terminal: read raw as they come, decoded, and held
// until taken.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>

#include "console/KeyDecoder.h"
#include "console/TerminalCapabilities.h"

namespace gronch {

class TerminalKeys {
 public:
  TerminalKeys(int fd, const TerminalCapabilities& capabilities);

  // Reads what the keyboard sent, waiting up to timeoutMs for the first byte.
  void read(int timeoutMs);
  bool any() const { return !keys_.empty(); }
  // The oldest key, "" when none is waiting.
  std::string take();
  // The keyboard is gone and no key is left.
  bool ended() const { return keyboardGone_ && keys_.empty(); }
  // Part of a key is read, and more may follow.
  bool partial() const { return decoder_.waiting(); }
  // The terminal's answer to the question for synchronized output, once it came.
  std::optional<bool> synchronizedOutput() const { return decoder_.synchronizedOutput(); }

 private:
  int fd_;
  KeyDecoder decoder_;
  std::deque<std::string> keys_;
  std::chrono::steady_clock::time_point partialSince_{};
  bool keyboardGone_ = false;
};

}  // namespace gronch
