// SPDX-License-Identifier: MIT
#include "app/CrunchOutput.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "posix/FileErrors.h"
#include "posix/PathLookup.h"
#include "posix/Posix.h"
#include "posix/StandardStreams.h"

namespace gronch {

void CrunchOutput::failed(const BasicError& e) { throw OutputFailed{e}; }

void CrunchOutput::open(const CrunchOutcome& passOne) {
  // A crunch is hardly ever longer than its input: room for it at once
  // spares the copies of a growing buffer.
  if (sink_.kind == Sink::Kind::standardOutput)
    held_.reserve(static_cast<std::size_t>(std::max(passOne.inputBytes, passOne.asciiFormBytes)) + 2);
  try {
    // A tokenized output is never compared: the lines are not its bytes.
    if (sink_.leaveWhenSame && !tokens_) target_.emplace(resolvePathCase(sink_.path));
    if (sink_.kind == Sink::Kind::file) files_.openOutput(sink_.path);
    if (sink_.kind == Sink::Kind::standardOutput && standardStreams::closedAtStart(STDOUT_FILENO))
      throw BasicError(errors::badFileNumber);
  } catch (const BasicError& e) {
    failed(e);
  }
}

void CrunchOutput::tokenize(bool compact, std::function<bool(std::string_view line)> isProtected) {
  tokens_.emplace(compact, std::move(isProtected));
}

LineCombiner::LineWriter CrunchOutput::writer(CrunchProof* proof) {
  proof_ = proof;
  // Tokens are proven as they are kept; ASCII lines on their way.
  if (tokens_) return toTokens_;
  LineCombiner::LineWriter w = kindWriter();
  if (target_) {
    compared_.next = w;
    w = compared_;
  }
  if (proof_) {
    proven_.next = w;
    w = proven_;
  }
  return w;
}

LineCombiner::LineWriter CrunchOutput::kindWriter() const {
  switch (sink_.kind) {
    case Sink::Kind::file: return toFile_;
    case Sink::Kind::standardOutput: return toStandardOutput_;
    case Sink::Kind::memory: return toMemory_;
    case Sink::Kind::notWritten: break;
  }
  return counted_;
}

void CrunchOutput::complete(CrunchOutcome& outcome) {
  const bool held = sink_.kind == Sink::Kind::standardOutput;
  outcome.outputBytes = held && !tokens_ ? static_cast<long long>(held_.size()) : bytes_;
  try {
    if (tokens_) writeTokenized(outcome);
    if (held) writeHeld();
    outcome.unchanged = target_ && target_->same();
    if (outcome.unchanged)
      files_.abandonAll();  // the target keeps its inode, time and links
    else
      files_.closeAll();  // renames the finished output over its target
  } catch (const BasicError& e) {
    // The last check before the rename finds an input saved again since
    // pass 1 read it: that is the input's failure.
    if (e.code() == errors::inputChanged) throw;
    failed(e);
  }
  outcome.lines = std::move(lines_);
}

// The program, tokenized, goes where the lines would have gone: to the
// temporary file, or held for standard output.
void CrunchOutput::writeTokenized(CrunchOutcome& outcome) {
  std::string file = tokens_->file();
  outcome.tokenizedBytes = static_cast<long long>(file.size());
  switch (sink_.kind) {
    case Sink::Kind::file: files_.writeBytes(file); break;
    case Sink::Kind::standardOutput: held_ = std::move(file); break;
    case Sink::Kind::memory:
    case Sink::Kind::notWritten: break;
  }
}

void CrunchOutput::writeHeld() {
  const int err = writeAll(STDOUT_FILENO, held_);
  std::string().swap(held_);
  if (err == EPIPE) throw ReaderGone{};
  if (err != 0) throw outputError(err, FileStep::write);
}

}  // namespace gronch
