// SPDX-License-Identifier: MIT
#include "posix/TextFile.h"

#include <utility>

#include "basictext/Detokenizer.h"
#include "posix/FileErrors.h"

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

// The first chunk tells the form. An ASCII input is framed chunk by chunk
// as it is read, the first chunk handed to the reader first.
void TextFile::startReading() {
  const std::string_view first = input_.nextChunk();
  const ProgramForm form = programFormOf(first);
  if (form == ProgramForm::ascii) {
    reader_ = LineReader([this, pending = first]() mutable {
      if (!pending.empty()) return std::exchange(pending, std::string_view());
      return input_.nextChunk();
    });
    return;
  }
  if (form == ProgramForm::protectedProgram) {
    protected_ = true;
    return;
  }
  // A tokenized program is read whole. None comes near the bound: the
  // interpreter holds 64 KB.
  std::string whole(first);
  for (std::string_view more; !(more = input_.nextChunk()).empty();) {
    if (whole.size() + more.size() > maxKeptInputBytes) throw BasicError(errors::outOfMemory);
    whole.append(more);
  }
  // In pass 2, a file that changed since pass 1 is reported as changed,
  // not as the damaged program it may now be.
  input_.checkSameAsPassOne();
  decoded_ = detokenize(whole);
  tokenized_ = true;
  reader_ = LineReader::fromMemory(decoded_);
}

void TextFile::forgetInput() noexcept {
  reader_ = LineReader();
  protected_ = false;
  tokenized_ = false;
  std::string().swap(decoded_);
}

void TextFile::openInput(const std::string& name) {
  guarded([&] {
    forgetInput();
    inputName_ = name;
    input_.open(name);
    startReading();
  });
}

void TextFile::reopenInput() {
  guarded([&] {
    forgetInput();
    input_.reopen();
    startReading();
  });
}

void TextFile::openInput(FileDescriptor fd) {
  guarded([&] {
    forgetInput();
    inputName_.clear();
    input_.open(std::move(fd));
    startReading();
  });
}

bool TextFile::atEndOfInput() {
  // A protected program has a first line, which cannot be read.
  if (protected_) return false;
  return guarded([&] {
    if (!reader_.atEnd()) return false;
    input_.checkSameAsPassOne();
    return true;
  });
}

std::string_view TextFile::readLineSlowly() {
  return guarded([&] {
    if (protected_) throw ProtectedProgram(inputName_);
    return reader_.readLine();
  });
}

void TextFile::openOutput(const std::string& name) {
  guarded([&] { output_.open(name); });
}

void TextFile::writeLineSlowly(std::string_view text) {
  guarded([&] { output_.writeLine(text); });
}

void TextFile::writeBytes(std::string_view bytes) {
  guarded([&] { output_.writeBytes(bytes); });
}

void TextFile::closeAll() {
  guarded([&] {
    forgetInput();
    input_.close();
    if (!output_.isOpen()) return;
    output_.complete();
    // The last moment before the rename: an input saved again meanwhile -
    // by an editor, while the output was synced - is not replaced by the
    // crunch of the one before.
    input_.checkUnchangedOnDisk();
    output_.replaceTarget();
  });
}

void TextFile::abandonAll() noexcept {
  forgetInput();
  input_.forget();
  output_.abandon();
}

}  // namespace gronch
