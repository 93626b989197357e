// SPDX-License-Identifier: MIT
// The input program as both passes read it, handed out in chunks for a
// LineReader. Pass 1 opens it by name; pass 2 reads the same bytes again.
// A regular file is read again by name. Anything else - a pipe, a FIFO, a
// character device - cannot be read twice, so pass 1 keeps its bytes in
// memory, up to the largest program BASIC can hold, and pass 2 reads those.
//
// A file read again by name may have been replaced or rewritten in between
// (an editor saving, a `mv`): pass 1 records the file's identity, size and
// modification time and a hash of the bytes it read, and pass 2 checks them
// against what it opens and reads. Any difference raises error 55, so that
// pass 2 never rewrites another program with pass 1's references.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "basictext/Types.h"
#include "posix/Posix.h"

struct XXH3_state_s;  // the hash's running state

namespace gronch {

// The most bytes an input that cannot be read twice may hold: 65,529 lines
// of 255 bytes, each with CR LF. Past it pass 1 raises error 7.
inline constexpr std::size_t maxKeptInputBytes = std::size_t{65'529} * (maxLineLength + 2);

class ProgramInput {
 public:
  ProgramInput();
  ~ProgramInput();
  ProgramInput(const ProgramInput&) = delete;
  ProgramInput& operator=(const ProgramInput&) = delete;

  // Pass 1 of the file the name means (53 when missing).
  void open(const std::string& name);
  // Pass 1 of an input that is already open and has no name to open again,
  // such as standard input: its bytes are always kept for pass 2.
  void open(FileDescriptor fd);
  // Pass 2: the bytes of pass 1 once more; 55 when the file named is no
  // longer the one pass 1 read.
  void reopen();
  // Called when pass 2 has read all it reads: 55 when its bytes differ from
  // pass 1's. Does nothing in pass 1, and for kept bytes.
  void checkSameAsPassOne();
  // Called at the last moment before the output replaces its target: 55
  // when the file read by name is no longer on disk as pass 1 found it
  // (identity, size and modification time). Does nothing for kept bytes.
  void checkUnchangedOnDisk() const;

  // The next chunk of the input; empty at the end. Valid until the next call.
  std::string_view nextChunk();
  // The bytes handed out since the pass began.
  std::size_t bytesRead() const { return bytesRead_; }
  // Ends the pass; what pass 1 kept stays for pass 2.
  void close() noexcept;
  // Ends the pass and forgets everything, the kept bytes too.
  void forget() noexcept;

  // Called before every read that may block (opening a FIFO, a refill from a
  // pipe or terminal), so that the screen can be presented before the wait.
  void setBeforeBlockingRead(std::function<void()> hook) { beforeBlockingRead_ = std::move(hook); }

 private:
  void startReading(FileDescriptor fd, bool keep, bool mayBlock);
  std::string_view readChunk();

  std::function<void()> beforeBlockingRead_;
  std::string path_;         // what pass 2 opens again; empty when kept
  FileDescriptor fd_;
  bool keep_ = false;        // pass 1 keeps what it reads
  bool mayBlock_ = false;    // not a regular file: a read may wait for its writer
  bool fromKept_ = false;    // pass 2 reads kept_
  bool keptHandedOut_ = false;
  std::size_t bytesRead_ = 0;
  // What pass 1 read of a file read again by name.
  struct Record {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    std::size_t bytes = 0;
    std::uint64_t hash = 0;
  };
  Record recorded_;
  bool checkPending_ = false;  // pass 2 of a file has yet to be compared
  std::unique_ptr<::XXH3_state_s, void (*)(::XXH3_state_s*)> hash_;
  std::string kept_;
  std::unique_ptr<char[]> buffer_;
};

}  // namespace gronch
