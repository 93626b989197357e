// SPDX-License-Identifier: MIT
// The two program files of a run: the input, read line by line once in each
// pass, and the output, written in pass 2. Every operating-system failure is
// raised as the BasicError that the error trap reports, and every failure
// first abandons both files, so that the old output stays as it was and no
// temporary file is left.
//
// The line framing is LineReader's, the reading of the input twice
// ProgramInput's, and the safe replacing of the output AtomicOutputFile's.
//
// The input's first byte tells its form. A tokenized program is read whole
// and turned into the ASCII text the interpreter's ASCII save would write,
// from which its lines are framed in both passes exactly as from an ASCII
// file; a protected program raises ProtectedProgram at its first read.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "basictext/Types.h"
#include "posix/AtomicOutputFile.h"
#include "posix/LineReader.h"
#include "posix/ProgramInput.h"

namespace gronch {

class TextFile {
 public:
  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile() { abandonAll(); }  // an output not completed by closeAll() is removed

  void openInput(const std::string& name);  // pass 1; 53 when missing; 54 when damaged
  void reopenInput();                       // pass 2: the same bytes again
  // Pass 1 of an input that is already open, such as standard input; its
  // bytes are kept for pass 2.
  void openInput(FileDescriptor fd);
  // The bytes of the input read so far in this pass.
  std::size_t inputBytesRead() const { return input_.bytesRead(); }
  // Whether the input is a tokenized program, and the size of the ASCII
  // form that the passes read of it; both until the input is closed.
  bool inputIsTokenized() const { return tokenized_; }
  std::size_t asciiFormBytes() const { return decoded_.size(); }
  // The usual line is read and written inline; only a refill, a line across
  // chunks, the end and every failure take the guarded long way.
  bool atEnd() { return reader_.lineAhead() ? false : atEndOfInput(); }
  // The next line, without its terminator; valid until the next atEnd() or
  // readLine(). 23 for a line over 255 bytes.
  std::string_view readLine() {
    if (const auto line = reader_.readLineQuickly()) return *line;
    return readLineSlowly();
  }
  void openOutput(const std::string& name);  // creates the temporary file
  void writeLine(std::string_view text) {    // text, then CR LF
    if (!output_.bufferLine(text)) writeLineSlowly(text);
  }
  // Bytes as they are, such as a tokenized program.
  void writeBytes(std::string_view bytes);
  // Closes the input; completes the output and, when the input is still as
  // pass 1 found it, renames the output over its target.
  void closeAll();
  void abandonAll() noexcept;  // closes the input; removes the temporary output

  // Called before every read of the input that may block, so that the
  // screen can be presented before the program waits.
  void setBeforeBlockingRead(std::function<void()> hook) { input_.setBeforeBlockingRead(std::move(hook)); }

 private:
  bool atEndOfInput();
  std::string_view readLineSlowly();
  void writeLineSlowly(std::string_view text);
  void startReading();
  void forgetInput() noexcept;
  // Runs step; on a failure abandons both files and passes the failure on.
  template <typename Step>
  auto guarded(Step step) -> decltype(step());

  ProgramInput input_;
  LineReader reader_;
  std::string inputName_;  // named by the protected-program message
  std::string decoded_;    // a tokenized input's ASCII form, which reader_ frames
  bool protected_ = false;
  bool tokenized_ = false;
  AtomicOutputFile output_;
};

}  // namespace gronch
