// SPDX-License-Identifier: MIT
// Every crunch of every test program, under each combination of the four
// answers, keeps what gronch promises: jump targets stay line starts, no line
// grows past 255 bytes, the program does not grow, protected lines are copied
// as read. Runs the real binary; needs no interpreter.
#include <gtest/gtest.h>

#include "CrunchInvariants.h"
#include "Crunching.h"
#include "RewriteInvariants.h"
#include "RunGronch.h"

namespace gronch::testing {
namespace {

std::string joined(const std::vector<std::string>& faults) {
  std::string s;
  for (const auto& f : faults) s += "\n  " + f;
  return s;
}

TEST(TestPrograms, AreThereAndUseTheLongestLines) {
  EXPECT_GE(testProgramNames().size(), 12u);
  int longest = 0;
  for (const Text& l : loadTestProgram("maxlen").lines)
    if (l.size() == static_cast<size_t>(maxLineLength)) ++longest;
  EXPECT_GE(longest, 5) << "maxlen.bas must hold lines of exactly 255 bytes";
}

// The checker is what the fuzz target and these tests rely on: it must see
// each kind of fault.
TEST(CrunchViolations, SeeEachKindOfFault) {
  const std::vector<Text> in{"10 GOTO 30", "20 X = 1", "30 PRINT X"};
  EXPECT_TRUE(checks::crunchViolations(in, {"10 GOTO 30:X=1", "30 PRINT X", ""}, {}).empty());
  EXPECT_EQ(checks::crunchViolations(in, {"10 GOTO 30:X=1:PRINT X", ""}, {}).size(), 1u);
  EXPECT_EQ(checks::crunchViolations(in, {"10 GOTO 30", "20 " + Text(260, 'X'), "30 PRINT X"}, {})
                .size(),
            2u);  // too long, and longer than the input
  EXPECT_EQ(checks::crunchViolations(in, {"10 GOTO 30", "20 X=1", "30 PRINT X", ""}, {20}).size(),
            1u);
  // Lines out of order keep their targets too.
  EXPECT_EQ(checks::crunchViolations({"30 PRINT", "10 GOTO 30", "20 X=1"}, {"10 GOTO 30:X=1:PRINT"},
                                     {})
                .size(),
            1u);
  // An empty line at the end is the end of the program, not a line 0.
  EXPECT_TRUE(checks::crunchViolations({"10 GOTO 0", "20 X=1", ""}, {"10 GOTO 0:X=1"}, {}).empty());
  EXPECT_TRUE(checks::crunchViolations({"10 GOTO 0", " + 1"}, {"10 GOTO 0", " +1", ""}, {}).empty());
  // A line left with nothing but its number, unless it was one already.
  EXPECT_EQ(checks::crunchViolations({"10 PRINT", "20'X"}, {"10 PRINT", "20", ""}, {}).size(), 1u);
  EXPECT_TRUE(checks::crunchViolations({"10 PRINT", "20 "}, {"10 PRINT", "20 ", ""}, {}).empty());
  EXPECT_TRUE(checks::crunchViolations({"10 PRINT", "20  5  "}, {"10 PRINT", "20 5 ", ""}, {}).empty());
  EXPECT_TRUE(checks::crunchViolations({"10 PRINT", "  20  "}, {"10 PRINT", "  20 ", ""}, {}).empty());
  // Comma lists stop at a colon; THEN followed by no number starts no list.
  EXPECT_EQ(checks::referencedNumbers({"10 ON X GOSUB 600,700:Y=F(1,2)", "20 IF A THEN PRINT B,7",
                                       "30 RESTORE 90"}),
            (std::vector<LineNumber>{90, 600, 700}));
  // Line 0 and its list, RETURN n, ERL on either side, DELETE ranges, CHAIN.
  EXPECT_EQ(checks::referencedNumbers({"10 ON I GOTO 0,20:RETURN 30", "20 IF ERL=40 OR 50<>ERL THEN 60",
                                       "30 CHAIN MERGE \"O\",70,ALL,DELETE 80-90:DELETE -95",
                                       "40 RETURN:RESUME:RUN:PRINT ERL"}),
            (std::vector<LineNumber>{0, 20, 30, 40, 50, 60, 70, 80, 90, 95}));
  // Points without a digit are no number.
  EXPECT_TRUE(checks::referencedNumbers({"10 IF ..<>ERL OR ERL=. THEN PRINT"}).empty());
  // Keywords in any case outside strings, GO TO and GO SUB, LIST and EDIT,
  // ERL against constants of any form; a threshold's own line.
  EXPECT_EQ(checks::referencedNumbers({"10 goto 20:go sub 30:GO  TO 35", "20 list 50-60:EDIT 70",
                                       "30 IF 40000! = ERL OR 4E1<ERL THEN PRINT \"then 80\""}),
            (std::vector<LineNumber>{20, 30, 35, 40, 50, 60, 70, 40000}));
  // No output line holds lines from both sides of an ERL threshold.
  const std::vector<Text> banded{"10 A=1", "20 B=2", "30 C=3", "40 IF ERL>25 THEN 10"};
  EXPECT_TRUE(checks::crunchViolations(banded, {"10 A=1:B=2", "30 C=3:IF ERL>25 THEN 10"}, {}).empty());
  EXPECT_EQ(checks::crunchViolations(banded, {"10 A=1:B=2:C=3:IF ERL>25 THEN 10"}, {}).size(), 2u);
  // With MERGE, or ERL in arithmetic, no line is joined.
  for (const Text second : {"20 MERGE \"X\"", "20 PRINT ERL MOD 10"}) {
    EXPECT_TRUE(checks::crunchViolations({"10 A=1", second}, {"10 A=1", second}, {}).empty());
    EXPECT_EQ(checks::crunchViolations({"10 A=1", second}, {"10 A=1:" + second.substr(3)}, {}).size(), 1u)
        << second;
  }
}

// The checks of the statements see each fault, and take the sound crunch
// beside it for sound.
TEST(CrunchViolations, SeeWhatACrunchDoesToTheStatements) {
  using namespace std::string_literals;
  struct Case {
    std::vector<Text> input, output;
    size_t faults;
  };
  const Case cases[] = {
      // String literals, however the line is typed.
      {{"10PRINT\"A  B\";5"}, {"10PRINT\"A B\";5\""}, 1},
      {{"10PRINT\"A  B\";5"}, {"10PRINT\"A  B\";5"}, 0},
      {{"20 PRINT \"DON'T\" ' A \"B  C\""}, {"20 PRINT\"DON'T\" "}, 0},
      {{"30 PRINT \"OPEN  "}, {"30 PRINT\"OPEN  \""}, 0},
      {{"40 x$ = \"A  B\"\0 \"C  D\""s}, {"40 x$=\"A  B\"\0 \"C  D\""s}, 0},
      // A kept remark holds nothing joined behind it.
      {{"10 rem title", "20 print 1"}, {"10 rem title:print 1"}, 1},
      {{"10 rem title", "20 print 1"}, {"10 rem title", "20 print 1"}, 0},
      {{"10 X=1:REM A", "20 ' B"}, {"10 X=1:REM A", "20 ' B"}, 0},
      {{"10 REM A", "20 X=1"}, {"10 '", "20 X=1"}, 0},
      {{"10 DATA IT'S", "20 X=1"}, {"10 DATA IT'S:X=1"}, 0},
      {{"10 REMAINDER=1", "20 X=1"}, {"10 REMAINDER=1:X=1"}, 0},
      // Nothing joined behind IF, ELSE, RETURN in any case, or a NUL.
      {{"10 if x then 50", "20 y=1"}, {"10 if x then 50:y=1"}, 1},
      {{"10 X=1", "20 Else PRINT", "30 Y=1"}, {"10 X=1:Else PRINT:Y=1"}, 1},
      {{"10 X=1\0"s, "20 Y=1"}, {"10 X=1\0:Y=1"s}, 1},
      {{"10 X=1 ' \0 IF"s, "20 Y=1"}, {"10 X=1 :Y=1"}, 0},
      {{"10 RETURN", "20 REM X", "30 Y=1"}, {"10 RETURN", "30 Y=1"}, 0},
      {{"10 PRINT \"if\"", "20 Y=1"}, {"10 PRINT\"if\":Y=1"}, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(checks::statementViolations(c.input, c.output).size(), c.faults)
        << c.input[0] << " -> " << c.output[0];

  // A line BASIC reads as a bare number: TABs count as blanks, and BASIC
  // reads no further than a NUL.
  EXPECT_EQ(checks::crunchViolations({"10 PRINT", "20\t'X"}, {"10 PRINT", "20\t", ""}, {}).size(), 1u);
  EXPECT_EQ(checks::crunchViolations({"10 PRINT", "20 'X\0"s}, {"10 PRINT", "20 \0"s, ""}, {}).size(),
            1u);
  EXPECT_TRUE(checks::crunchViolations({"10 PRINT", "20\t\0X"s}, {"10 PRINT", "20\t\0X"s, ""}, {})
                  .empty());
  // Line numbers are the digits BASIC reads: 20D + 1 and 20D+1 are both
  // line 20, though a number read on from the digits differs.
  EXPECT_TRUE(
      checks::crunchViolations({"10 GOTO 20", "20D + 1"}, {"10 GOTO 20", "20D+1", ""}, {}).empty());
}

class EveryCrunch : public ::testing::TestWithParam<std::string> {};

TEST_P(EveryCrunch, KeepsJumpTargetsLengthsAndProtectedLines) {
  const TestProgram program = loadTestProgram(GetParam());
  TempDir dir;
  for (const Answers& a : everyCombination()) {
    const std::vector<Text> out = crunchWithGronch(dir.path(), program.lines, a, program.protect);
    const auto faults = checks::crunchViolations(
        program.lines, out, a.protect ? acceptedProtectList(program.protect) : std::vector<LineNumber>{});
    EXPECT_TRUE(faults.empty()) << a.label() << ":" << joined(faults);
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, EveryCrunch, ::testing::ValuesIn(testProgramNames()),
                         [](const auto& param) { return param.param; });

}  // namespace
}  // namespace gronch::testing
