// SPDX-License-Identifier: MIT
// Pass 1: which numbers a line records, in which order, and the character
// check that rejects text that is not an ASCII program.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "passes/ReferenceScanner.h"
#include "passes/ReferenceSet.h"
#include "passes/ScanObserver.h"
#include "CaseName.h"

namespace gronch {
namespace {

// What the scanner reported, in order: "lines 2", "references 1", "not ASCII".
struct Reports {
  std::vector<std::string> log;

  ScanObserver observer() {
    ScanObserver o;
    o.user = this;
    o.linesRead = [](void* user, long n) { note(user, "lines " + std::to_string(n)); };
    o.referenceCount = [](void* user, Number n) {
      note(user, "references " + std::to_string(static_cast<long>(n)));
    };
    o.notAscii = [](void* user) { note(user, "not ASCII"); };
    return o;
  }
  static void note(void* user, std::string entry) {
    static_cast<Reports*>(user)->log.push_back(std::move(entry));
  }
};

struct Scan {
  Reports reports;
  RunCounters counters;
  ReferenceSet references;
  ReferenceScanner scanner{counters, references, reports.observer(), "PROG.BAS"};
};

// The set holds these numbers and no others.
::testing::AssertionResult holdsExactly(const ReferenceSet& r, const std::vector<LineNumber>& v) {
  for (LineNumber x : v)
    if (!r.contains(x)) return ::testing::AssertionFailure() << x << " is not recorded";
  if (r.count() != static_cast<int>(v.size()))
    return ::testing::AssertionFailure() << r.count() << " numbers recorded, not " << v.size();
  return ::testing::AssertionSuccess();
}

struct ScanCase {
  const char* line;
  std::vector<LineNumber> recorded;
};

class RecordedNumbers : public ::testing::TestWithParam<ScanCase> {};

TEST_P(RecordedNumbers, AreTheNumbersAfterTheKeywordsAndInTheirLists) {
  Scan s;
  s.scanner.scanLine(GetParam().line);
  EXPECT_TRUE(holdsExactly(s.references, GetParam().recorded)) << GetParam().line;
  EXPECT_EQ(s.counters.references, static_cast<Number>(GetParam().recorded.size()));
  EXPECT_EQ(s.counters.linesRead, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RecordedNumbers,
    ::testing::Values(
        ScanCase{"10 IF A THEN 100 ELSE 200", {100, 200}},
        ScanCase{"20 ON X GOTO 300,400,500", {300, 400, 500}},
        ScanCase{"22 ON X GOTO 10, 20 ,30", {10, 20, 30}},
        // The comma inside F(1,2) lies after the colon: the list has ended.
        ScanCase{"30 ON X GOSUB 600,700:Y=F(1,2)", {600, 700}},
        // After THEN comes no number, so no list is followed.
        ScanCase{"40 IF A THEN PRINT B,7", {}},
        // After THEN 60 the next comma comes before any colon: 7 is read too.
        ScanCase{"50 IF A THEN 60 ELSE PRINT B,7", {60, 7}},
        ScanCase{"60 PRINT \"GOTO 90\"", {90}},
        ScanCase{"65 REM GOTO 95", {95}},
        ScanCase{"70 RESUME NEXT", {}},
        ScanCase{"75 RUN", {}},
        ScanCase{"77 PRINT TRUNCATE", {}},
        ScanCase{"80 GOTO100", {100}},
        // Each keyword skips its own length: GOSUB500 is not read as "B500".
        ScanCase{"81 GOSUB500", {500}},
        ScanCase{"82 RESUME600", {600}},
        ScanCase{"83 RUN700", {700}},
        ScanCase{"84 IF X THEN800", {800}},
        ScanCase{"90 RESTORE 100", {100}},
        ScanCase{"91 RESTORE900,910", {900, 910}},
        ScanCase{"92 RETURN 40", {40}},
        ScanCase{"93 IF X THEN RETURN ELSE RETURN", {}},
        // The table is searched from the top each time: the GOTO is found
        // before the GOSUB that stands in front of it.
        ScanCase{"95 GOSUB 5:GOTO 7", {7, 5}},
        ScanCase{"96 GOTO 10:GOTO 20:GOTO 10:GOSUB 30", {10, 20, 30}},
        // A keyword inside a longer word counts.
        ScanCase{"97 AGOTO=1:PRINT AGOTO12", {12}},
        // A keyword is searched again only after its last find: an ELSE or a
        // RESTORE that overlaps the one before is not found.
        ScanCase{"99 IF X THEN 5 ELSELSE 30", {5}},
        ScanCase{"98 RESTORESTORE 40", {}},
        ScanCase{"98 PRINT\"ELSE 12\"", {12}},
        // A written 0 is line 0, and its list goes on; a negative value is
        // recorded but starts no list. No number at all records nothing.
        ScanCase{"100 GOTO 0,20", {0, 20}},
        ScanCase{"101 ON I GOTO 0,20", {0, 20}},
        ScanCase{"102 IF I<2 THEN 0", {0}},
        ScanCase{"103 RESUME 0:RETURN:RUN", {0}},
        ScanCase{"110 GOTO -5,20", {-5}},
        // TAB is skipped before a number as a blank is.
        ScanCase{"111 GOTO\t30", {30}},
        ScanCase{"112 ON X GOSUB\t40,\t50", {40, 50}},
        // A number compared with ERL, on either side, with or without blanks.
        ScanCase{"140 IF ERL = 30 THEN PRINT", {30}},
        ScanCase{"141 IF ERL<>40 OR 50=ERL THEN 900", {900, 40, 50}},
        ScanCase{"142 IF ERL >= 60 AND ERL<=70 THEN STOP", {60, 70}},
        ScanCase{"143 IF 80 < ERL OR 90>ERL THEN STOP", {80, 90}},
        ScanCase{"144 IF ERL=0 THEN STOP", {0}},
        ScanCase{"145 PRINT ERL;ERR:X=ERL+1", {}},
        ScanCase{"146 IF ERL = X THEN STOP", {}},
        // The number in any form of a constant, when it is a line number;
        // a name that ends in digits is no number.
        ScanCase{"147 IF 40000! = ERL OR 30# = ERL OR 3E1=ERL OR 2.5e1 = ERL THEN 10", {10, 40000, 30, 25}},
        ScanCase{"148 IF 4D+1=ERL OR ERL = &H32 OR &o74 = ERL OR &74=ERL OR 55%=ERL", {40, 50, 60, 55}},
        ScanCase{"149 IF 1.5=ERL OR 1E10=ERL OR 70000=ERL OR X1=ERL OR A2E+1=ERL OR ERL=&HFFFF", {}},
        // A stray type mark before the number is no part of it.
        ScanCase{"149 IF %40000! = ERL THEN 10", {10, 40000}},
        // Both ends of a DELETE range, and CHAIN's line.
        ScanCase{"150 CHAIN MERGE \"OVL\",1000,ALL,DELETE 1000-1010", {1000, 1010}},
        ScanCase{"151 DELETE -1010", {1010}},
        ScanCase{"152 DELETE 1200 - 1300", {1200, 1300}},
        ScanCase{"153 DELETE 1400-", {1400}},
        ScanCase{"154 CHAIN \"A,B\",500", {500}},
        ScanCase{"155 CHAIN MID$(F$,1,3),600:X=1,2", {600}},
        ScanCase{"156 CHAIN F$:PRINT 1,2", {}},
        ScanCase{"157 CHAIN F$,,ALL", {}},
        // The interpreter reads keywords in any case, outside strings; in
        // upper case they are taken inside strings too.
        ScanCase{"160 if a then 100 else 200", {100, 200}},
        ScanCase{"161 on x GoSuB 300,400:restore 500", {300, 400, 500}},
        ScanCase{"162 print \"goto 90\";\"then 95\"", {}},
        ScanCase{"163 print \"a\";:goto 70:print \"b\" + \"x\";:gosub 80", {70, 80}},
        ScanCase{"164 resume 20:run 30:Return 40:cHaIn f$,50", {20, 30, 40, 50}},
        ScanCase{"165 if erl = 60 then delete 70-80", {60, 70, 80}},
        // GO TO with any run of blanks, GO SUB with one: the interpreter
        // reads them as GOTO and GOSUB. A TAB is no such blank.
        ScanCase{"170 GO TO 50:ON X GO   TO 10,20", {50, 10, 20}},
        ScanCase{"171 GO SUB 60:go sub 70:Go To 75", {60, 70, 75}},
        ScanCase{"172 GO  SUB 80:GO\tTO 90:GO\tSUB 95", {}},
        ScanCase{"173 IF X THEN GO TO 5 ELSE GO SUB 6", {5, 6}},
        // LIST, LLIST and EDIT name their lines as DELETE does.
        ScanCase{"180 LIST 20-30:llist -40:Edit 50", {20, 30, 40, 50}},
        ScanCase{"181 LIST 60-:LIST:LIST 70,\"LPT1:\"", {60, 70}},
        // The interpreter reads the line number up to the point: GOTO 1.5
        // jumps to line 1; what VAL reads is taken too.
        ScanCase{"120 GOTO 1.5", {1.5, 1}},
        // It reads the blanks and TABs between the digits into the number,
        // up to five digits and 65529.
        ScanCase{"121 GOTO 3 0:GOSUB 1000  210", {3, 30, 1000, 10002}},
        ScanCase{"122 ON X GOTO 1\t0, 2 0", {1, 10, 2, 20}},
        ScanCase{"123 GOTO 6553 0:RUN 100000", {6553, 100000, 10000}},
        ScanCase{"124 DELETE 1 0-2 0:CHAIN \"X\",4 0", {1, 10, 2, 20, 4, 40}},
        ScanCase{"125 DELETE --10", {10}},
        // Digits past one line number begin the next: each is a line of
        // the range.
        ScanCase{"126 DELETE 1000110-0", {1000110, 10001, 10, 0}},
        ScanCase{"130 PRINT 1,2,3", {}},
        ScanCase{":", {}}),
    gronch::testing::NameByLine{});

// The words are found wherever they stand against the blocks a line is
// searched in: at each place from the start to the end of a 255-byte line,
// an overlapping second find (ELSELSE) and a word cut off at the line's end.
TEST(ReferenceScanner, FindsWordsAtEveryPlaceOfTheLine) {
  for (std::size_t pad = 0; pad + 12 <= 255; ++pad) {
    const std::string lead = "1 " + std::string(pad, 'E');
    const struct {
      std::string line;
      std::vector<LineNumber> recorded;
    } cases[] = {
        {lead + "GOTO 5", {5}},
        {lead + "X ELSELSE 7", {}},
        {lead + "RESTORE 8", {8}},
        {lead + "GOT", {}},
        {lead + "gOtO 6", {6}},
        {lead + "\"goto 9", {}},
        // DELETE is found by its second and third letters.
        {lead + "DELETE 3", {3}},
        {lead + "delete 4-", {4}},
    };
    for (const auto& c : cases) {
      Scan s;
      s.scanner.scanLine(c.line);
      EXPECT_TRUE(holdsExactly(s.references, c.recorded)) << c.line;
    }
    // So is MERGE.
    Scan merging;
    merging.scanner.scanLine(lead + ":MeRgE\"A\"");
    EXPECT_EQ(merging.references.joiningRefused(), JoinRefusal::mergesLines) << pad;
  }
}

TEST(ReferenceScanner, CountsEachDistinctNumberOnceAcrossLines) {
  Scan s;
  s.scanner.scanLine("10 GOTO 100");
  s.scanner.scanLine("20 GOSUB 100");
  s.scanner.scanLine("30 IF A THEN 100 ELSE 40");
  s.scanner.scanLine("40 PRINT");
  EXPECT_TRUE(holdsExactly(s.references, {100, 40}));
  EXPECT_EQ(s.counters.references, 2);
  EXPECT_EQ(s.counters.linesRead, 4);
  // Each line is reported once it passed the check, and the distinct count
  // on every number step, also when the number was known already.
  EXPECT_EQ(s.reports.log,
            (std::vector<std::string>{"lines 1", "references 1", "lines 2", "references 1",
                                      "lines 3", "references 1", "references 2", "lines 4"}));
}

// A line an ERL comparison names, and the last line of a DELETE, LIST or
// EDIT range, are told from the lines after them by their numbers: nothing
// may be joined behind them.
TEST(ReferenceScanner, MarksTheLinesThatNothingMayBeJoinedBehind) {
  Scan s;
  s.scanner.scanLine("10 IF ERL = 30 OR 40 <> ERL THEN GOTO 50");
  s.scanner.scanLine("20 CHAIN MERGE \"OVL\",1000,ALL,DELETE 1000-1010");
  s.scanner.scanLine("30 DELETE 1200:DELETE -1300:DELETE 1400-");
  s.scanner.scanLine("40 LIST 1500-1510:EDIT 1600:LLIST 1700-");
  for (LineNumber v : {30, 40, 1010, 1200, 1300, 1510, 1600}) EXPECT_TRUE(s.references.endsLine(v)) << v;
  for (LineNumber v : {50, 1000, 1400, 1500, 1700}) EXPECT_FALSE(s.references.endsLine(v)) << v;
  EXPECT_TRUE(holdsExactly(s.references,
                           {50, 30, 40, 1000, 1010, 1200, 1300, 1400, 1500, 1510, 1600, 1700}));
}

// The interpreter reads blanks between the digits into the number: ERL = 2
// 0 names line 20, and so does 2 0 = ERL; both readings are taken.
TEST(ReferenceScanner, ReadsAnErlNumberWithTheBlanksBetweenItsDigits) {
  Scan s;
  s.scanner.scanLine("10 IF ERL = 2 0 OR 3\t0 = ERL THEN 50");
  s.scanner.scanLine("20 IF ERL < 6 0 THEN 50");
  for (LineNumber v : {20, 30}) EXPECT_TRUE(s.references.endsLine(v)) << v;
  EXPECT_TRUE(s.references.separates(60, 60.5));
  EXPECT_TRUE(holdsExactly(s.references, {2, 20, 0, 30, 50, 6, 60}));
}

// ERL compared by <, >, <= or >= with a number parts the lines there; in
// arithmetic, or compared so with what is no number, it forbids all joining.
// Only the ERL the interpreter reads counts for that: not one in a string or
// a name.
struct ErlCase {
  const char* line;
  std::vector<LineNumber> thresholds;
  JoinRefusal refusal;
};

class ErlUse : public ::testing::TestWithParam<ErlCase> {};

TEST_P(ErlUse, PartsTheLinesOrForbidsJoining) {
  Scan s;
  s.scanner.scanLine(GetParam().line);
  for (LineNumber t : GetParam().thresholds) {
    EXPECT_TRUE(s.references.separates(t, t + 0.5)) << GetParam().line << ": " << t;
    EXPECT_FALSE(s.references.separates(t - 0.5, t)) << GetParam().line << ": " << t;
  }
  EXPECT_EQ(s.references.separates(-1e9, 1e9), !GetParam().thresholds.empty()) << GetParam().line;
  EXPECT_EQ(s.references.joiningRefused(), GetParam().refusal) << GetParam().line;
}

constexpr auto noRefusal = JoinRefusal::none, erlRefusal = JoinRefusal::computesWithErl;

INSTANTIATE_TEST_SUITE_P(
    Lines, ErlUse,
    ::testing::Values(ErlCase{"10 IF ERL > 25 THEN 100", {25}, noRefusal},
                      ErlCase{"11 IF 100 <= ERL AND ERL=<200.5 OR erl>-5 THEN STOP", {100, 200.5, -5}, noRefusal},
                      ErlCase{"12 IF 4E4 > ERL OR ERL => &H10 THEN STOP", {40000, 16}, noRefusal},
                      ErlCase{"13 IF ERL = 30 OR ERL <> 40 OR ERL = X THEN STOP", {}, noRefusal},
                      ErlCase{"14 PRINT ERL;:X = ERL:PRINT \"ERL - 5\";ERLANG - 1;A1ERL*2", {}, noRefusal},
                      ErlCase{"15 IF ERL \\ 100 = 3 THEN STOP", {}, erlRefusal},
                      ErlCase{"16 IF erl mod 10 = 0 THEN STOP", {}, erlRefusal},
                      ErlCase{"17 X = 5 - ERL", {}, erlRefusal},
                      ErlCase{"18 IF ERL > X THEN STOP", {}, erlRefusal},
                      ErlCase{"19 IF ERL < 100 * N THEN STOP", {}, erlRefusal},
                      ErlCase{"20 IF N * 100 >= ERL THEN STOP", {}, erlRefusal}));

// MERGE brings in lines of another program: nothing may be joined. Only the
// MERGE the interpreter reads counts.
TEST(ReferenceScanner, AMergeForbidsJoining) {
  const struct {
    const char* line;
    bool merges;
  } cases[] = {{"10 MERGE \"OVL\"", true},         {"20 IF X THEN chain merge \"ovl\",10,all", true},
               {"30 X=1:Merge\"A\"", true},         {"40 PRINT \"MERGE\";\"merge\"", false},
               {"50 EMERGE=1:MERGED=2:X1MERGE=3", false}};
  for (const auto& c : cases) {
    Scan s;
    s.scanner.scanLine(c.line);
    EXPECT_EQ(s.references.joiningRefused(), c.merges ? JoinRefusal::mergesLines : JoinRefusal::none)
        << c.line;
  }
}

TEST(ReferenceScanner, ReportsTheCountOnANumberStepThatRecordsNothing) {
  Scan s;
  s.scanner.scanLine("40 IF A THEN PRINT B,7");
  EXPECT_EQ(s.reports.log, (std::vector<std::string>{"lines 1", "references 0"}));
}

TEST(ReferenceScanner, ALineWithoutKeywordsReportsNoReferenceCount) {
  Scan s;
  s.scanner.scanLine("10 PRINT X");
  EXPECT_EQ(s.reports.log, (std::vector<std::string>{"lines 1"}));
}

struct CharacterCheckCase {
  std::string line;
  bool passes;
};

class CharacterCheck : public ::testing::TestWithParam<CharacterCheckCase> {};

TEST_P(CharacterCheck, AcceptsFirstCharactersUpToTheColon) {
  Scan s;
  const std::string& line = GetParam().line;
  if (GetParam().passes) {
    EXPECT_NO_THROW(s.scanner.scanLine(line));
    EXPECT_EQ(s.counters.linesRead, 1);
    return;
  }
  try {
    s.scanner.scanLine(line);
    FAIL() << "accepted " << line;
  } catch (const NotAsciiProgram& e) {
    EXPECT_STREQ(e.what(), "**** 'PROG.BAS' is not an ASCII file ****");
  }
  EXPECT_EQ(s.counters.linesRead, 0);
  EXPECT_EQ(s.reports.log, (std::vector<std::string>{"not ASCII"}));
}

INSTANTIATE_TEST_SUITE_P(
    FirstCharacters, CharacterCheck,
    ::testing::Values(CharacterCheckCase{"10 PRINT", true}, CharacterCheckCase{" 10 PRINT", true},
                      CharacterCheckCase{"9", true}, CharacterCheckCase{": GOTO 5", true},
                      CharacterCheckCase{"!", true}, CharacterCheckCase{";", false},
                      CharacterCheckCase{"REM x", false}, CharacterCheckCase{"A=1", false},
                      CharacterCheckCase{"\xff" "10", false},
                      CharacterCheckCase{std::string("\0 10", 4), true}),
    gronch::testing::NameByLine{});

TEST(ReferenceScanner, AnEmptyLineIsAnIllegalFunctionCall) {
  Scan s;
  try {
    s.scanner.scanLine("");
    FAIL() << "an empty line passed";
  } catch (const BasicError& e) {
    EXPECT_EQ(e.code(), 5);
  }
  EXPECT_EQ(s.counters.linesRead, 0);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr double timeBoundMs = 8000;  // the sanitizers slow everything down several times
#else
constexpr double timeBoundMs = 2000;  // generous even for an unoptimised build
#endif

// The largest program BASIC holds, with 30,000 distinct jump targets: pass 1
// and the pass-2 walk must stay far below the time a user notices.
TEST(ReferenceScanner, ThirtyThousandTargetsInTheLargestProgramAreFast) {
  constexpr int lines = 65529;
  constexpr int targets = 30000;
  std::vector<std::string> program;
  program.reserve(lines);
  for (int i = 0; i < lines; ++i) {
    // 7919 is coprime to 65529, so the first 30,000 targets are distinct.
    const int target = static_cast<int>((static_cast<long>(i % targets) * 7919) % lines) + 1;
    program.push_back(std::to_string(i + 1) + " IF X THEN " + std::to_string(target) +
                      " ELSE PRINT");
  }

  Scan s;
  const auto start = std::chrono::steady_clock::now();
  for (const std::string& line : program) s.scanner.scanLine(line);
  const auto scanned = std::chrono::steady_clock::now();
  int found = 0;
  for (int line = 1; line <= lines; ++line) found += s.references.isReferenced(line) ? 1 : 0;
  const auto walked = std::chrono::steady_clock::now();

  EXPECT_EQ(s.counters.references, targets);
  EXPECT_EQ(found, targets);
  auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
  std::printf("pass 1 %.1f ms, pass-2 walk %.1f ms\n", ms(scanned - start),
              ms(walked - scanned));
  EXPECT_LT(ms(walked - start), timeBoundMs);
}

}  // namespace
}  // namespace gronch
