// The input side of a crunch, as the passes read it: the same steps for a
// file, standard input or lines in memory. lines() is what the passes read,
// line by line: atEnd() and readLine(), the usual line inline.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "app/Crunch.h"
#include "basictext/TextFile.h"

namespace gronch {

// A file or standard input, through the crunch's TextFile. Its failures are
// the input's.
class FileInput {
 public:
  FileInput(const Source& source, TextFile& files) : source_(source), files_(files) {}

  void open();  // pass 1
  TextFile& lines() { return files_; }
  // What pass 1 read, while the input is open.
  void notePassOne(CrunchOutcome& outcome) const;
  void close() { files_.closeAll(); }  // no output is open yet
  void reopen() { files_.reopenInput(); }  // pass 2: the same bytes again

 private:
  const Source& source_;
  TextFile& files_;
};

class MemoryInput {
 public:
  explicit MemoryInput(const std::vector<Text>& lines) : lines_(lines) {}

  void open() { next_ = 0; }
  MemoryInput& lines() { return *this; }
  bool atEnd() const { return next_ == lines_.size(); }
  std::string_view readLine() { return lines_[next_++]; }
  void notePassOne(CrunchOutcome&) const {}
  void close() {}
  void reopen() { next_ = 0; }

 private:
  const std::vector<Text>& lines_;
  std::size_t next_ = 0;
};

}  // namespace gronch
