// SPDX-License-Identifier: MIT
#include "app/Crunch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string_view>

#include "app/CrunchOutput.h"
#include "app/CrunchProof.h"
#include "basictext/Detokenizer.h"
#include "passes/Passes.h"
#include "passes/ReferenceScanner.h"
#include "passes/RunState.h"
#include "posix/FileErrors.h"
#include "posix/StandardStreams.h"
#include "posix/TextFile.h"

namespace gronch {
namespace {

void notify(void (*hook)(void*), void* user) {
  if (hook) hook(user);
}

// The input side, as the passes read it: the same steps for a file,
// standard input or lines in memory. lines() is what the loops read, with
// atEnd() and readLine(), the usual line inline.

// Standard input for the passes: a descriptor of its own, so that closing
// the input after a pass leaves descriptor 0 open.
FileDescriptor standardInput() {
  if (standardStreams::closedAtStart(STDIN_FILENO)) throw BasicError(errors::badFileNumber);
  FileDescriptor fd(fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0));
  if (!fd) throw inputError(errno);
  return fd;
}

// A file or standard input, through the crunch's TextFile. Pass 1 keeps the
// bytes of an input that cannot be read twice, such as standard input, and
// pass 2 reads them again.
class FileInput {
 public:
  FileInput(const Source& source, TextFile& files) : source_(source), files_(files) {}

