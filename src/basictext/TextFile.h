// Line-oriented access to the two program files, with every operating-system
// failure raised as the BasicError that the error trap reports.
//
// Input lines end at CR LF, a lone LF or a lone CR; a last line without a
// terminator is read, and a byte 26 (Ctrl-Z) ends the input. A line over 255
// bytes raises error 23: a line is never cut silently.
//
// The output is written to a fresh temporary file beside the target and only
// renamed over it by closeAll(), after a flush and an fsync. Until then an
// existing output file is untouched; abandonAll() and any signal remove the
// temporary file. The output name may therefore equal the input name.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "basictext/Types.h"

namespace gronch {

class TextFile {
 public:
  TextFile();   // defined where Input and Output are complete
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile();  // abandons an output that was not closed with closeAll()

  void openInput(const std::string& name);   // 53 when missing
  // Reads lines from bytes held in memory, framed as a file's; the bytes
  // must outlive the reading.
  void openInputBytes(std::string_view bytes);
  bool atEnd();
  Text readLine();                            // 23 for a line over 255 bytes
  void openOutput(const std::string& name);  // creates the temporary file
  void writeLine(std::string_view text);     // text, then CR LF
  void closeAll();    // closes the input; completes and renames the output
  void abandonAll();  // closes the input; removes the temporary output

  // Called before every read of the input that may block (once per buffer
  // refill), so that the screen can be presented before the program waits.
  void setBeforeBlockingRead(std::function<void()> hook) { beforeBlockingRead_ = std::move(hook); }

  // Async-signal-safe: removes the temporary output file, if any. For the
  // signal handlers of the program's entry.
  static void removeTemporaryOnSignal() noexcept;

 private:
  struct Input;
  struct Output;

  // Every failure abandons both files (removing the temporary output) and
  // then raises code.
  [[noreturn]] void fail(ErrorCode code);
  bool fillInput();  // false at the end of the file
  void closeInput() noexcept;
  void writeOut(const char* data, size_t size);
  void flushOutput();
  void abandonOutput() noexcept;

  std::function<void()> beforeBlockingRead_;
  std::unique_ptr<Input> input_;
  std::unique_ptr<Output> output_;
};

}  // namespace gronch
