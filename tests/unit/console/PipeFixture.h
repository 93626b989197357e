// SPDX-License-Identifier: MIT
// A headless backend wired to pipes: the input is written and closed up
// front; what the backend writes is collected after the fact.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "console/ScreenBackend.h"

namespace gronch::testing {

class Pipe {
 public:
  Pipe() {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe");
    readEnd_ = fds[0];
    writeEnd_ = fds[1];
  }
  ~Pipe() {
    closeWriteEnd();
    ::close(readEnd_);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  int readEnd() const { return readEnd_; }
  int writeEnd() const { return writeEnd_; }
  void closeWriteEnd() {
    if (writeEnd_ >= 0) ::close(writeEnd_);
    writeEnd_ = -1;
  }
  void writeAndClose(const std::string& bytes) {
    if (::write(writeEnd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      throw std::runtime_error("write");
    closeWriteEnd();
  }
  // Everything written so far: closes the write end and reads to the end.
  std::string drain() {
    closeWriteEnd();
    std::string all;
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(readEnd_, chunk, sizeof chunk)) > 0) all.append(chunk, static_cast<std::size_t>(n));
    return all;
  }

 private:
  int readEnd_ = -1;
  int writeEnd_ = -1;
};

struct HeadlessPipes {
  Pipe in, out, err;
  explicit HeadlessPipes(const std::string& input) { in.writeAndClose(input); }
  std::unique_ptr<ScreenBackend> backend() {
    return makeHeadlessBackend(in.readEnd(), out.writeEnd(), err.writeEnd());
  }
};

}  // namespace gronch::testing
