// SPDX-License-Identifier: MIT
// Compacted tokens: the blanks LIST writes back go, the others stay. Which
// stay was found by saving each pair of lexemes without its blank, listing
// and loading it again in pcbasic, and by running them (A $ fails).
#include <gtest/gtest.h>

#include <string>

#include "tokens/CompactTokens.h"
#include "tokens/Tokenizer.h"

namespace gronch {
namespace {

std::string compacted(const char* line) {
  TokenizedLine t;
  tokenizeLine(line, t);
  std::string out;
  compactTokens(t.tokens, out);
  return out;
}

std::string tokensOf(const char* line) {
  TokenizedLine t;
  tokenizeLine(line, t);
  return t.tokens;
}

TEST(CompactTokens, DropsTheBlanksOnlyTheTextNeeds) {
  // FOR I: the tokens of FOR and I, with no blank between them.
  EXPECT_EQ(compacted("10 FOR I = 1 TO 10"), "\x82I\xe7\x12\xcc\x0f\x0a");
  EXPECT_EQ(compacted("10 IF X AND Y THEN 110"), std::string("\x8bX\xeeY\xcd\x0e\x6e\x00", 8));
  EXPECT_EQ(compacted("10 PRINT \"A  B\" ; X"), "\x91\"A  B\";X");
  EXPECT_EQ(compacted("10   X=1 : REM  A  B"), "X\xe7\x12:\x8f  A  B");
}

TEST(CompactTokens, KeepsTheBlanksThatPartWhatTheInterpreterReads) {
  const char* kept[] = {
      "10 PRINT A B",     // two names
      "10 PRINT X 10",    // a name and its digits
      "10 PRINT A $",     // a name and a type mark
      "10 X=&H10 A",      // LIST would write &H10A
      "10 IF A. THEN 20", // and A.THEN
      "10 IF X THEN PRINT A ELSE PRINT B",  // LIST writes ELSE next to A
      "10 WHILE X",       // and WHILE next to X
      "10 DATA 1, 2",
  };
  for (const char* line : kept) {
    const std::string c = compacted(line);
    // Every blank that stays is one the line needs.
    EXPECT_NE(c.find(' '), std::string::npos) << line;
  }
  EXPECT_EQ(compacted("10 PRINT A B"), "\x91" "A B");
  EXPECT_EQ(compacted("10 IF X THEN PRINT A ELSE PRINT B"), "\x8bX\xcd\x91" "A :\xa1\x91" "B");
  EXPECT_EQ(compacted("10 WHILE X"), tokensOf("10 WHILE X"));
}

}  // namespace
}  // namespace gronch
