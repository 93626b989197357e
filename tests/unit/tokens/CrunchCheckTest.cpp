// SPDX-License-Identifier: MIT
// The proof of a crunch on small programs: what gronch's rules make is
// accepted, and each kind of fault a rewriter or combiner could make is
// refused, naming the line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tokens/CrunchCheck.h"
#include "tokens/ProgramImage.h"

namespace gronch {
namespace {

// Feeds CrunchCheck small programs as input and output lines and compares its verdict with the one
// expected. Each table row is a Case; expectVerdicts runs it through check, which makes a new
// CrunchCheck every time, so nothing passes from one row to the next. Input goes in before the
// output it is matched with, and finish comes last, giving nothing or a failure with a line and a
// message. The last two tests drive CrunchCheck directly, to hand it tokens and to lend it lines
// on a second reading.
struct Case {
  const char* name;
  std::vector<std::string> input, output;
  unsigned refusedLine = 0;  // 0: accepted
  const char* detail = "";   // a part of the message
};

std::optional<CheckFailure> check(const Case& c, CheckRules rules) {
  // rules is this call's own copy, so moving it away leaves the caller's rules whole for the next
  // case.
  CrunchCheck check(std::move(rules));
  // As the passes go: each input line, then the output lines it completes;
  // here all output lines come at the end, the farthest they can lag.
  for (const auto& l : c.input) check.inputLine(l);
  for (const auto& l : c.output) check.outputLine(l);
  return check.finish();
}

void expectVerdicts(const std::vector<Case>& cases, const CheckRules& rules) {
  for (const Case& c : cases) {
    const auto failure = check(c, rules);
    // An accepted case stops here, as there is no failure for the checks below to read.
    if (c.refusedLine == 0) {
      EXPECT_FALSE(failure) << c.name << ": " << failure->message();
      continue;
    }
    // ASSERT because the lines below dereference failure. It returns from this function, so the
    // rows after a wrongly accepted case are not run.
    ASSERT_TRUE(failure) << c.name;
    EXPECT_EQ(failure->line, c.refusedLine) << c.name << ": " << failure->message();
    // An empty detail is found at position 0 of any message, so such a case checks the line number
    // alone.
    EXPECT_NE(failure->message().find(c.detail), std::string::npos) << c.name << ": " << failure->message();
  }
}

TEST(CrunchCheck, AcceptsWhatTheRulesMake) {
  const std::vector<Case> cases{
      {"blanks", {"10 X = A + 1 : PRINT X ; \"A  B\""}, {"10 X=A+1:PRINT X;\"A  B\""}},
      {"joined lines", {"10 A=1", "20 B=2", "30 C=3"}, {"10 A=1:B=2:C=3", ""}},
      {"a jump target starts its line",
       {"10 GOTO 30", "20 A=1", "30 B=2", "40 C=3"}, {"10 GOTO 30:A=1", "30 B=2:C=3"}},
      {"remarks deleted", {"10 REM X", "20 A=1 'Y", "30 B=2"}, {"20 A=1:B=2"}},
      {"a referenced remark stays bare", {"10 GOTO 20", "20 REM X"}, {"10 GOTO 20", "20 '"}},
      {"a closed string", {"10 PRINT \"A", "20 B=1"}, {"10 PRINT\"A\":B=1"}},
      {"lower case and GO TO", {"10 go to 20", "20 print a"}, {"10 go to 20", "20 print a"}},
      {"a line without a number stays", {"10 A=1", "  B = 2"}, {"10 A=1", "  B=2"}},
      {"numbers out of order", {"20 A=1", "10 B=2"}, {"20 A=1", "10 B=2"}},
  };
  expectVerdicts(cases, {});
}

TEST(CrunchCheck, RefusesTheFaultsOfARewriterOrCombiner) {
  const std::vector<Case> cases{
      {"two names joined", {"10 PRINT A B"}, {"10 PRINT AB"}, 10,
       "\xC2\xABPRINT A B\xC2\xBB became \xC2\xABPRINT AB\xC2\xBB"},
      {"the blank of A. B dropped", {"10 PRINT A. B"}, {"10 PRINT A.B"}, 10, "A. B"},
      {"a type mark joined", {"10 PRINT A $"}, {"10 PRINT A$"}, 10, ""},
      {"a string cut", {"10 PRINT \"A B\""}, {"10 PRINT \"AB\""}, 10, "\"A B\""},
      {"DATA touched", {"10 DATA 1, 2"}, {"10 DATA 1,2"}, 10, "DATA"},
      {"a number changed", {"10 X=10"}, {"10 X=1O"}, 10, ""},
      {"a statement lost", {"10 A=1:B=2"}, {"10 A=1"}, 10, ""},
      {"a line joined behind an IF",
       {"10 IF X THEN 30", "20 Y=1", "30 END"}, {"10 IF X THEN 30:Y=1", "30 END"}, 20, "IF"},
      {"a line joined behind a RETURN", {"10 RETURN", "20 Y=1"}, {"10 RETURN:Y=1"}, 20, ""},
      {"a referenced line dropped",
       {"10 GOTO 30", "20 X=1", "30 END"}, {"10 GOTO 30:X=1:END"}, 30, "line 10 refers to it"},
      {"a line joined behind an ERL line",
       {"10 ON ERROR GOTO 100", "20 X=1/0", "30 END", "100 IF ERL=20 THEN RESUME 30"},
       {"10 ON ERROR GOTO 100", "20 X=1/0:END", "100 IF ERL=20 THEN RESUME 30"}, 30, ""},
      {"a line joined into a remark",
       {"10 A=1 'X", "20 B=2"}, {"10 A=1 'X:B=2"}, 20, ""},
      {"a line joined behind DATA open at its end",
       {"10 DATA 1\"", "20 B=2"}, {"10 DATA 1\":B=2"}, 10, "DATA"},
      {"lines out of order",
       {"10 B=2", "20 A=1", "30 C=3"}, {"20 A=1", "10 B=2", "30 C=3"}, 10, "missing"},
      {"a line that holds only its number", {"10 A=1", "20 '"}, {"10 A=1", "20"}, 20, "load"},
      {"a line too long", {"10 A=1", "20 B=2"}, {"10 A=1:B=2" + std::string(250, ' ')}, 10, "255"},
      {"a line added", {"10 A=1"}, {"10 A=1", "20 B=2"}, 20, ""},
      {"joined when the numbers do not rise",
       {"10 A=1", "5 B=2"}, {"10 A=1:B=2"}, 5, "do not rise"},
  };
  expectVerdicts(cases, {});
}

TEST(CrunchCheck, KeepsProtectedLinesAndRemarksThatMayNotGo) {
  CheckRules protect20;
  // The predicate sees the whole text of a line, number included. The blank after 20 keeps a line
  // such as 200 from matching, and a line shorter than three characters simply compares unequal.
  protect20.isProtected = [](std::string_view line) { return line.substr(0, 3) == "20 "; };
  expectVerdicts({{"protected kept", {"10 A = 1", "20 B = 2", "30 C = 3"}, {"10 A=1", "20 B = 2", "30 C=3"}},
                  {"protected touched", {"10 A=1", "20 B = 2"}, {"10 A=1", "20 B=2"}, 20, "protected"},
                  {"joined onto protected", {"20 B = 2", "30 C=3"}, {"20 B = 2:C=3"}, 20, "protected"},
                  {"protected joined", {"10 A=1", "20 B = 2"}, {"10 A=1:B = 2"}, 20, "joined onto line 10"}},
                 protect20);
  // Only the remarks are held back by this rule: in the first case the blanks around = and the
  // colon still go.
  CheckRules keepRemarks;
  keepRemarks.remarksMayGo = false;
  expectVerdicts({{"remark kept", {"10 A = 1 : REM X"}, {"10 A=1:REM X"}},
                  {"remark lost", {"10 A=1:REM X"}, {"10 A=1"}, 10, "REM"}},
                 keepRemarks);
}

TEST(CrunchCheck, ReadsATokenizedOutput) {
  CrunchCheck check({});
  for (const char* l : {"10 FOR I = 1 TO 10", "20 NEXT"}) check.inputLine(l);
  TokenizedLine t;
  tokenizeLine("10 FOR I=1 TO 10:NEXT", t);
  // The joined line arrives as tokens while the input was text, so the two must come out alike
  // across both forms.
  check.outputTokens(t);
  EXPECT_FALSE(check.finish());

  // The counterpart that must be refused: A B is two names and AB is one. Without it, a check that
  // accepted all tokens would pass this test.
  CrunchCheck changed({});
  changed.inputLine("10 PRINT A B");
  tokenizeLine("10 PRINT AB", t);
  changed.outputTokens(t);
  EXPECT_TRUE(changed.finish());
}

// Pass 2's lines lent where they lie, as the proof's chunks hold them: a
// difference found after their place is reused still shows the input line.
TEST(CrunchCheck, ShowsALentLineAfterItsPlaceIsReused) {
  CheckRules rules;
  rules.inputComesTwice = true;
  CrunchCheck check(rules);
  const std::vector<std::string> input{"10 PRINT A B", "20 PRINT C"};
  for (const auto& l : input) check.inputLine(l);
  // A copy, so that the buffer lent to the check can be overwritten while input keeps its text.
  std::string place = input[0];
  check.rereadInputLine(place, true);
  // This has to come before the overwrite, the last moment at which the lent text can still be
  // read from place.
  check.keepLentLines();
  // The same length, so the new characters land in the storage that was lent. A view still
  // pointing there would show a row of X, and the search for PRINT A B at the end would fail.
  place.assign(place.size(), 'X');
  check.outputLine("10 PRINT AB");
  const auto failure = check.finish();
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->message().find("PRINT A B"), std::string::npos) << failure->message();
}

}  // namespace
}  // namespace gronch
