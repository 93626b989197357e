// SPDX-License-Identifier: MIT
#include "console/Speaker.h"

#include <linux/kd.h>
#include <poll.h>
#include <sys/ioctl.h>

#include <chrono>

#include "console/TerminalSession.h"
#include "posix/Termination.h"

namespace gronch {

void Speaker::bell() const {
  if (!muted_) writeToTerminal(fd_, bell_);
}

// The console's own tone generator: the period in ticks of the PC timer
// (1193180 Hz) in the low half, the duration in milliseconds above it.
bool Speaker::consoleTone(int hertz, long ms) const {
  if (!virtualConsole_ || hertz <= 0) return false;
  const long period = 1193180L / hertz;
  if (period <= 0 || period >= 65536 || ms >= 65536) return false;
  return ioctl(fd_, KDMKTONE, static_cast<unsigned long>((ms << 16) | period)) == 0;
}

void Speaker::tone(int hertz, int ticks) const {
  if (ticks <= 0) return;
  const auto ms = static_cast<long>(ticks * 1000.0 / 18.2 + 0.5);
  if (!consoleTone(hertz, ms)) bell();
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    termination::checkPoint();
    poll(nullptr, 0, static_cast<int>(left.count()));
  }
}

}  // namespace gronch
