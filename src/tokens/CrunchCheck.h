// SPDX-License-Identifier: MIT
// The proof of a crunch: reads the input program and the output program as
// the interpreter reads them and tells whether they do the same.
//
// - The statements: what is left of each input line, leaving out the blanks
//   whose loss changes no lexeme, empty statements and (where remarks may go)
//   remarks, must stand in its output line; a line joined onto the one
//   before follows it as ":" and its statements.
// - The line starts: every line the program refers to starts an output line
//   with its number, and the lines keep their order.
// - The joins: nothing stands before a joined line that could keep it from
//   running (an IF, an ELSE, a RETURN; a remark, DATA or a string read on to
//   the end of the line show as changed statements), and nothing is joined
//   behind a line that an ERL comparison or the end of a DELETE range names.
//   When the line numbers do not rise, no line is joined or dropped.
// - Protected lines are copied byte for byte.
// - Every output line loads, unless its input line did not load either.
//
// The input comes twice, as the passes read it: pass 1 hands each line to
// inputLine, which reads it and keeps what the output is matched against
// (its number, how it loads, the length and a 64-bit hash of its statements:
// 16 bytes a line); pass 2 hands each line again to rereadInputLine, which
// keeps its text only until the output lines made of it are matched, to
// show a difference in words. Each output line comes after the input lines
// it is made of. The reading of a line, the most of the work, can be had
// apart from the check (CheckReader), on several threads at once: the
// check then takes the readings in their order (input, output).
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tokens/Statements.h"
#include "tokens/Tokenizer.h"

namespace gronch {

struct CheckRules {
  bool remarksMayGo = true;
  // Whether an input line was protected (copied as read); none when empty.
  std::function<bool(std::string_view inputLine)> isProtected;
  // The input comes twice (pass 1, then pass 2). When not, inputLine keeps
  // the text for the messages too.
  bool inputComesTwice = false;
};

struct CheckFailure {
  unsigned line = 0;    // the line number the failure is about
  std::string detail;   // what differs, with the lexemes
  // "line 120 does not read the same after crunching: «A B» became «AB»"
  std::string message() const;
};

// What the check takes of a line, read apart from it: the lines can be read
// on several threads at once and handed to the check in their order. An
// input line: what is matched against the output (a hash of its
// statements), and the line numbers it refers to.
struct InputReading {
  std::uint64_t hash = 0;  // of its statements
  std::uint64_t textHash = 0, tokensHash = 0;  // of a protected line
  std::uint16_t number = 0;
  std::uint16_t length = 0;  // of its statements
  LineLoad load = LineLoad::blank;
  bool blocksJoining = false;  // an IF, ELSE or RETURN among its statements
  bool protectedLine = false;
};
// A line number an input line refers to: a line that must start a line
// (a target), or one that nothing may be joined behind.
struct LineReference {
  std::uint16_t line;
  bool endsLine;
};
// An output line; its statements go elsewhere.
struct OutputReading {
  std::uint16_t number = 0;
  LineLoad load = LineLoad::blank;
  std::size_t length = 0;  // of its statements
};

// Reads lines for a CrunchCheck made with the same rules. One to a thread.
class CheckReader {
 public:
  explicit CheckReader(const CheckRules& rules) : rules_(rules) {}
  // An input line in ASCII; its references are appended to references.
  // With room after it (see readStatementsOfText), it is read where it lies.
  InputReading input(std::string_view line, std::vector<LineReference>& references,
                     TextRoom room = TextRoom::none);
  // An output line; its statements are written to statements, of at least
  // statementsBufferSize bytes.
  OutputReading output(std::string_view line, char* statements, TextRoom room = TextRoom::none);
  OutputReading output(const TokenizedLine& line, char* statements);

 private:
  const CheckRules& rules_;
  TokenizedLine scratch_;
};

class CrunchCheck {
 public:
  explicit CrunchCheck(CheckRules rules);
  ~CrunchCheck();
  CrunchCheck(const CrunchCheck&) = delete;
  CrunchCheck& operator=(const CrunchCheck&) = delete;

