#include "app/BatchRun.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "app/CrunchProof.h"
#include "app/ErrorTrap.h"
#include "app/Passes.h"
#include "app/RunState.h"
#include "basictext/Detokenizer.h"
#include "basictext/FileErrors.h"
#include "basictext/PathLookup.h"
#include "basictext/Posix.h"
#include "basictext/ProgramInput.h"
#include "basictext/TextFile.h"
#include "console/Glyphs.h"
#include "refs/ReferenceScanner.h"
#include "tokens/TokenizedOutput.h"

namespace gronch {
namespace {

// How standard input is named in messages.
constexpr const char* standardInputName = "(standard input)";


// Standard output as the output program: lines written as they come, in
// large blocks, with the same error numbers as a file. While the crunch is to
// be proven, nothing goes out before it is.
class StandardOutput {
 public:
  explicit StandardOutput(bool holdUntilProven) : hold_(holdUntilProven) {}
  void writeLine(std::string_view text) {
    if (!hold_ && buffer_.size() + text.size() + 2 > capacity) flush();
    buffer_.append(text);
    buffer_.append("\r\n");
  }
  void writeBytes(std::string_view bytes) { buffer_.append(bytes); }
  void flush() {
    const int err = writeAll(STDOUT_FILENO, buffer_);
    buffer_.clear();
    if (err != 0) throw BasicError(outputErrorCode(err, FileStep::write));
  }

 private:
  static constexpr size_t capacity = 64 * 1024;
  bool hold_;
  std::string buffer_;
};

struct Job {
  std::string input;   // a path, or "-"
  std::string output;  // a path, or "-"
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
  FileDescriptor fd(fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0));
  if (!fd) throw BasicError(inputErrorCode(errno));
  return fd;
}

class BatchRun {
 public:
  BatchRun(const CommandLine& c, std::FILE* messages) : c_(c), messages_(messages) {}

  // True when the program was written.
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
      std::optional<CrunchProof> proof;
      if (c_.verify) proof.emplace(run);
      {
        Passes passes(run, {}, {}, proof ? &*proof : nullptr);  // nobody watches the progress
        while (!files_.atEnd()) passes.scanLine(files_.readLine());
        files_.closeAll();
        passes.orderSets();
      }
      long long sizeBefore = fromStandardInput ? -1 : sizeOnDisk(job.input);
      if (sizeBefore < 0) sizeBefore = static_cast<long long>(files_.inputBytesRead());

      files_.reopenInput();
      const bool toStandardOutput = job.output == standardStream;
      StandardOutput standardOutput(proof.has_value());
      TokenizedOutput tokenized(c_.options.deleteSpaces(), protectedLineTest(run));
      long long sizeAfter = 0;
      concerned = &outputName;
      if (!toStandardOutput) files_.openOutput(job.output);
      const auto writeLine = [&](std::string_view line) {
        concerned = &outputName;
        sizeAfter += static_cast<long long>(line.size()) + 2;
        if (c_.tokenized) {
          const TokenizedLine& t = tokenized.add(line);
          if (proof) proof->output(t);
        } else {
          if (proof) proof->output(line);
          if (toStandardOutput)
            standardOutput.writeLine(line);
          else
            files_.writeLine(line);
        }
      };
      Passes passes(run, {}, {}, proof ? &*proof : nullptr);
      passes.beginPass2(writeLine);
      for (;;) {
        concerned = &inputName;
        if (files_.atEnd()) break;
        passes.rewriteLine(files_.readLine());
      }
      passes.endPass2();
      concerned = &inputName;
      if (proof) proof->prove();  // before the output replaces anything
      concerned = &outputName;
      long long tokenizedSize = -1;
      if (c_.tokenized) {
        const std::string file = tokenized.file();
        tokenizedSize = static_cast<long long>(file.size());
        if (toStandardOutput)
          standardOutput.writeBytes(file);
        else
          files_.writeBytes(file);
      }
      if (toStandardOutput) standardOutput.flush();
      files_.closeAll();  // renames the finished output over its target

      if (!c_.quiet) reportSummary(inputName, run.counters, sizeBefore, sizeAfter, tokenizedSize);
      return true;
    } catch (const CrunchRefused& e) {
      files_.abandonAll();
      report(inputName, e.failureMessage());
    } catch (const BasicError& e) {
      files_.abandonAll();
      report(*concerned, ErrorTrap::reportFor(e.code(), e.message()));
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

  void reportSummary(const std::string& name, const RunCounters& counters, long long before,
                     long long after, long long tokenized) {
    // In tenths of a percent, rounded; adding 0.0 turns a -0.0 into 0.0.
    double saved = 0.0;
    if (before > 0)
      saved = std::round(1000.0 * static_cast<double>(before - after) / static_cast<double>(before)) / 10.0 + 0.0;
    std::fprintf(messages_,
                 "gronch: %s: %ld lines read, %.0f combined, %ld blanks deleted, "
                 "%.0f remarks deleted, %lld -> %lld bytes (%.1f%% saved)\n",
                 escapedControlBytes(name).c_str(), counters.linesRead, counters.linesCombined,
                 counters.blanksDeleted, counters.remarksDeleted, before, after, saved);
    if (tokenized >= 0)
      std::fprintf(messages_, "gronch: %s: written tokenized: %lld bytes (%lld as ASCII)\n",
                   escapedControlBytes(name).c_str(), tokenized, after);
  }

  const CommandLine& c_;
  std::FILE* messages_;
  TextFile files_;
};

}  // namespace

int runBatch(const CommandLine& c, std::FILE* messages) {
  BatchRun batch(c, messages);
  bool allWritten = true;
  if (c.mode == CommandLine::Mode::InPlace) {
    for (const std::string& file : c.files) allWritten = batch.crunch({file, file}) && allWritten;
  } else {
    allWritten = batch.crunch({c.input, c.output});
  }
  return allWritten ? 0 : 1;
}

}  // namespace gronch
