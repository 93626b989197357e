// SPDX-License-Identifier: MIT
// What two forms of a line read: equal statements exactly when the
// interpreter reads them alike. The cases that must differ were run in
// pcbasic: A $ prints A and fails on the $; A B is two names.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "tokens/Statements.h"
#include "tokens/Tokenizer.h"

namespace gronch {
namespace {

// Reduces each line to the string of statements that readStatementsOfText writes, then compares
// these strings instead of the lines. statementsOf keeps the string alone; the pairs of lines that
// must agree or differ go through it, and so does the comparison with readStatements, which starts
// from the tokenizer's tokens. The last two tests call readStatementsOfText themselves for its
// other results: the line numbers it reports to a ReferenceCollector and the blocksJoining flag it
// returns.
std::string statementsOf(std::string_view line, bool dropRemarks = true) {
  std::string s;
  std::uint16_t number;
  LineLoad load;
  readStatementsOfText(line, dropRemarks, s, nullptr, number, load);
  return s;
}

TEST(Statements, LeaveOutOnlyWhatChangesNoLexeme) {
  const std::pair<const char*, const char*> same[] = {
      {"10 X = 1 : Y = 2", "10 X=1:Y=2"},
      {"10 X=1::Y=2:", "10 X=1:Y=2"},
      {"10 IF A THEN 10 ELSE 20", "10 IF A THEN 10ELSE 20"},
      {"10 print a$", "10 PRINT A$"},
      {"10\tPRINT X", "10 PRINT X"},
      {"10 GO TO 20", "10 GOTO 20"},
      {"10 GOTO 2 0", "10 GOTO 20"},
      {"10 PRINT \"A", "10 PRINT \"A\""},  // a string open at the end closes there
      {"10 X=1.50", "10 X=1.5"},            // the same number
      {"10 X=1:REM HI", "10 X=1"},
      {"10 X=1 'HI", "10 X=1:"},
      {"10 FN B(3)", "10 FNB(3)"},
      {"10 PRINT A$ ; B", "10 PRINT A$;B"},
  };
  for (const auto& [a, b] : same) EXPECT_EQ(statementsOf(a), statementsOf(b)) << a << " | " << b;
  // A blank counts here when it parts two lexemes or lies in text that is kept as it is, such as a
  // string or DATA. X=1 2 has the value of X=12, but the blank makes it a single where 12 is an
  // integer.
  const std::pair<const char*, const char*> different[] = {
      {"10 A B", "10 AB"},
      {"10 A. B", "10 A.B"},
      {"10 PRINT A $", "10 PRINT A$"},
      {"10 PRINT X", "10 PRINTX"},
      {"10 X 10", "10 X10"},
      {"10 X=1 2", "10 X=12"},  // a single and an integer
      {"10 DATA 1, 2", "10 DATA 1,2"},
      {"10 PRINT \"A B\"", "10 PRINT \"AB\""},
      {"10 X=1:REM HI:Y=2", "10 X=1:Y=2"},  // the remark takes the rest
      {"10 DATA 1\":Y=2", "10 DATA 1\":Y=2\""},
      {"10 GOTO 20", "10 GOTO 30"},
  };
  for (const auto& [a, b] : different) EXPECT_NE(statementsOf(a), statementsOf(b)) << a << " | " << b;
}

TEST(Statements, KeepARemarkWhereItStandsWhenRemarksStay) {
  // With remarks kept, a remark counts as being there, while its wording and its form, REM or ',
  // do not.
  EXPECT_NE(statementsOf("10 X=1:REM HI", false), statementsOf("10 X=1", false));
  // What it says is no code.
  EXPECT_EQ(statementsOf("10 X=1:REM A  B", false), statementsOf("10 X=1'AB", false));
}

TEST(Statements, ReadFromTextAsFromTheStoredTokens) {
  const char* lines[] = {
      "10 X = 1 : Y$ = \"A B\" : PRINT X ; Y$",   "10 IF A THEN 10 ELSE GOSUB 20",
      "10 X 10 : A$1 : B. 2",                        "10 DATA 1, \"2\" : REM X",
      "10 FOR I = 1 TO 10 STEP .5 : NEXT",          "10 WHILE X < &H10 : WEND",
      "10 X = INKEY$X + FNA(1) + USR1(2)",          "10 ON ERL GOTO 10, 20 : PRINT ?",
      "10 GO TO 20 : GO SUB 30 'HI",                "10 PRINT A $ ; B % ! #",
  };
  TokenizedLine t;
  for (const char* line : lines) {
    tokenizeLine(line, t);
    // Both settings are tried, as the two readers must agree on remarks that stay as well as on
    // those that go.
    for (const bool drop : {false, true}) {
      std::string fromTokens;
      readStatements(t.tokens, drop, fromTokens);
      EXPECT_EQ(statementsOf(line, drop), fromTokens) << line;
    }
  }
}

// Collects what a line names.
struct Names final : ReferenceCollector {
  void target(std::uint16_t line) override { targets.insert(line); }
  // DELETE 100-200 reports both numbers as targets but only 200 here: a line joined onto 200 would
  // be deleted along with it.
  void endsLine(std::uint16_t line) override { ends.insert(line); }
  // Sets, so a case checks which lines were named, not their order or how often.
  std::set<unsigned> targets, ends;
};

TEST(Statements, NameTheLinesTheProgramRefersTo) {
  struct Case {
    const char* line;
    std::set<unsigned> targets, ends;
  };
  // A list of numbers ends at the first entry that is none: in 100, <00, 300 only 100 is a target.
  // Numbers in strings, remarks and LIST are not reported.
  const Case cases[] = {
      {"10 ON X GOTO 100, 200 : GOSUB 300", {100, 200, 300}, {}},
      {"10 IF X THEN 40 ELSE 50", {40, 50}, {}},
      {"10 RESTORE 60 : RESUME 70 : RUN 80 : RETURN 90", {60, 70, 80, 90}, {}},
      {"10 IF ERL = 30 OR 40 <> ERL THEN 100", {30, 40, 100}, {30, 40}},
      {"10 DELETE 100-200", {100, 200}, {200}},
      {"10 DELETE 100-", {100}, {}},
      {"10 DELETE 100 [ -200", {100}, {100}},  // a range is numbers and a - only
      {"10 CHAIN MERGE \"OVL\",1000,ALL", {1000}, {}},
      {"10 LIST 100-200 : PRINT \"GOTO 5\" : REM GOTO 6", {}, {}},
      {"10 PRINT ERL + 10", {}, {}},
      {"10 IF X THEN[ 100", {}, {}},  // only right after the keyword and its commas
      {"10 ON C GOTO 100, <00, 300", {100}, {}},
      {"10 ON C GOTO 100,GOTO, 300", {100}, {}},
  };
  for (const Case& c : cases) {
    // New for each case, since the sets only grow.
    Names names;
    std::string s;
    std::uint16_t number;
    LineLoad load;
    readStatementsOfText(c.line, true, s, &names, number, load);
    EXPECT_EQ(names.targets, c.targets) << c.line;
    EXPECT_EQ(names.ends, c.ends) << c.line;
  }
}

TEST(Statements, TellWhatMayKeepAJoinedLineFromRunning) {
  // The words count as keywords, not as letters: IF inside a string, in the name DIFF or behind
  // REM does not block.
  const std::pair<const char*, bool> blocks[] = {
      {"10 IF X THEN 20", true}, {"10 PRINT:RETURN", true}, {"10 X=1 ELSE", true},
      {"10 PRINT \"IF\"", false}, {"10 DIFF=1", false},     {"10 REM IF", false},
  };
  for (const auto& [line, blocking] : blocks) {
    std::string s;
    std::uint16_t number;
    LineLoad load;
    EXPECT_EQ(readStatementsOfText(line, true, s, nullptr, number, load).blocksJoining, blocking) << line;
  }
}

}  // namespace
}  // namespace gronch
