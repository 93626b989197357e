// SPDX-License-Identifier: MIT
// Pass 2, one line: blanks, remarks, strings, DATA, protection, and what
// the scan leaves for the combiner and the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "passes/LineRewriter.h"
#include "passes/ProtectSet.h"
#include "passes/ReferenceSet.h"
#include "passes/RewriteObserver.h"
#include "CaseName.h"

namespace gronch {
namespace {

using Kind = LineDisposition::Kind;
using namespace std::string_literals;

// What the rewriter reported, in order: "header 100 prefix 4 blanks 3
// remarks 0: 100 A=1", "scanned 5 to 9".
struct Reports {
  std::vector<std::string> log;

  RewriteObserver observer() {
    RewriteObserver o;
    o.user = this;
    o.lineHeader = [](void* user, std::string_view line, LineNumber n, int prefixLength,
                      const RunCounters& c) {
      note(user, "header " + std::to_string(static_cast<long>(n)) + " prefix " +
                     std::to_string(prefixLength) + " blanks " + std::to_string(c.blanksDeleted) +
                     " remarks " + std::to_string(static_cast<long>(c.remarksDeleted)) + ": " +
                     std::string(line));
    };
    o.scanned = [](void* user, std::string_view, int first, int last) {
      note(user, "scanned " + std::to_string(first) + " to " + std::to_string(last));
    };
    return o;
  }
  static void note(void* user, std::string entry) {
    static_cast<Reports*>(user)->log.push_back(std::move(entry));
  }
};

Answers spacesAndRemarks(bool spaces, bool remarks) {
  Answers options;
  options.spaces = spaces ? "Y" : "N";
  options.remarks = remarks ? "Y" : "N";
  options.combine = "Y";
  return options;
}

struct Rewrite {
  Answers options;
  RunCounters counters;
  ReferenceSet references;
  ProtectSet protect;
  Reports reports;
  LineRewriter rewriter;

