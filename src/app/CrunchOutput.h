// SPDX-License-Identifier: MIT
// The output side of a crunch: the sink opened for pass 2, the lines it
// takes and what becomes of them at the end. Its failures are raised as
// OutputFailed, so that the crunch blames the output for them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Crunch.h"
#include "app/CrunchProof.h"
#include "passes/LineCombiner.h"
#include "posix/SameContent.h"
#include "posix/TextFile.h"
#include "tokens/TokenizedOutput.h"

namespace gronch {

// A failure of the output, as the file layer raised it.
struct OutputFailed {
  BasicError error;
};

// Raised when the reader of standard output has gone away.
struct ReaderGone {};

class CrunchOutput {
 public:
  CrunchOutput(const Sink& sink, TextFile& files) : sink_(sink), files_(files) {}
  CrunchOutput(const CrunchOutput&) = delete;
  CrunchOutput& operator=(const CrunchOutput&) = delete;

  // Pass 2 begins: creates the temporary file, or finds standard output
  // open. passOne holds what pass 1 read, the size the output is held in.
  void open(const CrunchOutcome& passOne);
  // Sink::tokenized, before open(): the lines are kept tokenized and the
  // program goes out at the end; compact and isProtected as TokenizedOutput
  // takes them.
  void tokenize(bool compact, std::function<bool(std::string_view line)> isProtected);
  // Where the combiner writes the lines; one writer for each kind of sink,
  // chosen here once, so that a line costs one indirect call. A proof, when
  // given, hears every line as it is written: tokenized, when it is.
  LineCombiner::LineWriter writer(CrunchProof* proof);
  // Every line is written: closes the input and puts the output in its place.
  void complete(CrunchOutcome& outcome);

 private:
  [[noreturn]] static void failed(const BasicError& e);
  void writeHeld();

  // One writer for each kind of sink. The file's and the one that writes
  // nothing count the bytes; the held output and the lines in memory are
  // their own count.
  struct ToFile {
    TextFile& files;
    long long& bytes;
    void operator()(std::string_view line) const {
      bytes += static_cast<long long>(line.size()) + 2;
      try {
        files.writeLine(line);
      } catch (const BasicError& e) {
        failed(e);
      }
    }
  };
  struct ToStandardOutput {
    std::string& held;
    void operator()(std::string_view line) const { held.append(line).append("\r\n"); }
  };
  struct ToMemory {
    std::vector<Text>& lines;
    void operator()(std::string_view line) const { lines.emplace_back(line); }
  };
  struct Counted {
    long long& bytes;
    void operator()(std::string_view line) const { bytes += static_cast<long long>(line.size()) + 2; }
  };
  // A target that may be left as it is sees every line first; reading it
  // is the output's failure.
  struct Compared {
    std::optional<SameContent>& target;
    LineCombiner::LineWriter next;
    void operator()(std::string_view line) const {
      try {
        target->compareLine(line);
      } catch (const BasicError& e) {
        failed(e);
      }
      next(line);
    }
  };
  // A tokenized output keeps each line tokenized; the proof checks those
  // tokens. The bytes count the ASCII lines, for the summary.
  struct ToTokens {
    std::optional<TokenizedOutput>& tokens;
    CrunchProof*& proof;
    long long& bytes;
    void operator()(std::string_view line) const {
      bytes += static_cast<long long>(line.size()) + 2;
      const TokenizedLine& t = tokens->add(line);
      if (proof) proof->output(t);
    }
  };
  // The proof hears each ASCII line before it goes on.
  struct Proven {
    CrunchProof*& proof;
    LineCombiner::LineWriter next;
    void operator()(std::string_view line) const {
      proof->output(line);
      next(line);
    }
  };
  LineCombiner::LineWriter kindWriter() const;
  void writeTokenized(CrunchOutcome& outcome);

  const Sink& sink_;
  TextFile& files_;
  std::optional<SameContent> target_;  // leaveWhenSame: the target's bytes
  long long bytes_ = 0;
  std::string held_;         // standard output's lines, CR LF each
  std::vector<Text> lines_;  // memory
  std::optional<TokenizedOutput> tokens_;  // Sink::tokenized
  CrunchProof* proof_ = nullptr;
  const ToFile toFile_{files_, bytes_};
  const ToStandardOutput toStandardOutput_{held_};
  const ToMemory toMemory_{lines_};
  const Counted counted_{bytes_};
  const ToTokens toTokens_{tokens_, proof_, bytes_};
  Compared compared_{target_, counted_};
  Proven proven_{proof_, counted_};
};

}  // namespace gronch
