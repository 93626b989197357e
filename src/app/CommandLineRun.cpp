// SPDX-License-Identifier: MIT
#include "app/CommandLineRun.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/Crunch.h"
#include "app/ErrorTrap.h"
#include "console/Glyphs.h"
#include "posix/PathLookup.h"

namespace gronch {
namespace {

// The size of the input file as it is on disk; -1 for anything but a
// regular file, whose size is what pass 1 read.
long long sizeOnDisk(const std::string& path) {
  struct stat st;
  return stat(resolvePathCase(path).c_str(), &st) == 0 && S_ISREG(st.st_mode)
             ? static_cast<long long>(st.st_size)
             : -1;
}

struct Job {
  std::string input;   // a path, or "-"
  std::string output;  // a path, or "-"
  // In place (-i, --check): a file whose crunch has its very bytes is left
  // as it is, not replaced.
  bool inPlace = false;
};

// The input's size for the summary, taken between the passes: a crunch in
// place replaces the file at its end.
struct InputSize {
  const std::string* path = nullptr;  // none for standard input
  long long onDisk = -1;

  CrunchObserver observer() {
    CrunchObserver o;
    o.user = this;
    o.passOneEnded = [](void* user) {
      auto* self = static_cast<InputSize*>(user);
      if (self->path) self->onDisk = sizeOnDisk(*self->path);
    };
    return o;
  }
};

// Why no line was joined, though combining was asked for; empty when lines
// could be joined.
const char* whyNothingCombined(const Answers& answers, const CrunchOutcome& crunched) {
  if (!answers.combineLines()) return "";
  if (crunched.joiningRefused == JoinRefusal::mergesLines) return " (it uses MERGE)";
  if (crunched.joiningRefused == JoinRefusal::computesWithErl) return " (it computes with ERL)";
  return crunched.linesAscend ? "" : " (its line numbers do not rise)";
}

enum class JobEnd { done, failed, readerGone };

class CommandLineRun {
 public:
  CommandLineRun(const CommandLine& c, std::FILE* messages) : c_(c), messages_(messages) {
    settings_.answers = c.options;
    settings_.prove = c.verify;
    for (const LineRange& r : c.protectedLines) settings_.protect.protectRange(r.first, r.last);
  }

  // Done when the program was written or, in place, left as it was; failed
  // when it failed, and with --check when crunching would change it.
  JobEnd crunchOne(const Job& job) {
    const bool fromStandardInput = job.input == standardStream;
    const Source source = fromStandardInput ? Source::standardInput() : Source::file(job.input);
    const Sink sink = sinkFor(job);
    InputSize size{fromStandardInput ? nullptr : &job.input};
    const CrunchOutcome crunched = crunch(source, sink, settings_, size.observer());
    if (crunched.failure) return reportFailure(*crunched.failure, source.name, sink.name);
    const long long inputBytes = size.onDisk >= 0 ? size.onDisk : crunched.inputBytes;
    const bool writes = c_.mode != CommandLine::Mode::Check;
    // --check names each file that would change, even when quiet.
    const char* note = crunched.unchanged ? "unchanged" : writes ? nullptr : "would change";
    if (!c_.quiet) {
      reportSummary(source.name, crunched, inputBytes, note);
    } else if (!crunched.unchanged && !writes) {
      report(source.name, note);
    }
    return crunched.unchanged || writes ? JobEnd::done : JobEnd::failed;
  }

 private:
  Sink sinkFor(const Job& job) const {
    Sink sink = c_.mode == CommandLine::Mode::Check ? Sink::notWritten(job.output)
                : job.output == standardStream      ? Sink::standardOutput()
                                                    : Sink::file(job.output);
    sink.tokenized = c_.tokenized;
    // A tokenized crunch replaces its file always: what the file holds is
    // compared line by line with the ASCII lines.
    sink.leaveWhenSame = job.inPlace && !c_.tokenized;
    return sink;
  }

  JobEnd reportFailure(const Failure& failure, const Text& inputName, const Text& outputName) {
    if (failure.kind == Failure::Kind::readerGone) return JobEnd::readerGone;
    report(failure.side == Side::input ? inputName : outputName, ErrorTrap::reportFor(failure));
    return JobEnd::failed;
  }

  void report(const std::string& name, const std::string& message) {
    std::fprintf(messages_, "gronch: %s: %s\n", escapedControlBytes(name).c_str(),
                 escapedControlBytes(message).c_str());
  }

  // A tokenized input is compared in its ASCII form, the form the output
  // has: "2106 (1600 tokenized) -> 2006 bytes". A note, when given, ends
  // the line: ", unchanged".
  void reportSummary(const std::string& name, const CrunchOutcome& crunched, long long inputBytes,
                     const char* note) {
    const long long before = crunched.asciiFormBytes >= 0 ? crunched.asciiFormBytes : inputBytes;
    const long long after = crunched.outputBytes;
    const RunCounters& counters = crunched.counters;
    // In tenths of a percent, rounded; adding 0.0 turns a -0.0 into 0.0.
    double saved = 0.0;
    if (before > 0)
      saved = std::round(1000.0 * static_cast<double>(before - after) / static_cast<double>(before)) / 10.0 + 0.0;
    const std::string tokenized =
        crunched.asciiFormBytes >= 0 ? " (" + std::to_string(inputBytes) + " tokenized)" : std::string();
    std::fprintf(messages_,
                 "gronch: %s: %ld lines read, %.0f combined%s, %ld blanks deleted, "
                 "%.0f remarks deleted, %lld%s -> %lld bytes (%.1f%% saved)%s%s\n",
                 escapedControlBytes(name).c_str(), counters.linesRead, counters.linesCombined,
                 whyNothingCombined(c_.options, crunched), counters.blanksDeleted,
                 counters.remarksDeleted, before, tokenized.c_str(), after, saved, note ? ", " : "",
                 note ? note : "");
    if (crunched.tokenizedBytes >= 0)
      std::fprintf(messages_, "gronch: %s: written tokenized: %lld bytes (%lld as ASCII)\n",
                   escapedControlBytes(name).c_str(), crunched.tokenizedBytes, after);
  }

  const CommandLine& c_;
  std::FILE* messages_;
  CrunchSettings settings_;  // the same for every file
};

}  // namespace

int runCommandLine(const CommandLine& c, std::FILE* messages) {
  CommandLineRun run(c, messages);
  std::vector<Job> jobs;
  if (c.mode == CommandLine::Mode::InPlace || c.mode == CommandLine::Mode::Check) {
    for (const std::string& file : c.files) jobs.push_back({file, file, true});
  } else {
    jobs.push_back({c.input, c.output});
  }
  bool allWritten = true;
  for (const Job& job : jobs) {
    switch (run.crunchOne(job)) {
      case JobEnd::done: break;
      case JobEnd::failed: allWritten = false; break;
      case JobEnd::readerGone: return readerGoneStatus;
    }
  }
  return allWritten ? 0 : 1;
}

}  // namespace gronch