  void inputLine(std::string_view line);
  // An input line read from a tokenized program; it comes once.
  void inputTokens(const TokenizedLine& line);
  // The input line again, in pass 2. A line lent stays where it is until
  // keepLentLines, which copies those still needed.
  void rereadInputLine(std::string_view line, bool lent = false);
  void keepLentLines();
  // An output line in ASCII, as written.
  void outputLine(std::string_view line);
  // An output line as written tokenized.
  void outputTokens(const TokenizedLine& line);
  // The same for lines read by a CheckReader, in their order: an input
  // line of pass 1 with its references and its text, an output line with
  // its statements and its text (ascii or tokens).
  void input(const InputReading& line, const LineReference* references, std::size_t count,
             std::string_view text);
  void output(const OutputReading& line, std::string_view statements, std::string_view ascii,
              std::string_view tokens);
  const CheckRules& rules() const { return rules_; }
  // After the last line: the first failure, or nothing when the output
  // reads the same.
  std::optional<CheckFailure> finish();
  // A failure found already, before the end.
  bool failed() const { return failure_.has_value(); }

 private:
  struct Record;
  struct References;
  void take(const InputReading& line, const LineReference* references, std::size_t count);
  void record(const InputReading& line);
  void keepText(std::string_view text, bool tokens = false, bool lent = false);
  std::string_view textOf(std::size_t k) const;  // the k-th text kept
  void match(std::uint16_t number, LineLoad load, std::string_view found, std::string_view ascii,
             std::string_view tokens);
  bool droppable(const Record& r) const;
  // The statements of the k-th input line not yet matched, from its text.
  std::string statementsOfPending(size_t k);
  void consume();  // the first input line not yet matched is matched
  void fail(unsigned line, std::string detail);
  void vanish(const Record& r);

  CheckRules rules_;
  std::optional<CheckFailure> failure_;
  // Items in blocks that never move: a list that grows without copying
  // what it holds, each page touched once.
  template <class T>
  class BlockList {
   public:
    void push_back(const T& item) {
      if (size_ % blockSize == 0) blocks_.push_back(std::make_unique<T[]>(blockSize));
      blocks_.back()[size_ % blockSize] = item;
      ++size_;
    }
    const T& operator[](std::size_t k) const { return blocks_[k / blockSize][k % blockSize]; }
    std::size_t size() const { return size_; }

   private:
    static constexpr std::size_t blockSize = 4096;
    std::vector<std::unique_ptr<T[]>> blocks_;
    std::size_t size_ = 0;
  };
  BlockList<Record> records_;  // every input line of pass 1
  std::size_t next_ = 0;         // the first record not yet matched
  // The texts of the records from next_ on that pass 2 has handed over
  // (the tokens, for a line read tokenized), one after the other in
  // textBytes_ from the first not yet matched, texts_[textsHead_], or
  // where they were lent.
  struct Text {
    std::size_t from, size;
    bool tokens = false;
    const char* lent = nullptr;
  };
  std::vector<Text> texts_;
  std::size_t textsHead_ = 0;
  std::string textBytes_;
  bool someLent_ = false;
  // The protected lines' texts and tokens, by their record, as hashes.
  struct Protected {
    std::size_t record;
    std::uint64_t text, tokens;
  };
  std::vector<Protected> protected_;
  std::size_t nextProtected_ = 0;
  std::unique_ptr<References> references_;
  std::bitset<65536> vanished_;  // lines joined or dropped: their numbers are gone
  std::bitset<65536> behind_;    // lines with a line joined behind them
  bool ascending_ = true;
  long lastNumber_ = -1;
  long firstVanished_ = -1;
  // Reused from line to line.
  CheckReader reader_;
  std::vector<LineReference> lineReferences_;
  std::string statements_;
};

}  // namespace gronch
