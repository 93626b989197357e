#include "basictext/TextFile.h"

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

void TextFile::openInputBytes(std::string_view bytes) {
  input_.forget();
  reader_ = LineReader::fromMemory(bytes);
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
