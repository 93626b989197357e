// SPDX-License-Identifier: MIT
// One crunch: both passes over one program, from where it is read to where
// it goes, with the answers and the protected lines, the progress reported
// to an observer. The dialog, the command line and the in-memory crunch (for
// the fuzz target, the benchmarks and tests) all run this one sequence; it
// draws nothing.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/Failure.h"
#include "basictext/Types.h"
#include "passes/Answers.h"
#include "passes/ProtectSet.h"
#include "passes/ReferenceSet.h"
#include "passes/RewriteObserver.h"
#include "passes/RunCounters.h"
#include "passes/ScanObserver.h"

namespace gronch {

// Where the program is read from.
struct Source {
  enum class Kind { file, standardInput, memory };
  Kind kind = Kind::file;
  std::string path;                          // file: as given, found ignoring case when missing
  const std::vector<Text>* lines = nullptr;  // memory: the lines, without terminators
  Text name;                                 // how the screen and the messages name it

  static Source file(const std::string& path) { return {Kind::file, path, nullptr, path}; }
  static Source standardInput() { return {Kind::standardInput, {}, nullptr, "(standard input)"}; }
  static Source memory(const std::vector<Text>& lines, Text name) {
    return {Kind::memory, {}, &lines, std::move(name)};
  }
};

// Where the crunched program goes.
struct Sink {
  enum class Kind {
    file,            // the output file, replaced only once it is complete
    standardOutput,  // held until the crunch is complete, then written
    memory,          // CrunchOutcome::lines
    notWritten,      // nothing is written (--check): the crunch is measured and compared
  };
  Kind kind = Kind::file;
  std::string path;  // file and notWritten: the target
  Text name;         // how the messages name it
  // In place: a target that already holds the crunch's very bytes is left
  // as it is (CrunchOutcome::unchanged), not replaced.
  bool leaveWhenSame = false;
  // Written tokenized, as the interpreter saves the program; with blanks
  // deleted, its tokens also lose those only the ASCII form needs. Not for
  // memory, whose lines are ASCII.
  bool tokenized = false;

  static Sink file(const std::string& path) { return {Kind::file, path, path}; }
  static Sink standardOutput() { return {Kind::standardOutput, {}, "(standard output)"}; }
  static Sink memory(Text name) { return {Kind::memory, {}, std::move(name)}; }
  static Sink notWritten(const std::string& path) { return {Kind::notWritten, path, path}; }
};

struct CrunchSettings {
  Answers answers;     // upper-cased, as the rewriting reads them
  ProtectSet protect;  // the lines left untouched; the crunch orders a copy
  // The output is read as the interpreter reads it and compared with the
  // input before it replaces anything; a crunch that does not read the
  // same fails with Failure::Kind::crunchRefused.
  bool prove = true;
};

struct CrunchOutcome;

// The progress of a crunch, for whoever shows it. A callback left empty is
// not called, so CrunchObserver{} is the observer that does nothing.
struct CrunchObserver {
  void* user = nullptr;
  void (*inputOpened)(void* user) = nullptr;    // pass 1 is about to read
  void (*passOneEnded)(void* user) = nullptr;   // before the sets are ordered
  void (*passTwoBegins)(void* user) = nullptr;  // both files are open
  // The output is complete and in its place.
  void (*finished)(void* user, const CrunchOutcome& outcome) = nullptr;
  // Before a read of the input that may wait (a FIFO, a terminal).
  void (*beforeBlockingRead)(void* user) = nullptr;
  ScanObserver scan;        // pass 1, line by line
  RewriteObserver rewrite;  // pass 2, line by line
};

struct CrunchOutcome {
  std::optional<Failure> failure;  // none when the output is complete
  RunCounters counters;
  int lastScanPosition = 0;  // where pass 2's scan of the last line ended
  bool linesAscend = true;   // pass 1 found the line numbers rising
  JoinRefusal joiningRefused = JoinRefusal::none;
  long long inputBytes = 0;       // what pass 1 read of the input
  long long asciiFormBytes = -1;  // a tokenized input's ASCII form; -1 for an ASCII input
  long long outputBytes = 0;      // lines and their CR LF; not counted for memory
  long long tokenizedBytes = -1;  // Sink::tokenized: the file written; -1 otherwise
  bool unchanged = false;         // leaveWhenSame, and the target held these bytes
  std::vector<Text> lines;        // Sink::memory: the output, without terminators
};

// Runs both passes. Every failure of the crunch ends it with its Failure and
// leaves the target as it was; a signal's end of the run, or memory running
// out, passes on as raised.
CrunchOutcome crunch(const Source& source, const Sink& sink, const CrunchSettings& settings,
                     const CrunchObserver& observer = {});

struct CrunchResult {
  std::vector<Text> lines;  // the output program, without line terminators
  RunCounters counters;
  int lastScanPosition = 0;
};

// A program held in memory, with observers that do nothing. The answers are
// upper-cased texts ("Y" switches an option on). Throws BasicError (e.g. 5
// for an empty line) and NotAsciiProgram as the passes do, and CrunchRefused
// when prove is set and the output does not read as the program.
CrunchResult crunchInMemory(const std::vector<Text>& program, const Answers& options,
                            const std::vector<LineNumber>& protectedLines, bool prove = false);

}  // namespace gronch
