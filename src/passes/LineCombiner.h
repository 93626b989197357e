// SPDX-License-Identifier: MIT
// Writes the output program. With combining on it holds one pending line and
// appends each following line that nothing jumps to, with a colon, while the
// pending line holds no IF, RETURN or ELSE, nothing in it reads on to the end
// of the line, and the result stays below 240 bytes.
#pragma once

#include <cstddef>
#include <string_view>

#include "basictext/Types.h"
#include "passes/Answers.h"
#include "passes/LineDisposition.h"
#include "passes/ReferenceSet.h"
#include "passes/RunCounters.h"

namespace gronch {

class LineCombiner {
 public:
  // Where the lines go: a reference to a callable taking a std::string_view,
  // which must outlive the combiner (a temporary is refused). A line costs
  // one plain indirect call, less than a std::function's.
  class LineWriter {
   public:
    template <class Write>
    LineWriter(const Write& write) noexcept  // implicit: a callable is passed as it is
        : target_(&write), call_([](const void* target, std::string_view line) {
            (*static_cast<const Write*>(target))(line);
          }) {}
    template <class Write>
    LineWriter(const Write&&) = delete;
    void operator()(std::string_view line) const { call_(target_, line); }

   private:
    const void* target_;
    void (*call_)(const void* target, std::string_view line);
  };

  // The options are read here, once. linesAscend says that the program's
  // line numbers rise from line to line.
  // When they do not, BASIC sorts the lines as it loads the program, and a
  // line joined onto the one before it in the file could run elsewhere than
  // it did: then no line is joined. Nor is one when the references refuse
  // joining for the whole program.
  LineCombiner(const Answers& options, RunCounters& counters, ReferenceSet& references,
               LineWriter writeLine, bool linesAscend = true)
      : combineLines_(options.combineLines()), counters_(counters), references_(references),
        writeLine_(writeLine),
        mayJoin_(linesAscend && references.joiningRefused() == JoinRefusal::none) {}

  void accept(const LineDisposition& d);
  void finish();  // writes the pending line, even when it is empty
  const Text& pendingLine() const { return pendingLine_; }

 private:
  // A line the rewriter left combinable: written as it is, started as the
  // pending line, or joined onto it.
  void combine(const LineDisposition& d);
  bool beginsALineOfItsOwn(const LineDisposition& d, std::string_view statements) const;
  // Appends the line's statements to the pending line, behind a colon.
  void join(const LineDisposition& d, std::string_view statements);
  void flushPending();
  void startPending(const LineDisposition& d);
  bool unsearchedPartBlocksJoining() const;
  // The line's last part reads on to the end of the line, or the line ends
  // a range of line numbers.
  bool takesNothingBehind(const LineDisposition& d) const;

  bool combineLines_;  // the options are read once, when the combiner is made
  RunCounters& counters_;
  ReferenceSet& references_;
  LineWriter writeLine_;
  bool mayJoin_;
  Text pendingLine_;
  // The number of the pending line's last line: a line past an ERL
  // threshold that lies between the two begins a line of its own.
  LineNumber pendingLastLine_ = 0;
  // Nothing may be joined behind the pending line: its last part reads on to
  // the end of the line or ends a range of line numbers.
  bool pendingClosed_ = false;
  // An IF, RETURN or ELSE in the pending line closes it too. It is looked
  // for only when a line could be joined, and only in the part from here
  // on: the part before was searched when the last line was joined.
  std::size_t unsearchedFrom_ = 0;
};

}  // namespace gronch
