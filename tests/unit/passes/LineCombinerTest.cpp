// SPDX-License-Identifier: MIT
// Writing the output: which lines are joined onto the pending line, which
// stand alone, and what finish() writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "passes/LineCombiner.h"
#include "passes/ReferenceSet.h"
#include "CaseName.h"

namespace gronch {
namespace {

using Lines = std::vector<std::string>;

// The texts are views, as the rewriter's are: of literals or of strings
// that outlive the run.
LineDisposition combine(std::string_view text, LineNumber number, int prefixLength) {
  return {LineDisposition::Kind::Combine, text, number, prefixLength};
}
// A line that BASIC reads on to its end: nothing may be joined behind it.
LineDisposition closing(std::string_view text, LineNumber number, int prefixLength) {
  return {LineDisposition::Kind::Combine, text, number, prefixLength, true};
}
LineDisposition alone(std::string_view text) { return {LineDisposition::Kind::WriteAlone, text, 0, 0}; }
LineDisposition drop() { return {}; }

Answers combining(bool on) {
  Answers options;
  options.combine = on ? "Y" : "N";
  return options;
}

struct Combining {
  Answers options;
  RunCounters counters;
  ReferenceSet references;
  Lines written;
  struct Collect {
    Lines& lines;
    void operator()(std::string_view line) const { lines.emplace_back(line); }
  } collect{written};
  LineCombiner combiner;

