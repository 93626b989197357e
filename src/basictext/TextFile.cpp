/*
 * Couples the line reader with the input and output files. Lines are pulled: readLine() asks
 * reader_, which calls input_.nextChunk() when its chunk runs out. Opening, reading, writing and
 * closing run inside guarded(), so an exception abandons both files before it travels on.
 */
#include "basictext/TextFile.h"

#include <utility>

namespace gronch {

template <typename Step>
auto TextFile::guarded(Step step) -> decltype(step()) {
  try {
    return step();
  } catch (...) {
    abandonAll();
    throw;
  }
}

void TextFile::startReading() {
  reader_ = LineReader([this] { return input_.nextChunk(); });
}

void TextFile::openInput(const std::string& name) {
  guarded([&] {
    // The old reader goes first, since its view may point into bytes that input_ is about to drop.
    reader_ = LineReader();
    input_.open(name);
    startReading();
  });
}

void TextFile::reopenInput() {
  guarded([&] {
    reader_ = LineReader();
    input_.reopen();
    startReading();
  });
}

void TextFile::openInput(FileDescriptor fd) {
  guarded([&] {
    reader_ = LineReader();
    input_.open(std::move(fd));
    startReading();
  });
}

bool TextFile::atEnd() {
  return guarded([&] { return reader_.atEnd(); });
}

std::string_view TextFile::readLine() {
  return guarded([&] { return reader_.readLine(); });
}

void TextFile::openOutput(const std::string& name) {
  guarded([&] { output_.open(name); });
}

void TextFile::writeLine(std::string_view text) {
  guarded([&] { output_.writeLine(text); });
}

void TextFile::closeAll() {
  guarded([&] {
    reader_ = LineReader();
    input_.close();
    output_.commit();
  });
}

void TextFile::abandonAll() noexcept {
  reader_ = LineReader();
  input_.forget();
  output_.abandon();
}

}  // namespace gronch