  void open() {
    if (source_.kind == Source::Kind::standardInput)
      files_.openInput(standardInput());
    else
      files_.openInput(source_.path);
  }
  TextFile& lines() { return files_; }
  // What pass 1 read, while the input is open.
  void notePassOne(CrunchOutcome& outcome) const {
    outcome.inputBytes = static_cast<long long>(files_.inputBytesRead());
    if (files_.inputIsTokenized())
      outcome.asciiFormBytes = static_cast<long long>(files_.asciiFormBytes());
  }
  void close() { files_.closeAll(); }  // no output is open yet
  void reopen() { files_.reopenInput(); }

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

// The check of the crunch: the proof has heard every line read and written,
// and compares the input and the output as the interpreter reads them.
// Every line is written and nothing is yet in its place: the temporary file
// is not renamed and standard output is still held, so a refused crunch
// leaves every file as it was.
void checkTheCrunch(CrunchProof* proof) {
  if (proof) proof->prove();
}

// What the loops tell of each line when there is no proof: nothing, at no
// cost, so that a run without it reads its lines as before.
struct NoProof {
  void input(std::string_view) {}
  void inputAgain(std::string_view) {}
};

// The two loops over the lines, each in a function of its own: inlined
// among the steps around them, they took some 5 instructions more per line
// and pass (callgrind), more than the call costs. The proof hears the lines
// the passes read; empty ones are no program lines.
template <class Lines, class Proof>
[[gnu::noinline]] void scanAll(Lines& lines, Passes& passes, Proof& proof) {
  while (!lines.atEnd()) {
    const std::string_view line = lines.readLine();
    passes.scanLine(line);
    if (!line.empty()) proof.input(line);
  }
}
template <class Lines, class Proof>
[[gnu::noinline]] void rewriteAll(Lines& lines, Passes& passes, Proof& proof) {
  while (!lines.atEnd()) {
    const std::string_view line = lines.readLine();
    if (!line.empty()) proof.inputAgain(line);
    passes.rewriteLine(line);
  }
}

// Runs a loop with the proof, or with NoProof when there is none: chosen
// once a pass, not once a line.
template <class Loop>
void withProofOrNone(CrunchProof* proof, Loop loop) {
  NoProof none;
  if (proof)
    loop(*proof);
  else
    loop(none);
}

// The two passes, in their order, for every kind of input.
template <class Input>
void runPasses(Input& input, CrunchOutput& output, RunState& run, CrunchProof* proof,
               const CrunchObserver& o, CrunchOutcome& outcome) {
  input.open();
  notify(o.inputOpened, o.user);
  Passes passes(run, o.scan, o.rewrite);
  withProofOrNone(proof, [&](auto& heard) { scanAll(input.lines(), passes, heard); });
  input.notePassOne(outcome);
  notify(o.passOneEnded, o.user);
  input.close();
  passes.orderSets();

  input.reopen();
  output.open(outcome);
  notify(o.passTwoBegins, o.user);
  passes.beginPass2(output.writer(proof));
  withProofOrNone(proof, [&](auto& heard) { rewriteAll(input.lines(), passes, heard); });
  passes.endPass2();
  checkTheCrunch(proof);
  output.complete(outcome);

  outcome.counters = run.counters;
  outcome.lastScanPosition = run.lastScanPosition;
  outcome.linesAscend = run.linesAscend;
  outcome.joiningRefused = run.references.joiningRefused();
  if (o.finished) o.finished(o.user, outcome);
}

Failure ofBasicError(const BasicError& e, Side side, std::exception_ptr cause) {
  return {Failure::Kind::basicError, side, e.code(), e.message(), e.systemError(), {}, std::move(cause)};
}

// The failure being handled, blamed on its side: the one list of what a
// crunch may fail with. Anything else - a signal's end of the run, memory
// running out - is raised on as it is.
Failure currentFailure() {
  try {
    throw;
  } catch (const OutputFailed& e) {
    return ofBasicError(e.error, Side::output, std::make_exception_ptr(e.error));
  } catch (const ReaderGone&) {
    return {Failure::Kind::readerGone, Side::output, 0, {}, 0, {}, std::current_exception()};
  } catch (const CrunchRefused& e) {
    return {Failure::Kind::crunchRefused, Side::input, e.code(), e.message(), 0, e.failureMessage(),
            std::current_exception()};
  } catch (const EmptyLine& e) {
    return {Failure::Kind::emptyLine, Side::input, e.code(), {}, 0, e.whereItIs(), std::current_exception()};
  } catch (const BasicError& e) {
    return ofBasicError(e, Side::input, std::current_exception());
  } catch (const NotAsciiProgram& e) {
    return {Failure::Kind::notAscii, Side::input, 0, e.what(), 0, {}, std::current_exception()};
  } catch (const ProtectedProgram& e) {
    return {Failure::Kind::protectedProgram, Side::input, 0, e.what(), 0, {}, std::current_exception()};
  }
}

RunState stateFor(const Source& source, const CrunchSettings& settings) {
  RunState run;
  run.inputName = source.name;
  run.options = settings.answers;
  run.protect = settings.protect;
  return run;
}

}  // namespace

CrunchOutcome crunch(const Source& source, const Sink& sink, const CrunchSettings& settings,
                     const CrunchObserver& observer) {
  CrunchOutcome outcome;
  RunState run = stateFor(source, settings);
  try {
    // Both files of the run: whatever ends the crunch early abandons them.
    TextFile files;
    if (observer.beforeBlockingRead)
      files.setBeforeBlockingRead([&observer] { observer.beforeBlockingRead(observer.user); });
    CrunchOutput output(sink, files);
    if (sink.tokenized) output.tokenize(settings.answers.deleteSpaces(), protectedLineTest(run));
    // Made once the protected lines are known, before pass 1 reads a line.
    std::optional<CrunchProof> proof;
    if (settings.prove) proof.emplace(run);
    CrunchProof* const proven = proof ? &*proof : nullptr;
    if (source.kind == Source::Kind::memory) {
      MemoryInput input(*source.lines);
      runPasses(input, output, run, proven, observer, outcome);
    } else {
      FileInput input(source, files);
      runPasses(input, output, run, proven, observer, outcome);
    }
  } catch (...) {
    outcome.failure = currentFailure();
  }
  return outcome;
}

CrunchResult crunchInMemory(const std::vector<Text>& program, const Answers& options,
                            const std::vector<LineNumber>& protectedLines, bool prove) {
  CrunchSettings settings{options, {}, prove};
  for (LineNumber v : protectedLines)
    if (!settings.protect.offer(v)) break;
  CrunchOutcome outcome = crunch(Source::memory(program, "IN.BAS"), Sink::memory("OUT.BAS"), settings);
  if (outcome.failure) std::rethrow_exception(outcome.failure->cause);
  return {std::move(outcome.lines), outcome.counters, outcome.lastScanPosition};
}

}  // namespace gronch
