// SPDX-License-Identifier: MIT
// The terminal's bell, and the tone generator of the Linux console.
#pragma once

#include <string>

#include "console/TerminalCapabilities.h"

namespace gronch {

class Speaker {
 public:
  Speaker(int fd, const TerminalCapabilities& capabilities)
      : fd_(fd), virtualConsole_(capabilities.virtualConsole), bell_(capabilities.bell) {}

  void bell() const;
  // A tone of hertz for ticks of the PC clock (18.2 a second): from the
  // console's tone generator, elsewhere the bell. It is heard out before
  // anything else happens, so that the two tones of a pair follow each other.
  void tone(int hertz, int ticks) const;
  // Once the terminal is given back: no bell any more.
  void mute() { muted_ = true; }

 private:
  bool consoleTone(int hertz, long ms) const;

  int fd_;
  bool virtualConsole_;
  std::string bell_;
  bool muted_ = false;
};

}  // namespace gronch