  Rewrite(bool spaces, bool remarks)
      : options(spacesAndRemarks(spaces, remarks)),
        rewriter(RewriteContext{options, counters, references, protect, reports.observer()}) {}
  void referToLines(const std::vector<LineNumber>& lines) {
    for (LineNumber v : lines) references.add(v);
  }
  void protectLines(const std::vector<LineNumber>& lines) {
    for (LineNumber v : lines) protect.offer(v);
    protect.orderAscending();
  }
};

struct RewriteCase {
  bool spaces;
  bool remarks;
  std::string line;
  Kind kind;
  std::string text;
  long blanks;
  Number remarksDeleted;
  bool nothingBehind = false;  // Combine: nothing may be joined behind the line
};

std::ostream& operator<<(std::ostream& os, const RewriteCase& c) {
  return os << "«" << c.line << "» spaces " << c.spaces << " remarks " << c.remarks;
}

class Rewriting : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(Rewriting, GivesTheDispositionAndCounts) {
  const RewriteCase& c = GetParam();
  Rewrite r(c.spaces, c.remarks);
  const LineDisposition d = r.rewriter.rewrite(c.line);
  EXPECT_EQ(d.kind, c.kind);
  EXPECT_EQ(d.text, c.text);
  EXPECT_EQ(r.counters.blanksDeleted, c.blanks);
  EXPECT_EQ(r.counters.remarksDeleted, c.remarksDeleted);
  EXPECT_EQ(d.takesNothingBehind, c.nothingBehind);
}

std::string repeated(const std::string& text, int times) {
  std::string all;
  for (int k = 0; k < times; ++k) all += text;
  return all;
}

constexpr bool on = true;
constexpr bool off = false;

INSTANTIATE_TEST_SUITE_P(
    Blanks, Rewriting,
    ::testing::Values(
        // Before the opening quote the blank goes; inside the literal it stays.
        RewriteCase{on, off, "10 PRINT \"A  B\" ,  X", Kind::Combine, "10 PRINT\"A  B\",X", 4, 0},
        // GO, two blanks or more and TO is GOTO, GO, two blanks and SUB no
        // GOSUB: two blanks stay. Not after another name, nor before others,
        // nor before a TO that no letter, digit or point follows.
        RewriteCase{on, off, "80 GO  TOX", Kind::Combine, "80 GO  TOX", 0, 0},
        RewriteCase{on, off, "81 go   sub 10", Kind::Combine, "81 go  sub 10", 1, 0},
        RewriteCase{on, off, "82 PRINT GO  ;X", Kind::Combine, "82 PRINT GO;X", 2, 0},
        RewriteCase{on, off, "83 XGO  TOX", Kind::Combine, "83 XGO TOX", 1, 0},
        RewriteCase{on, off, "85 X=9DGO  TOX", Kind::Combine, "85 X=9DGO  TOX", 0, 0},
        RewriteCase{on, off, "86 X=&HEGO  TOX", Kind::Combine, "86 X=&HEGO  TOX", 0, 0},
        RewriteCase{on, off, "84 GO  TO 10", Kind::Combine, "84 GO TO 10", 1, 0},
        RewriteCase{on, off, "87 PRINT:GO  TO", Kind::Combine, "87 PRINT:GO  TO", 0, 0},
        RewriteCase{on, on, "88 PRINT:GO  TO'X", Kind::Combine, "88 PRINT:GO  TO", 0, 1},
        // GO TO at the end of the line is GO and TO, behind a colon or a
        // remark mark GOTO: nothing is joined behind it, its remark stays.
        RewriteCase{on, on, "89 X=GO TO", Kind::Combine, "89 X=GO TO", 0, 0, true},
        RewriteCase{on, on, "90 X=GO TO'X", Kind::WriteAlone, "90 X=GO TO'X", 0, 0},
        RewriteCase{on, off, "20 IF A = 1 THEN GOTO 50", Kind::Combine, "20 IF A=1 THEN GOTO 50", 2,
                    0},
        // The DATA part is copied up to the colon, then deletion resumes.
        RewriteCase{on, off, "30 DATA 1 , 2 :  X = 1", Kind::Combine, "30 DATA 1 , 2 :X=1", 4, 0},
        RewriteCase{on, off, "35 DATA \"A:B\" , 1", Kind::Combine, "35 DATA \"A:B\" , 1", 0, 0},
        // A trailing blank after a name stays: the test after it sees "X".
        RewriteCase{on, off, "40 PRINT X ", Kind::Combine, "40 PRINT X ", 0, 0},
        RewriteCase{on, off, "50 A  B", Kind::Combine, "50 A B", 1, 0},
        RewriteCase{on, off, "60 X = A + 1", Kind::Combine, "60 X=A+1", 4, 0},
        // "(" and ")" are not among the operators: a blank beside them stays.
        RewriteCase{on, off, "70 Y = X ^ 2 / ( 3 - Z )", Kind::Combine, "70 Y=X^2/( 3-Z )", 8,
                    0},
        RewriteCase{on, off, "75 PRINT A ; B , C : PRINT", Kind::Combine, "75 PRINT A;B,C:PRINT", 6,
                    0},
        // The previous-character test looks at the output, the next at the input.
        RewriteCase{on, off, "80 A =  B", Kind::Combine, "80 A=B", 3, 0},
        RewriteCase{off, off, "90 X = 1", Kind::Combine, "90 X = 1", 0, 0},
        // The prefix is the number and every blank after it, copied as it is.
        RewriteCase{on, off, "100   X = 1", Kind::Combine, "100   X=1", 2, 0},
        // A line of nothing but its number ends the loading: it stays alone.
        RewriteCase{on, off, "110 ", Kind::WriteAlone, "110 ", 0, 0},
        RewriteCase{on, off, "111 \x01", Kind::WriteAlone, "111 \x01", 0, 0},
        RewriteCase{on, off, "10PRINT A = 1", Kind::Combine, "10PRINT A=1", 2, 0},
        RewriteCase{on, off, "  120  X = 1", Kind::Combine, "  120  X=1", 2, 0},
        // The digits alone, also where the number read goes on with an
        // exponent or a point.
        RewriteCase{on, off, "130E2 = 5", Kind::Combine, "130E2=5", 2, 0},
        RewriteCase{on, off, "140.5 = 5", Kind::Combine, "140.5=5", 2, 0},
        // "." belongs to names and numbers: a blank beside it goes only
        // where the character on its other side lets it go. A. B and A.B
        // are different names, STEP .5 is not the name STEP.5.
        RewriteCase{on, off, "120 FOR T = 0 TO 1 STEP .5", Kind::Combine,
                    "120 FOR T=0 TO 1 STEP .5", 2, 0},
        RewriteCase{on, off, "130 X = .5 + A .B", Kind::Combine, "130 X=.5+A .B", 4, 0},
        RewriteCase{on, off, "140 PRINT A. B", Kind::Combine, "140 PRINT A. B", 0, 0},
        RewriteCase{on, off, "150 IF A. THEN 10", Kind::Combine, "150 IF A. THEN 10", 0, 0},
        RewriteCase{on, off, "160 X = .5 : Y = A . B", Kind::Combine, "160 X=.5:Y=A . B", 6, 0},
        RewriteCase{on, off, "170 PRINT 1. , 2", Kind::Combine, "170 PRINT 1.,2", 2, 0},
        // The text after the first character is looked at sixteen bytes at
        // a time: a blank at the last place of a block and its next
        // character in the following one, a run of blanks across the
        // border, an operator between blanks at the border, lines of 16,
        // 17 and 255 bytes.
        RewriteCase{on, off, "10 ABCDEFGHIJKLMNOP = 1", Kind::Combine, "10 ABCDEFGHIJKLMNOP=1", 2, 0},
        RewriteCase{on, off, "10 ABCDEFGHIJKLMN = 1", Kind::Combine, "10 ABCDEFGHIJKLMN=1", 2, 0},
        RewriteCase{on, off, "10 ABCDEFGHIJKLMNO = 1", Kind::Combine, "10 ABCDEFGHIJKLMNO=1", 2, 0},
        RewriteCase{on, off, "20 ABCDEFGHIJKLMNO   X", Kind::Combine, "20 ABCDEFGHIJKLMNO X", 2, 0},
        RewriteCase{on, off, "60 A = 1 : B = 2", Kind::Combine, "60 A=1:B=2", 6, 0},
        RewriteCase{on, off, "70 A = 1 : B = 23", Kind::Combine, "70 A=1:B=23", 6, 0},
        RewriteCase{on, off, "100 " + repeated("X = 1 : ", 31) + "X=1", Kind::Combine,
                    "100 " + repeated("X=1:", 31) + "X=1", 124, 0}),
    gronch::testing::NameByLine{});

INSTANTIATE_TEST_SUITE_P(
    Remarks, Rewriting,
    ::testing::Values(
        RewriteCase{off, on, "40 X=1:REM set", Kind::Combine, "40 X=1:", 0, 1},
        RewriteCase{off, on, "50 REM only", Kind::Drop, "", 0, 1},
        RewriteCase{off, on, "60 ' note", Kind::Drop, "", 0, 1},
        RewriteCase{off, on, "65 X=1 ' note", Kind::Combine, "65 X=1 ", 0, 1},
        RewriteCase{on, on, "66 X = 1 ' note", Kind::Combine, "66 X=1 ", 2, 1},
        // With remarks kept the line stands alone; the remark text is untouched.
        RewriteCase{on, off, "70 X = 1 : REM a  b", Kind::WriteAlone, "70 X=1:REM a  b", 4, 0},
        RewriteCase{on, off, "72 ' a  b", Kind::WriteAlone, "72 ' a  b", 0, 0},
        // In a string or DATA, REM and ' are text.
        RewriteCase{on, on, "80 PRINT \"REM 'X\"", Kind::Combine, "80 PRINT\"REM 'X\"", 1, 0},
        RewriteCase{on, on, "85 DATA IT'S, REM", Kind::Combine, "85 DATA IT'S, REM", 0, 0},
        RewriteCase{on, on, "86 DATA 1:REM x", Kind::Combine, "86 DATA 1:", 0, 1},
        // REM is a word of its own after a blank, a colon, a quote or ")".
        RewriteCase{off, on, "90 PRINT \"A\"REM B", Kind::Combine, "90 PRINT \"A\"", 0, 1},
        RewriteCase{off, on, "95 X=F(1)REM B", Kind::Combine, "95 X=F(1)", 0, 1},
        RewriteCase{off, on, "98 X=1:REM", Kind::Combine, "98 X=1:", 0, 1},
        RewriteCase{off, on, "99 REM$ X", Kind::Drop, "", 0, 1},
        // A remark after the digits of a number: the number has ended.
        RewriteCase{off, on, "100 GOSUB 100REM CALL", Kind::Combine, "100 GOSUB 100", 0, 1},
        RewriteCase{off, on, "101 PRINT .5REM X", Kind::Combine, "101 PRINT .5", 0, 1},
        // A line left with nothing but its number is a remark-only line:
        // BASIC stops loading a program at a bare number.
        RewriteCase{off, on, "20'X", Kind::Drop, "", 0, 1},
        RewriteCase{on, on, " 30REM X", Kind::Drop, "", 0, 1},
        RewriteCase{off, on, "40:'X", Kind::Combine, "40:", 0, 1},
        // Digits after the number's blank go on with it: 50 5 is line 505.
        RewriteCase{off, on, "50 5'X", Kind::Drop, "", 0, 1},
        RewriteCase{off, on, "10\t1 0 REM X", Kind::Drop, "", 0, 1},
        // The loader stores control bytes and those above 127 as blanks.
        RewriteCase{off, on, "30 \x01REM X", Kind::Drop, "", 0, 1},
        RewriteCase{off, on, "31 \xe9\x1c'X", Kind::Drop, "", 0, 1},
        RewriteCase{off, on, "32 \x7f'X", Kind::Combine, "32 \x7f", 0, 1},
        // A keyword written with a $ and a letter, digit or point after it
        // is a name: CHR$REM, CHR$1REM, FNCHR$REM. After a name with a $ REM
        // is a remark.
        RewriteCase{off, on, "60 X$=CHR$REM X", Kind::Combine, "60 X$=CHR$REM X", 0, 0},
        RewriteCase{off, on, "61 X$=chr$1rem X", Kind::Combine, "61 X$=chr$1rem X", 0, 0},
        RewriteCase{off, on, "62 X$=FNCHR$REM X", Kind::Combine, "62 X$=FNCHR$REM X", 0, 0},
        RewriteCase{on, on, "63 X$=MID$DATA 1 , 2", Kind::Combine, "63 X$=MID$DATA 1,2", 2, 0},
        RewriteCase{off, on, "64 PRINT A$REM X", Kind::Combine, "64 PRINT A$", 0, 1},
        RewriteCase{off, on, "65 X$=XCHR$REM X", Kind::Combine, "65 X$=XCHR$", 0, 1},
        RewriteCase{off, on, "66 X$=CHR$A$REM X", Kind::Combine, "66 X$=CHR$A$", 0, 1},
        // Behind digits and an E or D, and DATA right behind digits, what
        // the interpreter reads depends on what stands before the digits:
        // the line is kept from there on as it stands.
        RewriteCase{on, on, "71 X = 1E5REM A  B", Kind::WriteAlone, "71 X=1E5REM A  B", 2, 0},
        RewriteCase{on, on, "72 PRINT X 4.0D DATA 1 , 2", Kind::Combine, "72 PRINT X 4.0D DATA 1 , 2", 0, 0},
        RewriteCase{on, on, "73 X = 1DATA 1 , 2", Kind::WriteAlone, "73 X=1DATA 1 , 2", 2, 0},
        RewriteCase{on, on, "74 X = A1E5REM  B", Kind::Combine, "74 X=A1E5REM B", 3, 0},
        // GO SUB and GO  TO are keywords whatever follows them.
        RewriteCase{off, on, "67 GO SUBREM X", Kind::Combine, "67 GO SUB", 0, 1},
        RewriteCase{off, on, "68 GO  TO1REM X", Kind::Combine, "68 GO  TO1", 0, 1},
        RewriteCase{on, on, "69 GO SUBDATA 1 , 2", Kind::Combine, "69 GO SUBDATA 1 , 2", 0, 0},
        RewriteCase{off, on, "70 GO TOREM X", Kind::Combine, "70 GO TOREM X", 0, 0},
        // REM and DATA from the last place of a block on.
        RewriteCase{on, on, "40 X=1234567890123:REM X", Kind::Combine, "40 X=1234567890123:", 0, 1},
        RewriteCase{on, on, "50 X=1234567890123:DATA 1 , 2", Kind::Combine,
                    "50 X=1234567890123:DATA 1 , 2", 0, 0},
        // RE and DA at the end of the line begin neither.
        RewriteCase{on, on, "80 X = RE", Kind::Combine, "80 X=RE", 2, 0},
        RewriteCase{on, on, "90 X = DA", Kind::Combine, "90 X=DA", 2, 0}),
    gronch::testing::NameByLine{});

// A name that holds REM is a name: PREMIUM, A.REM, X1REM.
INSTANTIATE_TEST_SUITE_P(
    NamesHoldingRem, Rewriting,
    ::testing::Values(
        RewriteCase{on, on, "10 PREMIUM = 5 : PRINT PREMIUM", Kind::Combine,
                    "10 PREMIUM=5:PRINT PREMIUM", 4, 0},
        RewriteCase{on, on, "20 A.REM = 1 : X1REM = 2", Kind::Combine, "20 A.REM=1:X1REM=2", 6, 0},
        RewriteCase{off, off, "30 PRINT XREM", Kind::Combine, "30 PRINT XREM", 0, 0},
        RewriteCase{off, on, "40 PRINT xREM", Kind::Combine, "40 PRINT xREM", 0, 0},
        RewriteCase{off, on, "50 LET PREMIUM=1:REM PREMIUM", Kind::Combine, "50 LET PREMIUM=1:", 0,
                    1},
        // A name may begin with REM too; older BASICs read a remark there, so
        // nothing may be joined behind such a line.
        RewriteCase{on, on, "60 Y = X * REMAIN + 1", Kind::Combine, "60 Y=X*REMAIN+1", 6, 0, true},
        RewriteCase{on, on, "70 REMAINDER = 5", Kind::Combine, "70 REMAINDER=5", 2, 0, true},
        RewriteCase{off, on, "80 REMARKABLE PROGRAM", Kind::Combine, "80 REMARKABLE PROGRAM", 0, 0,
                    true},
        RewriteCase{off, on, "85 REM5:REM.X", Kind::Combine, "85 REM5:REM.X", 0, 0, true},
        RewriteCase{on, on, "97 PRINT A:REMARK", Kind::Combine, "97 PRINT A:REMARK", 0, 0, true}),
    gronch::testing::NameByLine{});

// DATA is a word as REM is: inside a name (NDATA) or running on into one
// (DATAX) it starts no DATA statement, and a remark after it is seen.
INSTANTIATE_TEST_SUITE_P(
    DataAsAWord, Rewriting,
    ::testing::Values(
        RewriteCase{on, on, "10 NDATA = 3 ' COUNT", Kind::Combine, "10 NDATA=3 ", 2, 1},
        RewriteCase{off, on, "20 X1DATA=1 ' C", Kind::Combine, "20 X1DATA=1 ", 0, 1},
        RewriteCase{on, on, "30 A.DATA = 1 : DATAX = 2 ' C", Kind::Combine, "30 A.DATA=1:DATAX=2 ",
                    6, 1},
        RewriteCase{on, on, "40 DATA5 = 1", Kind::Combine, "40 DATA5=1", 2, 0},
        RewriteCase{on, on, "50 X = 5 : DATA 1 , 2 ' C", Kind::Combine, "50 X=5:DATA 1 , 2 ' C", 4,
                    0},
        RewriteCase{on, on, "60 X=5:DATA\"A , B\"", Kind::Combine, "60 X=5:DATA\"A , B\"", 0, 0}),
    gronch::testing::NameByLine{});

// The interpreter reads REM and DATA in any case, by the same word rule;
// the output keeps the case as typed.
INSTANTIATE_TEST_SUITE_P(
    KeywordsInAnyCase, Rewriting,
    ::testing::Values(
        RewriteCase{off, on, "10 rem hello", Kind::Drop, "", 0, 1},
        RewriteCase{on, on, "20 x = 1 : Rem hi", Kind::Combine, "20 x=1:", 4, 1},
        RewriteCase{on, off, "25 x = 1 : rEM a  b", Kind::WriteAlone, "25 x=1:rEM a  b", 4, 0},
        RewriteCase{on, on, "30 premium = 5 : print premium", Kind::Combine,
                    "30 premium=5:print premium", 4, 0},
        RewriteCase{on, on, "40 data one  two", Kind::Combine, "40 data one  two", 0, 0},
        RewriteCase{on, on, "45 x = 1 : DaTa  a  b", Kind::Combine, "45 x=1:DaTa  a  b", 4, 0},
        RewriteCase{on, on, "50 ndata = 3 ' count", Kind::Combine, "50 ndata=3 ", 2, 1},
        RewriteCase{off, on, "60 gosub 100rem call", Kind::Combine, "60 gosub 100", 0, 1},
        RewriteCase{on, on, "70 remainder = 5", Kind::Combine, "70 remainder=5", 2, 0, true},
        RewriteCase{off, on, "80 print \"a\":rem.x", Kind::Combine, "80 print \"a\":rem.x", 0, 0,
                    true},
        RewriteCase{on, on, "90 x = read + dark + dat", Kind::Combine, "90 x=read+dark+dat", 6, 0},
        // From the last place of a block on.
        RewriteCase{on, on, "40 x=1234567890123:rem x", Kind::Combine, "40 x=1234567890123:", 0, 1},
        RewriteCase{on, on, "50 x=1234567890123:data 1 , 2", Kind::Combine,
                    "50 x=1234567890123:data 1 , 2", 0, 0}));

INSTANTIATE_TEST_SUITE_P(
    StringLiterals, Rewriting,
    ::testing::Values(
        RewriteCase{off, off, "80 PRINT \"OPEN", Kind::Combine, "80 PRINT \"OPEN\"", 0, 0},
        RewriteCase{on, on, "81 A$=\"ABCDEFGHIJ KLMNOPQRS\"", Kind::Combine,
                    "81 A$=\"ABCDEFGHIJ KLMNOPQRS\"", 0, 0},
        RewriteCase{on, on, "82 PRINT \"OPEN  ", Kind::Combine, "82 PRINT\"OPEN  \"", 1, 0},
        RewriteCase{on, on, "84 PRINT \"A\" ; \"B", Kind::Combine, "84 PRINT\"A\";\"B\"", 3, 0},
        // A quote opened inside DATA belongs to the item, which BASIC reads
        // on to the end of the line: no quote is added, nothing may follow.
        RewriteCase{on, on, "86 DATA 12\" PIZZA", Kind::Combine, "86 DATA 12\" PIZZA", 0, 0, true},
        RewriteCase{off, off, "87 DATA \"OPEN", Kind::Combine, "87 DATA \"OPEN", 0, 0, true},
        RewriteCase{on, on, "88 DATA 1 : PRINT \"OPEN", Kind::Combine, "88 DATA 1 :PRINT\"OPEN\"", 2,
                    0}),
    gronch::testing::NameByLine{});

// With no blank after the number, the prefix is the digits alone: the
// statement text is scanned from its first character, outside any string.
INSTANTIATE_TEST_SUITE_P(
    NoBlankAfterTheNumber, Rewriting,
    ::testing::Values(
        RewriteCase{on, on, "10PRINT\"GAME OVER  SCORE:\";5", Kind::Combine,
                    "10PRINT\"GAME OVER  SCORE:\";5", 0, 0},
        RewriteCase{on, on, "20PRINT\"A DON'T\"", Kind::Combine, "20PRINT\"A DON'T\"", 0, 0},
        RewriteCase{on, on, "30\"A  B\" ' C", Kind::Combine, "30\"A  B\" ", 0, 1},
        RewriteCase{on, on, "40DATA ONE  TWO", Kind::Combine, "40DATA ONE  TWO", 0, 0},
        RewriteCase{on, on, "50PRINT\"END OK\": END", Kind::Combine, "50PRINT\"END OK\":END", 1,
                    0},
        RewriteCase{off, on, "60REM\" X", Kind::Drop, "", 0, 1},
        RewriteCase{off, on, "70'\"A  B", Kind::Drop, "", 0, 1}));

// A TAB counts as a blank beside the number, as the interpreter's loader
// skips it, and is no part of a word.
INSTANTIATE_TEST_SUITE_P(
    TabsAroundTheNumberAndTheWords, Rewriting,
    ::testing::Values(
        RewriteCase{on, on, "20\tA$ = \"GAME OVER  NOW\"", Kind::Combine,
                    "20\tA$=\"GAME OVER  NOW\"", 2, 0},
        RewriteCase{off, on, "20\tREM", Kind::Drop, "", 0, 1},
        RewriteCase{off, on, "\t30 \t'X", Kind::Drop, "", 0, 1},
        RewriteCase{off, on, "40 X=1:\tREM Y", Kind::Combine, "40 X=1:\t", 0, 1},
        RewriteCase{off, on, "50 GOSUB\t100REM CALL", Kind::Combine, "50 GOSUB\t100", 0, 1},
        RewriteCase{off, on, "60 REM\tX", Kind::Drop, "", 0, 1},
        RewriteCase{on, on, "70 X = 1:DATA\tA  B", Kind::Combine, "70 X=1:DATA\tA  B", 2, 0}));

// BASIC reads a line up to a NUL byte and no further: the rest is copied as
// it is, and nothing may be joined behind the line. Before the NUL it is
// rewritten as any line; a remark there takes the NUL with it.
INSTANTIATE_TEST_SUITE_P(
    NulByte, Rewriting,
    ::testing::Values(
        RewriteCase{on, on, "10 PRINT 1 : \0 PRINT  2 ' X"s, Kind::Combine,
                    "10 PRINT 1:\0 PRINT  2 ' X"s, 2, 0, true},
        RewriteCase{off, off, "15 X = 1\0 : Y = 2"s, Kind::Combine, "15 X = 1\0 : Y = 2"s, 0, 0,
                    true},
        RewriteCase{on, off, "16 A = BCDEFGHIJ\0 : Y = 2"s, Kind::Combine,
                    "16 A=BCDEFGHIJ\0 : Y = 2"s, 2, 0, true},
        RewriteCase{off, off, "20 PRINT \"A\0B"s, Kind::Combine, "20 PRINT \"A\0B"s, 0, 0, true},
        RewriteCase{on, on, "30 DATA A  B\0C"s, Kind::Combine, "30 DATA A  B\0C"s, 0, 0, true},
        RewriteCase{off, on, "40 X=1:REM A\0B"s, Kind::Combine, "40 X=1:", 0, 1},
        RewriteCase{off, off, "50 X=1:REM A\0B"s, Kind::WriteAlone, "50 X=1:REM A\0B"s, 0, 0},
        // Only its number before the NUL: a bare number to BASIC, kept so.
        RewriteCase{on, on, "60 \0REM"s, Kind::WriteAlone, "60 \0REM"s, 0, 0},
        RewriteCase{on, on, "70\0"s, Kind::WriteAlone, "70\0"s, 0, 0}));

TEST(LineRewriter, AReferencedRemarkLineSurvivesAsABareRemark) {
  Rewrite r(on, on);
  r.referToLines({0, 20, 50});
  const LineDisposition d = r.rewriter.rewrite("50 REM only");
  EXPECT_EQ(d.kind, Kind::WriteAlone);
  EXPECT_EQ(d.text, "50 '");
  EXPECT_EQ(r.counters.remarksDeleted, 1);
  // Line 0 is a line like any other; asked out of order, by membership.
  EXPECT_EQ(r.rewriter.rewrite("0 REM TOP").text, "0 '");
  // A line that would be left with nothing but its number.
  EXPECT_EQ(r.rewriter.rewrite("20'X").text, "20'");
  EXPECT_EQ(r.rewriter.rewrite("20\tREM").text, "20\t'");
  EXPECT_EQ(r.references.count(), 3);

  // A line with statements before its remark is combinable as it is.
  Rewrite s(on, on);
  s.referToLines({40, 60});
  const LineDisposition t = s.rewriter.rewrite("60 X = 1 : ' go");
  EXPECT_EQ(t.kind, Kind::Combine);
  EXPECT_EQ(t.text, "60 X=1:");
}

// When the line numbers do not rise, a remark-only line may be one that
// replaces an earlier line of its number as BASIC loads the program.
TEST(LineRewriter, NoLineIsDroppedWhenTheLineNumbersDoNotRise) {
  Rewrite r(on, on);
  LineRewriter unsorted(RewriteContext{r.options, r.counters, r.references, r.protect,
                                       r.reports.observer(), /*linesAscend=*/false});
  EXPECT_EQ(unsorted.rewrite("10 REM").text, "10 '");
  EXPECT_EQ(unsorted.rewrite("5 ' B").text, "5 '");
  EXPECT_EQ(unsorted.rewrite("20'X").text, "20'");
  EXPECT_EQ(unsorted.rewrite("30 X=1:REM").kind, Kind::Combine);
}

TEST(LineRewriter, ReportsTheCombineFieldsAndWhereTheScanEnded) {
  Rewrite r(on, on);
  LineDisposition d = r.rewriter.rewrite("120  X = 1");
  EXPECT_EQ(d.kind, Kind::Combine);
  EXPECT_EQ(d.text, "120  X=1");
  EXPECT_EQ(d.lineNumber, 120);
  EXPECT_EQ(d.prefixLength, 5);
  EXPECT_EQ(r.rewriter.lastScanPosition(), 11);  // length + 1

  d = r.rewriter.rewrite("130 X=1:REM set");
  EXPECT_EQ(r.rewriter.lastScanPosition(), 9);  // stopped at the remark
  EXPECT_EQ(d.prefixLength, 4);

  r.rewriter.rewrite("140 ");
  EXPECT_EQ(r.rewriter.lastScanPosition(), 5);  // nothing after the prefix

  d = r.rewriter.rewrite("150X=1");
  EXPECT_EQ(d.prefixLength, 3);  // the digits alone
  EXPECT_EQ(d.lineNumber, 150);
  EXPECT_EQ(r.rewriter.lastScanPosition(), 7);

  // BASIC reads the digits alone as the number, also where more could be
  // read as one: 160E1 is line 160, 170.5 line 170.
  for (const auto& [text, number] :
       {std::pair{"160E1 = 5", 160}, {"170.5 = 5", 170}, {"180 .5", 180}}) {
    d = r.rewriter.rewrite(text);
    EXPECT_EQ(d.lineNumber, number) << text;
    EXPECT_EQ(d.prefixLength, text[3] == ' ' ? 4 : 3) << text;
  }
}

// Protection is a lookup: decided at the first character that gets past the
// string and DATA tests, or at the end of a scan that never got there.
struct ProtectCase {
  std::string line;
  int stoppedAt;  // last scan position
};

class ProtectedLine : public ::testing::TestWithParam<ProtectCase> {};

TEST_P(ProtectedLine, IsHandedOnExactlyAsRead) {
  Rewrite r(on, on);
  r.referToLines({40});
  // Entries for lines that do not exist come before the real one.
  r.protectLines({1, 2, 3, 4, 5, 6, 7, 8, 40});
  const std::string& line = GetParam().line;
  const LineDisposition d = r.rewriter.rewrite(line);
  EXPECT_EQ(d.kind, Kind::WriteAlone);
  EXPECT_EQ(d.text, line);
  EXPECT_EQ(r.rewriter.lastScanPosition(), GetParam().stoppedAt);
  // Nothing is counted, and the line's reference is left for the combiner.
  EXPECT_EQ(r.counters.blanksDeleted, 0);
  EXPECT_EQ(r.counters.remarksDeleted, 0);
  EXPECT_EQ(r.references.count(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ProtectedLine,
    ::testing::Values(ProtectCase{"40 A = 1 : REM x", 4},
                      // A first "D" is looked at as DATA first.
                      ProtectCase{"40 DIM A(2)", 4},
                      ProtectCase{"40 dim a(2)", 4},
                      ProtectCase{"40 REM only", 4},
                      // The closing quote is the first character past the tests.
                      ProtectCase{"40 \"A  B\" + C", 9},
                      // Wholly inside DATA or a string: decided after the scan.
                      ProtectCase{"40 DATA 1 , 2 , 3", 18},
                      ProtectCase{"40 data 1 , 2", 14},
                      // A colon in a quoted item does not end DATA; the one after it does.
                      ProtectCase{"40 DATA \"A:B\", 1 : X", 18},
                      ProtectCase{"40 data \"x\" \"y:z\":q", 18},
                      ProtectCase{"40 DATA \"A:B", 13},
                      ProtectCase{"40 \"OPEN  ", 11},
                      ProtectCase{"40 ", 4},
                      ProtectCase{"40 A\0 B"s, 4},
                      ProtectCase{"40", 3}),
    gronch::testing::NameByLine{});

TEST(LineRewriter, AnUnprotectedLineIsRewrittenWhateverIsProtected) {
  Rewrite r(on, on);
  r.protectLines({10, 30});
  EXPECT_EQ(r.rewriter.rewrite("20 DATA 1 , 2").kind, Kind::Combine);
  EXPECT_EQ(r.rewriter.rewrite("25 A = 1").text, "25 A=1");
  EXPECT_EQ(r.rewriter.rewrite("30 A = 1").text, "30 A = 1");
  EXPECT_EQ(r.counters.blanksDeleted, 2);
}

TEST(LineRewriter, CountsOfEarlierLinesStayWhenALaterLineIsProtected) {
  Rewrite r(on, on);
  r.protectLines({20});
  r.rewriter.rewrite("10 A = 1 : REM x");
  r.rewriter.rewrite("20 A = 1 : REM x");
  EXPECT_EQ(r.counters.blanksDeleted, 4);
  EXPECT_EQ(r.counters.remarksDeleted, 1);
}

// The closing quote is added only while the line stays within 255 bytes.
TEST(LineRewriter, AnOpenLiteralIsClosedOnlyWithinTheLineLimit) {
  Rewrite r(off, off);
  const std::string head = "10 PRINT \"";
  const std::string full = head + std::string(255 - head.size(), 'A');
  LineDisposition d = r.rewriter.rewrite(full);
  EXPECT_EQ(d.kind, Kind::Combine);
  EXPECT_EQ(d.text, full);  // 255 bytes, left open

  const std::string almost = head + std::string(254 - head.size(), 'A');
  d = r.rewriter.rewrite(almost);
  EXPECT_EQ(d.text, almost + "\"");
  EXPECT_EQ(d.text.size(), 255u);

  // The limit is on the rewritten line: deleted blanks make room.
  Rewrite s(on, off);
  const std::string spaced = "10 PRINT  \"" + std::string(255 - 11, 'A');
  d = s.rewriter.rewrite(spaced);
  EXPECT_EQ(d.text, "10 PRINT\"" + std::string(255 - 11, 'A') + "\"");
  EXPECT_EQ(d.text.size(), 254u);
}

// The header comes first, with the counters before the line; the scanned
// positions run from the first after the prefix to where the scan ended.
TEST(LineRewriter, ReportsTheHeaderAndTheScannedPositionsUpToTheStop) {
  struct Case {
    std::string line;
    std::vector<std::string> log;
    int lastScanPosition;
  };
  const Case cases[] = {
      // The scan stops at the remark.
      {"100 A=1:REM x", {"header 100 prefix 4 blanks 3 remarks 0: 100 A=1:REM x", "scanned 5 to 9"}, 9},
      // No blank: the scan starts after the digits.
      {"10PRINT", {"header 10 prefix 2 blanks 3 remarks 0: 10PRINT", "scanned 3 to 7"}, 8},
      // Nothing after the prefix: nothing is scanned.
      {"40     ", {"header 40 prefix 7 blanks 3 remarks 0: 40     "}, 8},
      // Protected: the scan stops at the first character past the tests.
      {"30 X = 1", {"header 30 prefix 3 blanks 3 remarks 0: 30 X = 1", "scanned 4 to 4"}, 4},
      {"20 PRINT \"A  B\"", {"header 20 prefix 3 blanks 3 remarks 0: 20 PRINT \"A  B\"", "scanned 4 to 15"}, 16},
      // The scan stops at a NUL byte.
      {"10 X\0Y"s, {"header 10 prefix 3 blanks 3 remarks 0: 10 X\0Y"s, "scanned 4 to 5"}, 5},
  };
  for (const Case& c : cases) {
    Rewrite r(on, on);
    r.protectLines({30});
    r.counters.blanksDeleted = 3;
    r.rewriter.rewrite(c.line);
    EXPECT_EQ(r.reports.log, c.log) << c.line;
    EXPECT_EQ(r.rewriter.lastScanPosition(), c.lastScanPosition) << c.line;
  }
}

}  // namespace
}  // namespace gronch
