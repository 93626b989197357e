// SPDX-License-Identifier: MIT
// What the rewriter knows of the characters of a statement: letters, digits
// and names, REM and DATA as words of their own, and the one rule that says
// whether a blank is needed. The text is read from a copy of the line that
// is followed by padding, which holds no letter, digit, point or blank: so
// the word tests may read a few bytes past the line's end, and find nothing
// there.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "basictext/ByteBlock.h"

namespace gronch::rewriting {

inline bool isLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Characters that may continue a name or a number: "." is part of both
// (A.B, .5), never an operator.
inline bool continuesWord(unsigned char c) { return isLetter(c) || isDigit(c) || c == '.'; }

// The letter c in either case: c with its case bit set is the lower-case
// letter, and no byte but the two letters becomes it so.
inline bool isLetterInAnyCase(char c, char lower) {
  return static_cast<char>(c | caseBit) == lower;
}

// The interpreter reads keywords in any case: the word, given in lower case,
// in any case at `at`.
inline bool wordAt(const char* at, std::string_view lowerWord) {
  for (std::size_t j = 0; j < lowerWord.size(); ++j)
    if (!isLetterInAnyCase(at[j], lowerWord[j])) return false;
  return true;
}

// Whether a word begins at `at`, which a letter may precede: after digits
// and points it is what precedes them that counts. A name goes on through
// them (X1REM, A.REM), a number has ended (GOSUB 100REM).
// Where the digits and points that stand right before `at` begin; `at`
// itself when none do. The line begins at `line`.
inline const char* digitsAndPointsBefore(const char* line, const char* at) {
  while (at > line && (isDigit(static_cast<unsigned char>(at[-1])) || at[-1] == '.')) --at;
  return at;
}
inline bool nothingNameLikeBefore(const char* line, const char* at) {
  const char* const p = digitsAndPointsBefore(line, at);
  return p == line || !isLetter(static_cast<unsigned char>(p[-1]));
}

// The keywords written with a $, in lower case without it.
inline constexpr std::array<std::string_view, 15> dollarKeywords{
    "chr", "date", "hex", "inkey", "left", "mid", "mkd", "mki",
    "mks", "oct", "right", "space", "str", "string", "time"};

// The letters from `from` to the $ at `dollar` are a keyword written with a
// $, in any case, standing as a word of its own, or behind FN or USR, after
// which a word is read afresh (FNCHR$).
inline bool isDollarKeyword(const char* line, const char* from, const char* dollar) {
  if (!nothingNameLikeBefore(line, from)) return false;
  for (int prefixes = 0; prefixes < 2; ++prefixes) {
    const auto length = static_cast<std::size_t>(dollar - from);
    for (const std::string_view word : dollarKeywords)
      if (word.size() == length && wordAt(from, word)) return true;
    if (length > 2 && wordAt(from, "fn")) from += 2;
    else if (length > 3 && wordAt(from, "usr")) from += 3;
    else return false;
  }
  return false;
}

// A keyword written with a $ with a letter, digit or point right after it
// is a name to the interpreter, and so is what follows up to the end of the
// word (CHR$REM, CHR$1REM): `p` lies past the $ at p[-1].
inline bool continuesDollarKeyword(const char* line, const char* p) {
  const char* const dollar = p - 1;
  const char* from = dollar;
  while (from > line && isLetter(static_cast<unsigned char>(from[-1]))) --from;
  return from < dollar && isDollarKeyword(line, from, dollar);
}

// GO SUB with one blank is GOSUB, and GO TO with two blanks or more GOTO,
// whatever follows: a word begins right after them (GO SUBREM X is GOSUB
// and a remark). `p` lies past the letters of SUB or TO.
inline bool endsGoWord(const char* line, const char* p) {
  const auto goAt = [line](const char* go) {
    return go >= line && wordAt(go, "go") && nothingNameLikeBefore(line, go);
  };
  if (p - line >= 6 && wordAt(p - 3, "sub") && p[-4] == ' ') return goAt(p - 6);
  if (p - line < 6 || !wordAt(p - 2, "to") || p[-3] != ' ' || p[-4] != ' ') return false;
  const char* blanks = p - 4;
  while (blanks > line && blanks[-1] == ' ') --blanks;
  return goAt(blanks - 2);
}

// The text ends in GO, one blank and TO, which the interpreter reads as
// GOTO only where a character follows that is no letter, digit or point:
// at the end of the line it is GO and TO, behind a colon or a remark mark
// GOTO.
inline bool endsInGoBlankTo(std::string_view text) {
  const std::size_t n = text.size();
  if (n < 5 || !isLetterInAnyCase(text[n - 1], 'o')) return false;
  return wordAt(text.data() + n - 5, "go") && text[n - 3] == ' ' && wordAt(text.data() + n - 2, "to");
}

// REM and DATA begin a statement only as words of their own. Directly after
// a letter they are part of a name (PREMIUM, NDATA), but for the SUB of GO
// SUB and the TO of GO  TO; and they are so after a keyword written with a
// $ (CHR$REM). The line begins at `line`.
inline bool beginsWord(const char* line, const char* at) {
  const char* const p = digitsAndPointsBefore(line, at);
  if (p == line) return true;
  if (p[-1] == '$') return !continuesDollarKeyword(line, p);
  if (!isLetter(static_cast<unsigned char>(p[-1]))) return true;
  return endsGoWord(line, p);
}

// The word of `length` letters at `at` runs on into a longer name:
// REMAINDER, REM5, DATAX.
inline bool runsOn(const char* at, std::size_t length) {
  return continuesWord(static_cast<unsigned char>(at[length]));
}

// The word, in any case, as a word of its own at `at`.
inline bool keywordAt(const char* line, const char* at, std::string_view lowerWord) {
  return wordAt(at, lowerWord) && beginsWord(line, at);
}
inline bool beginsData(const char* line, const char* at) {
  return keywordAt(line, at, "data") && !runsOn(at, 4);
}

// At the first letter of RE or DA in any case, REM or DATA may begin unless
// the letter after next rules it out: RETURN, READ and DARK begin neither.
inline bool mayBeginRemOrData(const char* at) {
  if (isLetterInAnyCase(*at, 'r')) return isLetterInAnyCase(at[2], 'm');
  return isLetterInAnyCase(at[2], 't') && isLetterInAnyCase(at[3], 'a');
}

// The blank rule. Characters next to which a blank is never needed: "^" and
// the operators and separators * + , - / and : ; < = > ? @ (the codes
// strictly between ")" and "0", and strictly between "9" and "A"), but not
// ".": A. B and A.B are different names.
constexpr bool needsNoBlankBesideCode(unsigned c) {
  return c == '^' || (c > ')' && c < '0' && c != '.') || (c > '9' && c < 'A');
}

// The blank tests, looked up at every blank: no blank is needed after the
// character before it, or before the character after it - which also holds
// for a quote or another blank. The entries are 0 or 1 as unsigned words
// rather than bools: the scan adds one to a pointer, and a word needs no
// widening first.
constexpr auto byCode(bool (*test)(unsigned)) {
  std::array<unsigned, 256> table{};
  for (unsigned c = 0; c < table.size(); ++c) table[c] = test(c);
  return table;
}
inline constexpr auto noBlankNeededAfter = byCode(needsNoBlankBesideCode);
inline constexpr auto noBlankNeededBefore =
    byCode([](unsigned c) { return needsNoBlankBesideCode(c) || c == '"' || c == ' '; });

// 1 when a blank between the characters before and after is needless, 0
// when it is needed.
inline unsigned blankIsNeedless(char before, char after) {
  return noBlankNeededAfter[static_cast<unsigned char>(before)] |
         noBlankNeededBefore[static_cast<unsigned char>(after)];
}

// An operator between two blanks, as in A = 1 : B = 2: by the blank rule
// neither blank is needed, as the first stands before an operator and the
// second after one.
inline bool isOperatorBetweenBlanks(const char* blank) {
  return noBlankNeededAfter[static_cast<unsigned char>(blank[1])] && blank[2] == ' ';
}

}  // namespace gronch::rewriting
