// SPDX-License-Identifier: MIT
// The output program, written so that a failure never harms what was there:
// the lines go to a fresh temporary file beside the target, which complete()
// flushes, syncs and gives the replaced file's owner, mode and extended
// attributes, and only then replaceTarget() renames over the target. Until
// then an existing output file is untouched; on any failure, abandon() and
// the temporary file's guard remove the new file. The output may therefore
// be the input.
//
// A target that is no regular file (a device, a FIFO, a socket, a terminal),
// or that names a descriptor (/dev/stdout, /dev/fd/N, /proc/self/fd/N), is
// written through directly, as standard output is: nothing can be renamed
// over it, and the file behind a descriptor is kept, with what it held and
// its offset, append mode included.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "posix/Posix.h"
#include "posix/TemporaryFile.h"

namespace gronch {

class AtomicOutputFile {
 public:
  AtomicOutputFile();
  ~AtomicOutputFile();
  AtomicOutputFile(const AtomicOutputFile&) = delete;
  AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;

  // Creates the temporary file for the file that name means, or opens the
  // target that is written through. Failures raise the BasicError of their
  // ErrorCode, as every operation here does.
  void open(const std::string& name);
  bool isOpen() const noexcept { return temporary_.owns() || direct_; }
  void writeLine(std::string_view text) {  // text, then CR LF
    if (!bufferLine(text)) writeLineSlowly(text);
  }
  // Puts text and CR LF in the buffer when they fit in its room; false,
  // with nothing done, when they do not or no file is open.
  bool bufferLine(std::string_view text) noexcept {
    if (text.size() + 2 > room_ - used_) return false;
    char* out = buffer_.get() + used_;
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\r';
    out[text.size() + 1] = '\n';
    used_ += text.size() + 2;
    return true;
  }
  // Bytes as they are, without a line end.
  void writeBytes(std::string_view bytes);
  // Writes out what is buffered and completes the new file, all but its name.
  void complete();
  // Renames the completed file over the target; closes a target written
  // through.
  void replaceTarget();
  // Removes the new file; the target stays as it was.
  void abandon() noexcept;

 private:
  // existing: the target's status, nullptr when it is a new file.
  void openReplacing(std::string target, const struct stat* existing);
  void openWrittenThrough(FileDescriptor fd);
  int fd() const noexcept { return direct_ ? direct_.get() : temporary_.fd(); }
  void writeLineSlowly(std::string_view text);
  void write(std::string_view bytes);
  void flush();

  TemporaryFile temporary_;
  FileDescriptor direct_;  // the target written through, when it is one
  std::string target_;
  bool replacing_ = false;  // the target exists: it gives the new file its owner, mode and attributes
  mode_t mode_ = 0;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  std::unique_ptr<char[]> buffer_;
  std::size_t room_ = 0;  // the buffer's size while a file is open, else 0
  std::size_t used_ = 0;
  std::size_t written_ = 0;  // bytes of the temporary file written so far
};

}  // namespace gronch
