#include "app/CommandLineRun.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "app/ErrorTrap.h"
#include "app/Passes.h"
#include "app/RunState.h"
#include "basictext/Detokenizer.h"
#include "basictext/FileErrors.h"
#include "basictext/PathLookup.h"
#include "basictext/Posix.h"
#include "basictext/ProgramInput.h"
#include "basictext/SameContent.h"
#include "basictext/TextFile.h"
#include "console/Glyphs.h"
#include "posix/StandardStreams.h"
#include "refs/ReferenceScanner.h"

namespace gronch {
namespace {

// How standard input is named in messages.
constexpr const char* standardInputName = "(standard input)";


// Raised when standard output's reader has gone away: the run ends quietly.
struct ReaderGone {};

// Standard output as the output program: lines written as they come, in
// large blocks, with the same error numbers as a file.
class StandardOutput {
 public:
  void writeLine(std::string_view text) {
    if (buffer_.size() + text.size() + 2 > capacity) flush();
    buffer_.append(text);
    buffer_.append("\r\n");
  }
  void flush() {
    const int err = writeAll(STDOUT_FILENO, buffer_);
    buffer_.clear();
    if (err == EPIPE) throw ReaderGone{};
    if (err != 0) throw outputError(err, FileStep::write);
  }

 private:
  static constexpr size_t capacity = 64 * 1024;
  std::string buffer_;
};

// The sizes a summary compares, in bytes.
struct Sizes {
  long long input = 0;       // the input as read
  long long asciiForm = -1;  // a tokenized input's ASCII form; -1 for an ASCII input
  long long output = 0;
};

struct Job {
  std::string input;   // a path, or "-"
  std::string output;  // a path, or "-"
  // In place (-i, --check): a file whose crunch has its very bytes is left
  // as it is, not replaced.
  bool inPlace = false;
};

// The size of the input file as it is on disk; -1 for anything but a
// regular file, whose size is what pass 1 read.
long long sizeOnDisk(const std::string& path) {
  struct stat st;
  return stat(resolvePathCase(path).c_str(), &st) == 0 && S_ISREG(st.st_mode)
             ? static_cast<long long>(st.st_size)
             : -1;
}

// Standard input for the passes: a descriptor of its own, so that closing
// the input after a pass leaves descriptor 0 open.
FileDescriptor standardInput() {
  if (standardStreams::closedAtStart(STDIN_FILENO)) throw BasicError(errors::badFileNumber);
  FileDescriptor fd(fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0));
  if (!fd) throw inputError(errno);
  return fd;
}

// Why no line was joined, though combining was asked for; empty when lines
// could be joined.
const char* whyNothingCombined(const RunState& run) {
  if (!run.options.combineLines()) return "";
  if (run.references.joiningRefused() == JoinRefusal::mergesLines) return " (it uses MERGE)";
  if (run.references.joiningRefused() == JoinRefusal::computesWithErl) return " (it computes with ERL)";
  return run.linesAscend ? "" : " (its line numbers do not rise)";
}

class CommandLineRun {
 public:
  CommandLineRun(const CommandLine& c, std::FILE* messages) : c_(c), messages_(messages) {}

