// The output program, written so that a failure never harms what was there:
// the lines go to a fresh temporary file beside the target, which commit()
// flushes, syncs, gives the replaced file's owner and mode, and only then
// renames over the target. Until then an existing output file is untouched;
// on any failure, abandon() and the temporary file's guard remove the new
// file. The output may therefore be the input.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "basictext/TemporaryFile.h"

namespace gronch {

class AtomicOutputFile {
 public:
  AtomicOutputFile();
  ~AtomicOutputFile();
  AtomicOutputFile(const AtomicOutputFile&) = delete;
  AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;

  // Creates the temporary file for the file that name means. Failures raise
  // the BasicError of their ErrorCode, as every operation here does.
  void open(const std::string& name);
  bool isOpen() const noexcept { return temporary_.owns(); }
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
  // Completes the new file and renames it over the target.
  void commit();
  // Removes the new file; the target stays as it was.
  void abandon() noexcept;

 private:
  void writeLineSlowly(std::string_view text);
  void write(std::string_view bytes);
  void flush();

  TemporaryFile temporary_;
  std::string target_;
  mode_t mode_ = 0;
  bool hasOwner_ = false;  // the replaced file's owner, given back where allowed
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  std::unique_ptr<char[]> buffer_;
  std::size_t room_ = 0;  // the buffer's size while a file is open, else 0
  std::size_t used_ = 0;
  std::size_t written_ = 0;  // bytes of the temporary file written so far
};

}  // namespace gronch
