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
// The lines come as the passes make them: each input line before the output
// lines it leads to. Only the lines not yet matched are held.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tokens/Tokenizer.h"

namespace gronch {

struct CheckRules {
  bool remarksMayGo = true;
  // Whether an input line was protected (copied as read); none when empty.
  std::function<bool(std::string_view inputLine)> isProtected;
};

struct CheckFailure {
  unsigned line = 0;    // the line number the failure is about
  std::string detail;   // what differs, with the lexemes
  // "line 120 does not read the same after crunching: «A B» became «AB»"
  std::string message() const;
};

class CrunchCheck {
 public:
  explicit CrunchCheck(CheckRules rules);
  ~CrunchCheck();
  CrunchCheck(const CrunchCheck&) = delete;
  CrunchCheck& operator=(const CrunchCheck&) = delete;

  void inputLine(std::string_view line);
  // An input line read from a tokenized program.
  void inputTokens(const TokenizedLine& line);
  // An output line in ASCII, as written.
  void outputLine(std::string_view line);
  // An output line as written tokenized.
  void outputTokens(const TokenizedLine& line);
  // After the last line: the first failure, or nothing when the output
  // reads the same.
  std::optional<CheckFailure> finish();
  // A failure found already, before the end.
  bool failed() const { return failure_.has_value(); }

 private:
  struct Pending;
  struct References;
  Pending* nextPending();
  void admit(Pending& p, std::string_view text);
  void match(std::uint16_t number, LineLoad load, std::string_view ascii, std::string_view tokens);
  void fail(unsigned line, std::string detail);
  void vanish(const Pending& p);
  Pending& front();
  void popFront();

  CheckRules rules_;
  std::optional<CheckFailure> failure_;
  std::vector<std::unique_ptr<Pending>> ring_;  // the input lines not yet matched
  std::size_t head_ = 0, count_ = 0;
  std::unique_ptr<References> references_;
  std::bitset<65536> vanished_;  // lines joined or dropped: their numbers are gone
  std::bitset<65536> behind_;    // lines with a line joined behind them
  bool ascending_ = true;
  long lastNumber_ = -1;
  long firstVanished_ = -1;
  // Reused from line to line.
  TokenizedLine scratch_;
  std::string statements_;
};

}  // namespace gronch
