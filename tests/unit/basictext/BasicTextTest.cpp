// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "basictext/BasicText.h"

namespace gronch {
namespace {

using namespace std::string_literals;

int codeOf(void (*f)()) {
  try {
    f();
  } catch (const BasicError& e) {
    return e.code();
  }
  return 0;
}

TEST(BasicText, AsciiOf) {
  EXPECT_EQ(codeOf([] { asciiOf(""); }), errors::illegalFunctionCall);
  EXPECT_EQ(asciiOf("10 REM"), 49);
  EXPECT_EQ(asciiOf("\xff"), 255);  // unsigned, whatever char's signedness
  EXPECT_EQ(asciiOf("^"), 94);
}

TEST(BasicText, SubstringsAtTheEdges) {
  struct Case {
    std::string_view got, want;
  };
  const Case cases[] = {
      {midText("ABC", 4, 1), ""},   {midText("ABC", 9), ""},     {midText("ABC", 2), "BC"},
      {midText("ABC", 2, 9), "BC"}, {midText("ABC", 1, 0), ""},  {midText("ABC", 3, 1), "C"},
      {midText("", 1), ""},         {rightText("ABC", 0), ""},
      {rightText("ABC", 2), "BC"},  {rightText("ABC", 3), "ABC"}, {rightText("ABC", 99), "ABC"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
  // Positions below 1 and negative counts are BASIC's illegal function call.
  EXPECT_EQ(codeOf([] { midText("ABC", 0); }), errors::illegalFunctionCall);
  EXPECT_EQ(codeOf([] { midText("ABC", 1, -1); }), errors::illegalFunctionCall);
  EXPECT_EQ(codeOf([] { rightText("ABC", -1); }), errors::illegalFunctionCall);
}

TEST(BasicText, Instr) {
  EXPECT_EQ(instr(5, "GOTO 10", "GOTO"), 0);
  EXPECT_EQ(instr(1, "XGOTO", "GOTO"), 2);
  EXPECT_EQ(instr("A,B", ","), 2);
  EXPECT_EQ(instr(2, "A,B,C", ","), 2);  // a match at start itself counts
  EXPECT_EQ(instr(3, "A,B,C", ","), 4);
  EXPECT_EQ(instr("goto", "GOTO"), 0);   // case-sensitive
  EXPECT_EQ(instr("GOT", "GOTO"), 0);    // pattern running past the end
  EXPECT_EQ(instr(4, "ABC", "C"), 0);
  EXPECT_EQ(instr(2, "ABC", ""), 2);
  EXPECT_EQ(codeOf([] { instr(0, "ABC", "A"); }), errors::illegalFunctionCall);
}

TEST(BasicText, ConcatAndUpperAscii) {
  EXPECT_EQ(concat("110 PRINT A", ":X=1"), "110 PRINT A:X=1");
  EXPECT_EQ(concat("", ""), "");
  EXPECT_EQ(upperAscii("prog.bas"), "PROG.BAS");
  // Only a-z change: the neighbours of the range, and bytes above 127, stay.
  EXPECT_EQ(upperAscii("`az{\xe4\xe1\x80\xff@Z["), "`AZ{\xe4\xe1\x80\xff@Z[");
}

TEST(BasicText, BasicValReadsTheNumberAtTheStart) {
  struct Case {
    const char* text;
    Number value;
  };
  const Case cases[] = {
      {"100 PRINT X", 100}, {" 250:PRINT", 250}, {" 10,20", 10},  {"NEXT", 0},
      {" GOTO 100", 0},     {"", 0},             {"   ", 0},      {"-5", -5},
      {"+7X", 7},           {"- 5", 0},          {"1.5", 1.5},    {".5", 0.5},
      {"5.", 5},            {"1.2.3", 1.2},      {".", 0},        {"-.", 0},
      {"1E3", 1000},        {"1D3", 1000},       {"25E-1", 2.5},  {"1E+2", 100},
      {"2.5D+1X", 25},      {"10 E=5", 10},      {"20ELSE", 20},  {"3E", 3},
      {"3E+", 3},           {"3E-X", 3},         {"E5", 0},       {"1 2", 1},
      {"65535", 65535},     {"007", 7},          {"1e3", 1},      {"1E-400", 0},
      // TAB and LF are skipped as blanks are, as VAL skips them; CR is not.
      {"\t5", 5},          {"\n\t 30:", 30},     {"\r5", 0},      {"-\t5", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(basicVal(c.text), c.value) << '"' << c.text << '"';
  EXPECT_GT(basicVal("1E400"), 1e300);
  // A number longer than any program line is still read exactly.
  EXPECT_EQ(basicVal(std::string(400, '0') + "42"), 42);
}

// The value and how far the number reaches, where plain line numbers give
// way to the general reading: at nine digits and at what may go on with one.
TEST(BasicText, ReadBasicValGivesTheNumbersLength) {
  struct Case {
    const char* text;
    Number value;
    int length;
  };
  const Case cases[] = {
      {"123456789 X", 123456789, 9}, {"1234567890", 1234567890, 10}, {"  42:", 42, 4},
      {"\t\n9,", 9, 3},             {"12.5", 12.5, 4},               {"7D", 7, 1},
      {"7E2", 700, 3},               {"100ELSE", 100, 3},             {"GOTO 5", 0, 0},
      {"0", 0, 1},                   {"-8", -8, 2},                   {"", 0, 0},
  };
  for (const Case& c : cases) {
    const BasicValRead read = readBasicVal(c.text);
    EXPECT_EQ(read.value, c.value) << '"' << c.text << '"';
    EXPECT_EQ(read.length, c.length) << '"' << c.text << '"';
  }
}

// readBasicVal and basicVal read a plain whole number by a shortcut, eight
// bytes at a time where eight can be read; the full reading must give the
// same value and length for every text.
::testing::AssertionResult readsAsInFull(const std::string& t) {
  const BasicValRead quick = readBasicVal(t), full = readBasicValInFull(t);
  if (quick.value != full.value || quick.length != full.length || basicVal(t) != basicValInFull(t))
    return ::testing::AssertionFailure() << '"' << t << "\" reads " << quick.value << "/" << quick.length
                                         << ", in full " << full.value << "/" << full.length;
  return ::testing::AssertionSuccess();
}

TEST(BasicText, TheShortcutForPlainNumbersReadsAsTheFullReading) {
  // Digits up to and past the eight read at once and the nine counted up,
  // ended by the end of the text, by what cannot go on with a number and
  // by what can ('.', 'E', 'D', a digit), with blanks before them.
  const std::string digits = "1234567890123";
  const std::string leads[] = {"", " ", "\t\n ", "        "};
  const std::string tails[] = {"",   " ",  ":",  ",5",     ".5",   "E2",       "D2",      "E",
                               "e2", "/",  "\xff", "\0"s, "9", "        ", " GOTO 10"};
  for (std::size_t n = 1; n <= digits.size(); ++n)
    for (const std::string& lead : leads)
      for (const std::string& tail : tails) EXPECT_TRUE(readsAsInFull(lead + digits.substr(0, n) + tail));
  EXPECT_TRUE(readsAsInFull("99999999"));
  EXPECT_TRUE(readsAsInFull("0000000065535 "));

  // Every text of up to five bytes from a small alphabet, alone and with
  // enough after it to be read eight bytes at a time.
  const std::string alphabet = "0159 \t.E+-:\xfa";
  std::string t;
  const auto all = [&](auto& self, std::size_t left) -> void {
    ASSERT_TRUE(readsAsInFull(t));
    ASSERT_TRUE(readsAsInFull(t + "       X"));
    if (left == 0) return;
    for (const char c : alphabet) {
      t.push_back(c);
      self(self, left - 1);
      t.pop_back();
    }
  };
  all(all, 5);
}

TEST(BasicText, NumberTextAsTheScreenShowsIt) {
  struct Case {
    Number value;
    const char* text;
  };
  const Case cases[] = {
      {5, " 5 "},       {-5, "-5 "},         {0, " 0 "},         {-0.0, " 0 "},
      {65535, " 65535 "}, {1000000, " 1000000 "}, {0.5, " .5 "},   {-0.5, "-.5 "},
      {1.5, " 1.5 "},   {-12.25, "-12.25 "}, {1.0 / 3, " .3333333 "}, {2.0 / 3, " .6666667 "},
      {1e20, " 1E+20 "},
      // The widest texts the number formatter writes.
      {-999999999999999.0, "-999999999999999 "}, {-1.7e308, "-1.7E+308 "},
      {-4.9e-324, "-4.940656E-324 "},
  };
  for (const Case& c : cases) EXPECT_EQ(numberText(c.value), c.text) << c.value;
}

TEST(BasicText, ErrorNumberText) {
  EXPECT_EQ(errorNumberText(5), " 5");
  EXPECT_EQ(errorNumberText(23), " 23");
  EXPECT_EQ(errorNumberText(0), " 0");
}

}  // namespace
}  // namespace gronch