  explicit Combining(bool on, const std::vector<LineNumber>& referenced = {})
      : options(combining(on)), combiner(options, counters, references, collect) {
    for (LineNumber v : referenced) references.add(v);
  }
  Lines run(const std::vector<LineDisposition>& dispositions) {
    for (const LineDisposition& d : dispositions) combiner.accept(d);
    combiner.finish();
    return written;
  }
};

const std::vector<LineDisposition> tenTwentyThirty{
    combine("10 A=1", 10, 3), combine("20 B=2", 20, 3), combine("30 C=3", 30, 3)};

TEST(LineCombiner, JoinsLinesThatNothingJumpsTo) {
  Combining c(true);
  c.combiner.accept(tenTwentyThirty[0]);
  c.combiner.accept(tenTwentyThirty[1]);
  c.combiner.accept(tenTwentyThirty[2]);
  EXPECT_TRUE(c.written.empty());  // all of it is still pending
  EXPECT_EQ(c.combiner.pendingLine(), "10 A=1:B=2:C=3");
  c.combiner.finish();
  EXPECT_EQ(c.written, (Lines{"10 A=1:B=2:C=3"}));
  EXPECT_EQ(c.counters.linesCombined, 2);
}

TEST(LineCombiner, AJumpTargetBeginsALineOfItsOwn) {
  Combining c(true, {20});
  EXPECT_EQ(c.run(tenTwentyThirty), (Lines{"10 A=1", "20 B=2:C=3"}));
  EXPECT_EQ(c.counters.linesCombined, 1);
}

TEST(LineCombiner, ReferencesToMissingLinesChangeNothing) {
  Combining c(true, {15, 25, 30});
  EXPECT_EQ(c.run(tenTwentyThirty), (Lines{"10 A=1:B=2", "30 C=3"}));
}

TEST(LineCombiner, LineZeroIsAJumpTargetLikeAnyOther) {
  Combining c(true, {0});
  EXPECT_EQ(c.run({combine("5 A=1", 5, 2), combine("0 B=2", 0, 2), combine("7 C=3", 7, 2)}),
            (Lines{"5 A=1", "0 B=2:C=3"}));
}

struct BlockCase {
  std::string pending;
  bool joined;
};

class PendingLine : public ::testing::TestWithParam<BlockCase> {};

// IF, RETURN and ELSE are found as letter groups anywhere in the pending
// line in capitals, and in any case outside strings.
TEST_P(PendingLine, HoldingIfOrReturnTakesNothingBehindIt) {
  Combining c(true);
  const std::string& first = GetParam().pending;
  const Lines expected =
      GetParam().joined ? Lines{first + ":Y=1"} : Lines{first, "20 Y=1"};
  EXPECT_EQ(c.run({combine(first, 10, 3), combine("20 Y=1", 20, 3)}), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PendingLine,
    ::testing::Values(BlockCase{"10 IF X THEN 50", false}, BlockCase{"10 RETURN", false},
                      BlockCase{"10 DIFF=1", false}, BlockCase{"10 PRINT \"IF\"", false},
                      BlockCase{"10 X=1:RETURN", false}, BlockCase{"10 PRINT \"RET\"", true},
                      BlockCase{"10 I=F", true},
                      // Typed in any other case, outside strings only.
                      BlockCase{"10 if x then 50", false}, BlockCase{"10 x=1:Return", false},
                      BlockCase{"10 eLsE print 1", false}, BlockCase{"10 PRINT \"if so\"", true},
                      BlockCase{"10 PRINT \"a\";diff", false},
                      BlockCase{"10 PRINT \"a\" + \"else\" + \"return\"", true},
                      BlockCase{"10 a=1234567890123456789012345return", false},
                      // An ELSE without its IF skips the rest of its line.
                      BlockCase{"10 ELSE PRINT \"B\"", false},
                      BlockCase{"10 PRINT \"ELSEWHERE\"", false}, BlockCase{"10 PRINT \"ELS\"", true},
                      // Found wherever they stand: across the sixteenth and
                      // seventeenth characters, at the very end, cut short.
                      BlockCase{"10 PRINT 123456IF", false},
                      BlockCase{"10 A=1234567890123456789012345RETURN", false},
                      BlockCase{"10 A=1234567890123456789012345RETUR", true},
                      BlockCase{"10 A=12345678901234567890123456789ELSE", false}),
    [](const auto& p) { return gronch::testing::caseName(p.param.pending, p.index); });

// A line that BASIC reads on to its end (an open quote in DATA, a name that
// begins with REM, the line an ERL comparison names) may be joined onto the
// pending line, but nothing is joined behind it.
TEST(LineCombiner, NothingIsJoinedBehindALineThatReadsOnToItsEnd) {
  Combining c(true);
  EXPECT_EQ(c.run({combine("10 A=1", 10, 3), closing("20 DATA 12\" PIZZA", 20, 3),
                   combine("30 C=3", 30, 3), combine("40 D=4", 40, 3), closing("50 REMAIN=1", 50, 3),
                   combine("60 F=6", 60, 3)}),
            (Lines{"10 A=1:DATA 12\" PIZZA", "30 C=3:D=4:REMAIN=1", "60 F=6"}));
  EXPECT_EQ(c.counters.linesCombined, 3);

  Combining first(true);
  EXPECT_EQ(first.run({closing("10 X=1", 10, 3), combine("20 Y=2", 20, 3)}),
            (Lines{"10 X=1", "20 Y=2"}));

  // An ERL comparison or the end of a DELETE range tells the line from the
  // next one by its number, pending or appended.
  Combining ranges(true);
  ranges.references.addLineEnd(20);
  ranges.references.addLineEnd(40);
  EXPECT_EQ(ranges.run({combine("10 A=1", 10, 3), combine("20 B=2", 20, 3), combine("30 C=3", 30, 3),
                        combine("40 D=4", 40, 3), combine("50 E=5", 50, 3)}),
            (Lines{"10 A=1:B=2", "30 C=3:D=4", "50 E=5"}));
}

// ERL compared by < or > with 25 or 40: no output line holds lines from
// both sides of either number, with a dropped line between them or not.
TEST(LineCombiner, ALinePastAnErlThresholdBeginsALine) {
  Combining c(true);
  c.references.addErlThreshold(40);
  c.references.addErlThreshold(25);
  EXPECT_EQ(c.run({combine("10 A=1", 10, 3), combine("20 B=2", 20, 3), drop(), combine("30 C=3", 30, 3),
                   combine("40 D=4", 40, 3), combine("50 E=5", 50, 3), combine("60 F=6", 60, 3)}),
            (Lines{"10 A=1:B=2", "30 C=3:D=4", "50 E=5:F=6"}));
  EXPECT_EQ(c.counters.linesCombined, 3);
}

TEST(LineCombiner, JoinedLinesStayBelowTwoHundredForty) {
  const std::string pending = "10 " + std::string(197, 'P');  // 200 characters
  for (int statement : {39, 40}) {
    Combining c(true);
    const std::string next = "20 " + std::string(static_cast<size_t>(statement), 'S');
    const Lines out = c.run({combine(pending, 10, 3), combine(next, 20, 3)});
    if (statement == 39) {
      ASSERT_EQ(out.size(), 1u);
      EXPECT_EQ(out[0].size(), 240u);
      EXPECT_EQ(out[0], pending + ":" + std::string(39, 'S'));
    } else {
      EXPECT_EQ(out, (Lines{pending, next}));
    }
  }
}

TEST(LineCombiner, WithCombiningOffEveryLineIsWrittenAndOneEmptyLineEnds) {
  Combining c(false);
  EXPECT_EQ(c.run(tenTwentyThirty), (Lines{"10 A=1", "20 B=2", "30 C=3", ""}));
  EXPECT_EQ(c.counters.linesCombined, 0);
}

TEST(LineCombiner, AnEmptyInputStillEndsWithOneEmptyLine) {
  Combining c(true);
  EXPECT_EQ(c.run({}), (Lines{""}));
}

TEST(LineCombiner, ALineThatStandsAloneFlushesThePendingLine) {
  Combining c(true);
  const Lines out = c.run({combine("10 A=1", 10, 3), alone("20 B = 2"), combine("30 C=3", 30, 3),
                           combine("40 D=4", 40, 3)});
  EXPECT_EQ(out, (Lines{"10 A=1", "20 B = 2", "30 C=3:D=4"}));
}

TEST(LineCombiner, ALineStandingAloneAtTheEndLeavesAnEmptyPendingLine) {
  Combining c(true);
  EXPECT_EQ(c.run({combine("10 A=1", 10, 3), alone("20 REM x")}), (Lines{"10 A=1", "20 REM x", ""}));
}

TEST(LineCombiner, ADroppedLineLeavesThePendingLineAsItWas) {
  Combining c(true);
  const Lines out = c.run({combine("10 A=1", 10, 3), drop(), combine("30 C=3", 30, 3)});
  EXPECT_EQ(out, (Lines{"10 A=1:C=3"}));
}

// Only a prefix of digits, with or without blanks or TABs after them, may be
// dropped in a join. Any other line stands alone: a remark hidden in its
// prefix (20REM X) would swallow what was joined behind it.
struct PrefixCase {
  const char* name;
  LineDisposition line;
  Lines expected;
};

class LinePrefix : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(LinePrefix, OnlyACleanOneIsJoined) {
  Combining c(true);
  EXPECT_EQ(c.run({combine("10 A=1", 10, 3), GetParam().line, combine("90 Z=9", 90, 3)}),
            GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Prefixes, LinePrefix,
    ::testing::Values(
        PrefixCase{"KeywordInPrefix", combine("20PRINT  A", 20, 9), {"10 A=1", "20PRINT  A", "90 Z=9"}},
        PrefixCase{"RemarkInPrefix", combine("25REM X", 25, 6), {"10 A=1", "25REM X", "90 Z=9"}},
        PrefixCase{"NoBlank", combine("30B=2", 30, 0), {"10 A=1", "30B=2", "90 Z=9"}},
        PrefixCase{"LeadingBlank", combine(" 40 C=3", 40, 1), {"10 A=1", " 40 C=3", "90 Z=9"}},
        PrefixCase{"LetterInPrefix", combine("50A B=3", 50, 4), {"10 A=1", "50A B=3", "90 Z=9"}},
        PrefixCase{"SeveralBlanks", combine("60   F=6", 60, 5), {"10 A=1:F=6:Z=9"}},
        PrefixCase{"EightDigitsAndMore", combine("000000065 G=7", 65, 10), {"10 A=1:G=7:Z=9"}},
        PrefixCase{"NothingAfterPrefix", combine("70 ", 70, 3), {"10 A=1::Z=9"}},
        PrefixCase{"Tabs", combine("75\t \tB=2", 75, 5), {"10 A=1:B=2:Z=9"}},
        PrefixCase{"DigitsAlone", combine("80PRINT\"A  B\"", 80, 2), {"10 A=1:PRINT\"A  B\":Z=9"}},
        PrefixCase{"DigitsAloneOfEight", combine("12345678", 12345678, 3),
                   {"10 A=1", "12345678", "90 Z=9"}},
        // Digits at the start of the statement text are read as a number,
        // behind a colon as characters; so behind a string or a &H constant.
        PrefixCase{"TextBeginsWithAPoint", combine("50 .5", 50, 3), {"10 A=1", "50 .5", "90 Z=9"}},
        PrefixCase{"TextBeginsWithADigit", combine("6553 0 END", 6553, 5),
                   {"10 A=1", "6553 0 END", "90 Z=9"}},
        PrefixCase{"DigitsBehindAString", combine("30 \"A\" 1", 30, 3), {"10 A=1", "30 \"A\" 1", "90 Z=9"}},
        PrefixCase{"DigitsBehindAHexConstant", combine("30 &HFF.5", 30, 3),
                   {"10 A=1", "30 &HFF.5", "90 Z=9"}},
        PrefixCase{"NameBehindAString", combine("30 \"A\"B", 30, 3), {"10 A=1:\"A\"B:Z=9"}},
        // Blanks between the digits go with the number (10 10 is line 1010).
        PrefixCase{"BlankBetweenDigits", combine("10 10 X=1", 1010, 6), {"10 A=1", "10 10 X=1", "90 Z=9"}}),
    [](const auto& param) { return std::string(param.param.name); });

// Also with nothing pending: 10REM X would take the next line into its remark.
TEST(LineCombiner, ALineWithAnUncleanPrefixStandsAloneWhenNothingIsPending) {
  Combining c(true);
  EXPECT_EQ(c.run({combine("10REM X", 10, 6), combine("20 PRINT 1", 20, 3), combine("30B=2", 30, 0),
                   combine("40 C=3", 40, 3)}),
            (Lines{"10REM X", "20 PRINT 1", "30B=2", "40 C=3"}));
  EXPECT_EQ(c.counters.linesCombined, 0);
}

// References are asked by membership: a line that starts a pending line and
// later lines of the same number are answered alike.
TEST(LineCombiner, AReferenceIsAnsweredForEveryLineOfItsNumber) {
  Combining c(true, {10, 20});
  EXPECT_EQ(c.run({combine("10 A=1", 10, 3), combine("20 B=2", 20, 3), combine("25 C=3", 25, 3)}),
            (Lines{"10 A=1", "20 B=2:C=3"}));
}

// BASIC sorts the lines of a program as it loads it. When the file's line
// numbers do not rise, a joined line could run elsewhere than it did, so
// nothing is joined at all.
TEST(LineCombiner, LinesOutOfOrderAreNeverJoined) {
  Answers options;
  options.combine = "Y";
  RunCounters counters;
  ReferenceSet references;
  Lines written;
  const auto collect = [&](std::string_view line) { written.emplace_back(line); };
  LineCombiner combiner(options, counters, references, collect, /*linesAscend=*/false);
  for (const LineDisposition& d : {combine("10 GOSUB 30", 10, 3), combine("40 END", 40, 3),
                                   combine("30 PRINT 1", 30, 3), combine("35 RETURN", 35, 3)})
    combiner.accept(d);
  combiner.finish();
  EXPECT_EQ(written, (Lines{"10 GOSUB 30", "40 END", "30 PRINT 1", "35 RETURN"}));
  EXPECT_EQ(counters.linesCombined, 0);
}

// A program that merges lines from elsewhere or works out line numbers from
// ERL has no line joined; the lines are written as they come.
TEST(LineCombiner, NoLineIsJoinedWhenTheReferencesRefuseIt) {
  for (const JoinRefusal why : {JoinRefusal::computesWithErl, JoinRefusal::mergesLines}) {
    Answers options;
    options.combine = "Y";
    RunCounters counters;
    ReferenceSet references;
    references.refuseJoining(why);
    Lines written;
    const auto collect = [&](std::string_view line) { written.emplace_back(line); };
    LineCombiner combiner(options, counters, references, collect);
    for (const LineDisposition& d : tenTwentyThirty) combiner.accept(d);
    combiner.finish();
    EXPECT_EQ(written, (Lines{"10 A=1", "20 B=2", "30 C=3"}));
    EXPECT_EQ(counters.linesCombined, 0);
  }
}

}  // namespace
}  // namespace gronch
