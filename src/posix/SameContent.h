// SPDX-License-Identifier: MIT
// Tells whether an output, line by line as it is written, has exactly the
// bytes of a file: whether replacing the file by it would change the file.
// The file is read as the lines come, a block at a time, so that nothing is
// held but one block; after the first difference nothing more is read.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "posix/Posix.h"

namespace gronch {

class SameContent {
 public:
  // Opens the file (as inputError fails it: 53 when missing).
  explicit SameContent(const std::string& path);
  // The next output line, which is followed by CR LF.
  void compareLine(std::string_view text) {
    if (same_) same_ = matches(text) && matches("\r\n");
  }
  // At the end of the output: true when the file holds these bytes and no
  // more.
  bool same();

 private:
  bool matches(std::string_view bytes);
  bool refill();  // false at the end of the file

  FileDescriptor fd_;
  std::unique_ptr<char[]> buffer_;
  std::size_t at_ = 0;    // the first byte of the block not yet compared
  std::size_t size_ = 0;  // the bytes in the block
  bool same_ = true;
};

}  // namespace gronch