  // True when the program was written or, in place, left as it was; false
  // when it failed, and with --check when crunching would change it.
  bool crunch(const Job& job) {
    const std::string inputName = job.input == standardStream ? standardInputName : job.input;
    const std::string outputName = job.output == standardStream ? "(standard output)" : job.output;
    const std::string* concerned = &inputName;  // the file a failure is reported for
    try {
      const bool fromStandardInput = job.input == standardStream;
      RunState run;
      run.inputName = inputName;
      run.outputName = outputName;
      run.options = c_.options;
      for (const LineRange& r : c_.protectedLines) run.protect.protectRange(r.first, r.last);

      // Pass 1 keeps the bytes of an input that cannot be read twice, such
      // as standard input; pass 2 reads them again.
      if (fromStandardInput)
        files_.openInput(standardInput());
      else
        files_.openInput(job.input);
      Sizes sizes;
      {
        Passes passes(run);  // nobody watches the progress
        while (!files_.atEnd()) passes.scanLine(files_.readLine());
        if (files_.inputIsTokenized()) sizes.asciiForm = static_cast<long long>(files_.asciiFormBytes());
        files_.closeAll();
        passes.orderSets();
      }
      sizes.input = fromStandardInput ? -1 : sizeOnDisk(job.input);
      if (sizes.input < 0) sizes.input = static_cast<long long>(files_.inputBytesRead());

      files_.reopenInput();
      const bool toStandardOutput = job.output == standardStream;
      const bool writes = c_.mode != CommandLine::Mode::Check;
      std::optional<SameContent> unchanged;  // whether the crunch is the file's own bytes
      if (job.inPlace) unchanged.emplace(resolvePathCase(job.input));
      StandardOutput standardOutput;
      concerned = &outputName;
      if (writes && !toStandardOutput)
        files_.openOutput(job.output);
      else if (writes && standardStreams::closedAtStart(STDOUT_FILENO))
        throw BasicError(errors::badFileNumber);
      const auto writeLine = [&](std::string_view line) {
        concerned = &outputName;
        sizes.output += static_cast<long long>(line.size()) + 2;
        if (unchanged) unchanged->compareLine(line);
        if (!writes) return;
        if (toStandardOutput)
          standardOutput.writeLine(line);
        else
          files_.writeLine(line);
      };
      Passes passes(run);
      passes.beginPass2(writeLine);
      for (;;) {
        concerned = &inputName;
        if (files_.atEnd()) break;
        passes.rewriteLine(files_.readLine());
      }
      passes.endPass2();
      concerned = &outputName;
      if (toStandardOutput) standardOutput.flush();
      const bool same = unchanged && unchanged->same();
      if (same)
        files_.abandonAll();  // the file keeps its inode, time and links
      else
        files_.closeAll();  // renames the finished output over its target

      // --check names each file that would change, even when quiet.
      const char* note = same ? "unchanged" : writes ? nullptr : "would change";
      if (!c_.quiet) {
        reportSummary(inputName, run, sizes, note);
      } else if (!same && !writes) {
        report(inputName, note);
      }
      return same || writes;
    } catch (const ReaderGone&) {
      files_.abandonAll();
      throw;
    } catch (const EmptyLine& e) {
      files_.abandonAll();
      report(inputName, e.whereItIs() + " (BASIC error " + std::to_string(e.code()) + ")");
    } catch (const BasicError& e) {
      files_.abandonAll();
      // A change of the input may be found as late as the output's rename.
      report(e.code() == errors::inputChanged ? inputName : *concerned,
             ErrorTrap::reportFor(e.code(), e.message(), e.systemError()));
    } catch (const NotAsciiProgram&) {
      files_.abandonAll();
      report(inputName, "Not an ASCII file");
    } catch (const ProtectedProgram&) {
      files_.abandonAll();
      report(inputName, "A protected program");
    }
    return false;
  }

 private:
  void report(const std::string& name, const std::string& message) {
    std::fprintf(messages_, "gronch: %s: %s\n", escapedControlBytes(name).c_str(),
                 escapedControlBytes(message).c_str());
  }

  // A tokenized input is compared in its ASCII form, the form the output
  // has: "2106 (1600 tokenized) -> 2006 bytes". A note, when given, ends
  // the line: ", unchanged".
  void reportSummary(const std::string& name, const RunState& run, const Sizes& sizes,
                     const char* note) {
    const long long before = sizes.asciiForm >= 0 ? sizes.asciiForm : sizes.input;
    const long long after = sizes.output;
    const RunCounters& counters = run.counters;
    // In tenths of a percent, rounded; adding 0.0 turns a -0.0 into 0.0.
    double saved = 0.0;
    if (before > 0)
      saved = std::round(1000.0 * static_cast<double>(before - after) / static_cast<double>(before)) / 10.0 + 0.0;
    const std::string tokenized =
        sizes.asciiForm >= 0 ? " (" + std::to_string(sizes.input) + " tokenized)" : std::string();
    std::fprintf(messages_,
                 "gronch: %s: %ld lines read, %.0f combined%s, %ld blanks deleted, "
                 "%.0f remarks deleted, %lld%s -> %lld bytes (%.1f%% saved)%s%s\n",
                 escapedControlBytes(name).c_str(), counters.linesRead, counters.linesCombined,
                 whyNothingCombined(run), counters.blanksDeleted, counters.remarksDeleted, before,
                 tokenized.c_str(), after, saved, note ? ", " : "", note ? note : "");
  }

  const CommandLine& c_;
  std::FILE* messages_;
  TextFile files_;
};

}  // namespace

int runCommandLine(const CommandLine& c, std::FILE* messages) {
  CommandLineRun run(c, messages);
  bool allWritten = true;
  try {
    if (c.mode == CommandLine::Mode::InPlace || c.mode == CommandLine::Mode::Check) {
      for (const std::string& file : c.files) allWritten = run.crunch({file, file, true}) && allWritten;
    } else {
      allWritten = run.crunch({c.input, c.output});
    }
  } catch (const ReaderGone&) {
    return readerGoneStatus;
  }
  return allWritten ? 0 : 1;
}

}  // namespace gronch
