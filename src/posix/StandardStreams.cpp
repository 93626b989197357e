// SPDX-License-Identifier: MIT
#include "posix/StandardStreams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace gronch::standardStreams {
namespace {

bool closed[3] = {false, false, false};

}  // namespace

void openClosedOnes() noexcept {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    closed[fd] = true;
    // Those below are open: the lowest free number is this one.
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) close(opened);
  }
}

bool closedAtStart(int fd) noexcept { return fd >= 0 && fd <= 2 && closed[fd]; }

}  // namespace gronch::standardStreams
