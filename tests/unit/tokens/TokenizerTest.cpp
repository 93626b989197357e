// SPDX-License-Identifier: MIT
// The tokenizer against the bytes the interpreter itself stores: every case
// is what `pcbasic --convert=B` wrote for the line (docs/tokenized-format.md ("From text to tokens") has
// the experiments). tokens_agreement_test compares whole programs with the
// interpreter where it is installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tokens/ProgramImage.h"
#include "tokens/Tokenizer.h"

namespace gronch {
namespace {

std::string hex(std::string_view bytes) {
  std::string s;
  char b[4];
  for (unsigned char c : bytes) {
    std::snprintf(b, sizeof b, s.empty() ? "%02x" : " %02x", c);
    s += b;
  }
  return s;
}

struct Case {
  std::string_view line;
  unsigned number;
  const char* tokens;  // hex, as the interpreter stores the line
};

template <size_t N>
void expectTokens(const Case (&cases)[N]) {
  TokenizedLine t;
  for (const Case& c : cases) {
    tokenizeLine(c.line, t);
    EXPECT_EQ(t.load, LineLoad::loads) << c.line;
    EXPECT_EQ(t.number, c.number) << c.line;
    EXPECT_EQ(hex(t.tokens), c.tokens) << c.line;
  }
}

TEST(Tokenizer, ReadsKeywordsAsWholeWordsInAnyCase) {
  const Case cases[] = {
      {"10 print x", 10, "91 20 58"},
      {"10 TOTAL=1", 10, "54 4f 54 41 4c e7 12"},  // a name, though it begins with TO
      {"10 FORI=1TO10", 10, "46 4f 52 49 e7 12 54 4f 31 30"},
      {"10 X=LEN%", 10, "58 e7 ff 92 25"},
      {"10 A$=LEFT$(B$,1)", 10, "41 24 e7 ff 81 28 42 24 2c 12 29"},
      {"10 X=INKEY$X", 10, "58 e7 49 4e 4b 45 59 24 58"},  // a name, $ and all
      {"10 X=INPUT$", 10, "58 e7 85 24"},                  // INPUT, then $
      {"10 PRINT TAB(1)", 10, "91 20 ce 12 29"},
      {"10 PRINT TAB (1)", 10, "91 20 54 41 42 20 28 12 29"},
      {"10 X=FNEND", 10, "58 e7 d1 81"},  // FN begins a word: END is read afresh
      {"10 X=USR1(0)", 10, "58 e7 d0 12 28 11 29"},
      {"10 A_PRINT", 10, "41 5f 91"},
      {"10 WHILE X", 10, "b1 e9 20 58"},
      {"10 ?X", 10, "91 58"},
      {"10 A<>B", 10, "41 e8 e6 42"},
      {"10 A=B\\C^D MOD E", 10, "41 e7 42 f4 43 ed 44 20 f3 20 45"},
  };
  expectTokens(cases);
}

TEST(Tokenizer, ReadsGoToAndGoSubWithTheirBlanks) {
  const Case cases[] = {
      {"10 GO TO 10", 10, "89 20 0e 0a 00"},
      {"10 GO  TOX", 10, "89 58"},
      {"10 GO TOX", 10, "47 4f 20 54 4f 58"},
      {"10 GO TO", 10, "47 4f 20 cc"},
      {"10 go sub 10", 10, "8d 20 0e 0a 00"},
      {"10 GO SUBX", 10, "8d 58"},
      {"10 GO  SUB 1", 10, "47 4f 20 20 53 55 42 20 31"},
      {"10 GO\tTO 10", 10, "47 4f 09 cc 20 0f 0a"},
  };
  expectTokens(cases);
}

TEST(Tokenizer, ReadsNumbersAsTheInterpreterStoresThem) {
  const Case cases[] = {
      {"10 X=9", 10, "58 e7 1a"},
      {"10 X=255", 10, "58 e7 0f ff"},
      {"10 X=32767", 10, "58 e7 1c ff 7f"},
      {"10 X=32768", 10, "58 e7 1d 00 00 00 90"},
      {"10 X=1.5", 10, "58 e7 1d 00 00 40 81"},
      {"10 X=1.50000000", 10, "58 e7 1d 00 00 40 81"},  // trailing zeros of a fraction
      {"10 X=12345678", 10, "58 e7 1f 00 00 00 00 4e 61 3c 98"},
      {"10 X=1D3", 10, "58 e7 1f 00 00 00 00 00 00 7a 8a"},
      {"10 X=1.5#", 10, "58 e7 1f 00 00 00 00 00 00 40 81"},
      {"10 X=123456789!", 10, "58 e7 1d a2 79 6b 9b"},  // the digits cut short
      {"10 X=1 2", 10, "58 e7 1d 00 00 40 84"},        // a blank inside: a single
      {"10 X=1E3 5", 10, "58 e7 1d 0c 13 1a f5"},      // 1E35
      {"10 X=1 %", 10, "58 e7 12 25"},
      {"10 X=1E3!", 10, "58 e7 1d 00 00 7a 8a 21"},
      {"10 X=1EQV", 10, "58 e7 12 f1"},  // no exponent in EQ and EL
      {"10 X=1E39", 10, "58 e7 1d ff ff 7f ff"},
      {"10 X=1E-39", 10, "58 e7 1d 00 00 00 00"},
      {"10 X=.", 10, "58 e7 1d 00 00 00 00"},
      {"10 X=0E3", 10, "58 e7 1d 00 00 7a 09"},  // a zero mantissa is no zero to it
      {"10 X=&H1F+&O17+&17", 10, "58 e7 0c 1f 00 e9 0b 0f 00 e9 0b 0f 00"},
      {"10 X=&H1G", 10, "58 e7 0c 01 00 47"},
      {"10 X=& h1f", 10, "58 e7 0b 00 00 48 31 46"},
      {"10 X=-5", 10, "58 e7 ea 16"},
  };
  expectTokens(cases);
}

// Where the interpreter's steps of ten come out other than the exact value
// rounded (docs/tokenized-format.md, "Singles and doubles in binary").
TEST(Tokenizer, AppliesPowersOfTenAsTheInterpreterDoes) {
  const Case cases[] = {
      {"10 X=.3E35", 10, "58 e7 1d a7 e3 38 f3"},       // exact: a8
      {"10 X=2682653E5", 10, "58 e7 1d 6f d7 79 a6"},   // times 10 marks the bits it drops
      {"10 X=1378077E5", 10, "58 e7 1d ea 57 00 a6"},   // but not the one a carry drops: exact eb
      {"10 X=9203.19E-5", 10, "58 e7 1d 39 7b 3c 7d"},  // a rounding at each step: 38
      {"10 X=6.3527", 10, "58 e7 1d 51 49 4b 83"},      // exact: 52
      {"10 X=1239.36E-2", 10, "58 e7 1d 30 4c 46 84"},
      {"10 X=1239.360E-2", 10, "58 e7 1d 2f 4c 46 84"},  // a zero more is a 0.1 more
      {"10 X=0E14", 10, "58 e7 1d 21 e6 35 2e"},
      {"10 X=13.615309#", 10, "58 e7 1f 90 f3 fe 3f 4e d8 59 84"},    // exact: 91
      {"10 X=7.8560195D35", 10, "58 e7 1f 5f da 8f a5 2a 4d 17 f8"},  // exact: 60
      // Digits worth 2^127 or more are the largest number, whatever follows.
      {"10 X=170141183460469231731687303715884105728D-30", 10,
       "58 e7 1f ff ff ff ff ff ff 7f ff"},
      {"10 X=170141183460469231731687303715884105727D-30", 10,
       "58 e7 1f fb 14 5e f7 5f 42 22 9c"},
  };
  expectTokens(cases);
}

TEST(Tokenizer, KeepsDigitsAfterANameAsCharacters) {
  const Case cases[] = {
      {"10 X 10", 10, "58 20 31 30"},
      {"10 A$1", 10, "41 24 31"},
      {"10 X:1", 10, "58 3a 31"},
      {"10 A:\"X\"1", 10, "41 3a 22 58 22 31"},  // a string changes nothing
      {"10 X=(#1", 10, "58 e7 28 23 12"},
      {"10 X=(!1", 10, "58 e7 28 21 31"},
      {"10 X 1PRINT", 10, "58 20 31 91"},
  };
  expectTokens(cases);
}

TEST(Tokenizer, StoresLineNumbersAfterTheWordsThatTakeThem) {
  const Case cases[] = {
      {"10 IF X THEN 10 ELSE 20", 10, "8b 20 58 20 cd 20 0e 0a 00 20 3a a1 20 0e 14 00"},
      {"10 ON X GOSUB 10, 20 ,30", 10, "95 20 58 20 8d 20 0e 0a 00 2c 20 0e 14 00 20 2c 0e 1e 00"},
      {"10 LIST 10-20", 10, "93 20 0e 0a 00 ea 0e 14 00"},
      {"10 IF ERL=10 THEN 1", 10, "8b 20 d4 e7 0e 0a 00 20 cd 20 0e 01 00"},
      {"10 GOTO 65535", 10, "89 20 0e 99 19 0e 05 00"},
      {"10 GOTO 012345", 10, "89 20 0e d2 04 0e 05 00"},  // five digits at most
      {"10 GOTO 1 0", 10, "89 20 0e 0a 00"},
      {"10 GOSUB 1.5", 10, "8d 20 0e 01 00 2e 0e 05 00"},
      {"10 GOTO 10:20", 10, "89 20 0e 0a 00 3a 32 30"},
      {"10 GOTO 10 PRINT 20", 10, "89 20 0e 0a 00 20 91 20 0f 14"},
      {"10 ELSE ? .51", 10, "3a a1 20 91 20 2e 0e 33 00"},
      {"10 CHAIN \"X\",10", 10, "fe 8c 20 22 58 22 2c 0f 0a"},
  };
  expectTokens(cases);
}

TEST(Tokenizer, CopiesStringsRemarksAndData) {
  const Case cases[] = {
      {"10 PRINT \"abc", 10, "91 20 22 61 62 63"},
      {"10 REM hi", 10, "8f 20 68 69"},
      {"10 X=1'note", 10, "58 e7 12 3a 8f d9 6e 6f 74 65"},
      {"10 DATA 1, \"x:y\" : X=1", 10, "84 20 31 2c 20 22 78 3a 79 22 20 3a 20 58 e7 12"},
      {"10 DATA print", 10, "84 20 70 72 69 6e 74"},
      {"10 X=1 :ELSE", 10, "58 e7 12 20 3a 3a a1"},
      {"10 REMX", 10, "52 45 4d 58"},  // a name
      {"10 PRINT \"\xe9\"", 10, "91 20 22 e9 22"},
      {"10 X=\xe9", 10, "58 e7 20"},  // outside strings a byte above 127 is a blank
      {std::string_view("10 X=1\0Y", 8), 10, "58 e7 12"},  // a NUL ends the line
  };
  expectTokens(cases);
}

TEST(Tokenizer, ReadsTheLineNumberAsTheLoaderDoes) {
  const Case cases[] = {
      {"10 END", 10, "81"},      {"10  END", 10, "20 81"},  // one blank goes
      {"10\tEND", 10, "09 81"},  {"10END", 10, "81"},
      {"  50 END", 50, "81"},    {"10 1X", 101, "58"},  // blanks between digits
      {"65530 END", 6553, "1d 00 00 00 00 4e 44"},  // 0 E is a number
      {"000010 END", 1, "1d 00 00 00 00 4e 44"},     // five digits at most
      {"0 X", 0, "20 58"},                          // line 0 keeps its blank
  };
  expectTokens(cases);
  const std::pair<const char*, LineLoad> loads[] = {
      {"", LineLoad::blank},           {"   ", LineLoad::blank},
      {"PRINT", LineLoad::noNumber},   {"20", LineLoad::onlyNumber},
      {"10 \t", LineLoad::onlyNumber}, {"10\x01", LineLoad::onlyNumber},
      {"10 X=&H10000", LineLoad::overflow}, {"10 X=&1 2", LineLoad::unreadable},
  };
  TokenizedLine t;
  for (const auto& [line, load] : loads) {
    tokenizeLine(line, t);
    EXPECT_EQ(t.load, load) << line;
  }
  tokenizeLine("10 PRINT \"" + std::string(245, 'A') + "\"", t);
  EXPECT_EQ(t.load, LineLoad::tooLong);
}

TEST(ProgramImage, WritesTheFileTheInterpreterSaves) {
  ProgramImage empty;
  EXPECT_EQ(hex(empty.file()), "ff 00 00 1a");
  // Sorted as loaded, a later line replacing one of its number; the first
  // line that does not load ends the loading.
  ProgramImage p;
  for (const char* line : {"20 STOP", "10 END", "", "20 PRINT", "PRINT", "30 END"}) p.load(line);
  EXPECT_EQ(hex(p.file()), "ff 74 12 0a 00 81 00 7a 12 14 00 91 00 00 00 1a");
}

}  // namespace
}  // namespace gronch
