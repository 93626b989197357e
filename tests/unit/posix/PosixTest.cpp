// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "posix/Posix.h"

namespace gronch {
namespace {

// Moves a pipe descriptor between FileDescriptor objects to see that it stays open until its last
// owner goes, and checks that writeAll returns 0 or the errno value; fcntl with F_GETFD tells
// whether a number is still open.
bool isOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

TEST(FileDescriptor, ExactlyOneOwnerClosesIt) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const int raw = fds[0];
  close(fds[1]);
  {
    FileDescriptor a(raw);
    FileDescriptor b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(b.get(), raw);
    FileDescriptor c;
    c = std::move(b);
    FileDescriptor& same = c;  // through a reference, which compilers do not warn of
    c = std::move(same);       // self-assignment keeps it
    EXPECT_TRUE(isOpen(raw));
  }
  EXPECT_FALSE(isOpen(raw));
}

TEST(WriteAll, WritesEverythingAndReportsTheFailure) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  FileDescriptor readEnd(fds[0]), writeEnd(fds[1]);
  const std::string bytes(1000, 'x');
  EXPECT_EQ(writeAll(writeEnd.get(), bytes), 0);
  std::string got(2000, '\0');
  EXPECT_EQ(read(readEnd.get(), got.data(), got.size()), 1000);
  readEnd.reset();
  // A write to a pipe with no reader raises SIGPIPE, which by default ends the process; ignored,
  // the write fails with EPIPE.
  signal(SIGPIPE, SIG_IGN);
  EXPECT_EQ(writeAll(writeEnd.get(), bytes), EPIPE);
}

}  // namespace
}  // namespace gronch
