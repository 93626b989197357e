#include "app/Crunch.h"

#include "app/CrunchInput.h"
#include "app/CrunchOutput.h"
#include "app/Passes.h"
#include "app/RunState.h"
#include "basictext/Detokenizer.h"
#include "refs/ReferenceScanner.h"

namespace gronch {
namespace {

void notify(void (*hook)(void*), void* user) {
  if (hook) hook(user);
}

// The place for a check of the crunch, which is to compare the input and the
// output as the interpreter reads them. Every line is written and nothing is
// yet in its place: the temporary file is not renamed and standard output is
// still held, so a failed check leaves every file as it was.
void checkTheCrunch() {}

// The two loops over the lines, each in a function of its own: written
// inline among the steps around them, they took some 5 instructions more
// per line and pass (callgrind).
template <class Lines>
void scanAll(Lines& lines, Passes& passes) {
  while (!lines.atEnd()) passes.scanLine(lines.readLine());
}
template <class Lines>
void rewriteAll(Lines& lines, Passes& passes) {
  while (!lines.atEnd()) passes.rewriteLine(lines.readLine());
}

// The two passes, in their order, for every kind of input.
template <class Input>
void runPasses(Input& input, CrunchOutput& output, RunState& run, const CrunchObserver& o,
               CrunchOutcome& outcome) {
  input.open();
  notify(o.inputOpened, o.user);
  Passes passes(run, o.scan, o.rewrite);
  scanAll(input.lines(), passes);
  input.notePassOne(outcome);
  notify(o.passOneEnded, o.user);
  input.close();
  passes.orderSets();

  input.reopen();
  output.open(outcome);
  notify(o.passTwoBegins, o.user);
  passes.beginPass2(output.writer());
  rewriteAll(input.lines(), passes);
  passes.endPass2();
  checkTheCrunch();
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

RunState stateFor(const Source& source, const Sink& sink, const CrunchSettings& settings) {
  RunState run;
  run.inputName = source.name;
  run.outputName = sink.name;
  run.options = settings.answers;
  run.protect = settings.protect;
  return run;
}

}  // namespace

CrunchOutcome crunch(const Source& source, const Sink& sink, const CrunchSettings& settings,
                     const CrunchObserver& observer) {
  CrunchOutcome outcome;
  RunState run = stateFor(source, sink, settings);
  try {
    // Both files of the run: whatever ends the crunch early abandons them.
    TextFile files;
    if (observer.beforeBlockingRead)
      files.setBeforeBlockingRead([&observer] { observer.beforeBlockingRead(observer.user); });
    CrunchOutput output(sink, files);
    if (source.kind == Source::Kind::memory) {
      MemoryInput input(*source.lines);
      runPasses(input, output, run, observer, outcome);
    } else {
      FileInput input(source, files);
      runPasses(input, output, run, observer, outcome);
    }
  } catch (...) {
    outcome.failure = currentFailure();
  }
  return outcome;
}

CrunchResult crunchInMemory(const std::vector<Text>& program, const Answers& options,
                            const std::vector<LineNumber>& protectedLines) {
  CrunchSettings settings{options, {}};
  for (LineNumber v : protectedLines)
    if (!settings.protect.offer(v)) break;
  CrunchOutcome outcome = crunch(Source::memory(program, "IN.BAS"), Sink::memory("OUT.BAS"), settings);
  if (outcome.failure) std::rethrow_exception(outcome.failure->cause);
  return {std::move(outcome.lines), outcome.counters, outcome.lastScanPosition};
}

}  // namespace gronch
