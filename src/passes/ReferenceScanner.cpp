// SPDX-License-Identifier: MIT
#include "passes/ReferenceScanner.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "basictext/BasicText.h"
#include "basictext/ByteBlock.h"
#include "basictext/LetterPairs.h"
#include "passes/LoadedLineNumber.h"

namespace gronch {

namespace {

// The words pass 1 looks for, in upper case. First the keywords followed by
// line numbers, searched in this order; RESTORE names a DATA line, which must
// stay a line start as much as any jump target, and RETURN may name the line
// it returns to. "GO " begins GO TO and GO SUB, which the interpreter reads as
// GOTO and GOSUB. LIST is found in LLIST too, MERGE in CHAIN MERGE.
constexpr std::array<std::string_view, ReferenceScanner::wordCount> wordTexts{
    "THEN", "GOTO",   "ELSE",  "GOSUB", "RESUME", "RUN",  "RESTORE", "RETURN",
    "ERL",  "DELETE", "CHAIN", "GO ",   "LIST",   "EDIT", "MERGE"};
constexpr size_t keywordCount = 8;
constexpr size_t erlIndex = keywordCount, deleteIndex = erlIndex + 1, chainIndex = erlIndex + 2,
                 goIndex = erlIndex + 3, listIndex = erlIndex + 4, editIndex = erlIndex + 5,
                 mergeIndex = erlIndex + 6;
static_assert(mergeIndex + 1 == ReferenceScanner::wordCount);
constexpr unsigned keywordBits = (1u << keywordCount) - 1;

constexpr std::string_view wordText(size_t w) { return wordTexts[w]; }

constexpr auto wordLength = [] {
  std::array<size_t, ReferenceScanner::wordCount> lengths{};
  for (size_t w = 0; w < ReferenceScanner::wordCount; ++w) lengths[w] = wordText(w).size();
  return lengths;
}();

// Where in each word the pair of letters lies that the search looks for: the
// first two letters, or for DELETE and MERGE the second and third, with
// which ELSE and ERL begin. Each pair costs the search of every line.
constexpr auto pairOffset = [] {
  std::array<size_t, ReferenceScanner::wordCount> offsets{};
  offsets[deleteIndex] = offsets[mergeIndex] = 1;
  return offsets;
}();

// For each byte, the words whose letter `place` places after their pair's
// first letter it is, in either case, as a bit set of word indexes; at
// place -1, before the pair, a word that has no letter there takes any
// byte. A word can stand where the pair and the letters around it agree.
template <int place>
constexpr std::array<std::uint16_t, 256> wordsByLetter() {
  std::array<std::uint16_t, 256> table{};
  for (size_t w = 0; w < ReferenceScanner::wordCount; ++w) {
    const auto bit = static_cast<std::uint16_t>(1u << w);
    const int j = place + static_cast<int>(pairOffset[w]);
    if (j < 0) {
      for (auto& words : table) words |= bit;
      continue;
    }
    const char c = wordText(w)[static_cast<size_t>(j)];
    table[static_cast<unsigned char>(c)] |= bit;
    if (c >= 'A' && c <= 'Z') table[static_cast<unsigned char>(c | caseBit)] |= bit;
  }
  return table;
}
constexpr auto wordsByLetterBefore = wordsByLetter<-1>();
constexpr auto wordsByFirstLetter = wordsByLetter<0>();
constexpr auto wordsBySecondLetter = wordsByLetter<1>();
constexpr auto wordsByThirdLetter = wordsByLetter<2>();
// The words whose pair may stand first in a line.
constexpr unsigned wordsStartingWithTheirPair = [] {
  unsigned words = 0;
  for (size_t w = 0; w < ReferenceScanner::wordCount; ++w)
    if (pairOffset[w] == 0) words |= 1u << w;
  return words;
}();

// The distinct pairs of the words, in lower case.
constexpr std::pair<std::array<LetterPair, ReferenceScanner::wordCount>, size_t> collectPairs() {
  std::array<LetterPair, ReferenceScanner::wordCount> pairs{};
  size_t count = 0;
  for (size_t w = 0; w < ReferenceScanner::wordCount; ++w) {
    const LetterPair pair{static_cast<char>(wordText(w)[pairOffset[w]] | caseBit),
                          static_cast<char>(wordText(w)[pairOffset[w] + 1] | caseBit)};
    if (std::find(pairs.begin(), pairs.begin() + count, pair) == pairs.begin() + count) pairs[count++] = pair;
  }
  return {pairs, count};
}
constexpr auto wordPairs = [] {
  constexpr auto all = collectPairs();
  std::array<LetterPair, all.second> pairs{};
  std::copy_n(all.first.begin(), all.second, pairs.begin());
  return pairs;
}();

// How the word w, in upper case, stands at text, where room bytes are left:
// the bits in which the two differ, gathered over the word. 0 is the word as
// written; caseBit alone is the word in another case; anything else, also
// too little room, is no find. The letter tables have tested the bytes
// around the pair, the blank of "GO " among them; every other byte of a word
// is a letter, from which only the same letter in the other case differs in
// caseBit alone.
struct WordBytes {
  std::uint64_t text = 0;  // the word's bytes in memory order, zeros after it
  std::uint64_t mask = 0;  // 0xFF for each byte of the word
};
constexpr auto wordBytes = [] {
  std::array<WordBytes, ReferenceScanner::wordCount> all{};
  for (size_t w = 0; w < ReferenceScanner::wordCount; ++w)
    for (size_t j = 0; j < wordText(w).size(); ++j) {
      all[w].text |= std::uint64_t{static_cast<unsigned char>(wordText(w)[j])} << (8 * j);
      all[w].mask |= std::uint64_t{0xFF} << (8 * j);
    }
  return all;
}();
static_assert(std::ranges::all_of(wordLength, [](size_t n) { return n <= 8; }));

unsigned wordDifference(const char* text, size_t room, size_t w) {
  // Eight bytes at once where they can be read.
  if constexpr (std::endian::native == std::endian::little) {
    if (room >= 8) {
      std::uint64_t eight;
      std::memcpy(&eight, text, sizeof eight);
      const std::uint64_t difference = (eight ^ wordBytes[w].text) & wordBytes[w].mask;
      if (difference == 0) return 0;
      constexpr std::uint64_t caseBits = 0x0101010101010101 * static_cast<unsigned char>(caseBit);
      return (difference & ~caseBits) == 0 ? static_cast<unsigned char>(caseBit) : 0xFF;
    }
  }
  const std::string_view word = wordText(w);
  if (room < word.size()) return 0xFF;
  unsigned difference = 0;
  for (size_t j = 0; j < word.size(); ++j)
    difference |= static_cast<unsigned char>(text[j] ^ word[j]);
  return difference;
}

// Whether index `at` of the line lies inside a string literal: after an odd
// number of double quotes.
bool insideString(const char* line, size_t at) {
  return (std::count(line, line + at, '"') & 1) != 0;
}

// A first character above ":" cannot begin a numbered program line.
constexpr int highestLineStartCode = 58;

// What BASIC skips before a number, as VAL and the loader do.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isComparison(char c) { return c == '=' || c == '<' || c == '>'; }

// A number found in a line.
struct Found {
  LineNumber value;
  size_t end;    // index after the number
  size_t start;  // index of its first byte
};

// The number written at 0-based index `at`, after blanks and without a sign;
// nothing when no digit stands there. A sign would read "DELETE -1010" as
// the number -1010, where it is the range up to line 1010.
std::optional<Found> unsignedNumberAt(std::string_view line, size_t at) {
  while (at < line.size() && isBlank(line[at])) ++at;
  if (at >= line.size() || line[at] == '+' || line[at] == '-') return std::nullopt;
  const BasicValRead read = readBasicVal(line.substr(at));
  if (read.length == 0) return std::nullopt;
  return Found{read.value, at + static_cast<size_t>(read.length), at};
}

// The line number the interpreter reads at index `at`, where it is another
// than `plain`, the number VAL reads there: it takes digits with blanks and
// TABs between them for one number of at most five digits (GOTO 1 0 is
// GOTO 10, GOTO 1000  210 is GOTO 10002 and then 10), and stops at a point
// or an exponent (GOSUB 1.5 is GOSUB 1). Both are recorded: a number the
// interpreter does not read costs no more than a line that is not joined.
std::optional<Found> lineNumberAsReadAt(std::string_view line, size_t at, LineNumber plain) {
  at = std::min(at, line.size());
  const LoadedLineNumber read = loadedLineNumber(line.substr(at));
  if (read.end == 0 || read.number == plain) return std::nullopt;
  return Found{read.number, at + read.end, at};
}

bool isLetter(char c) { return static_cast<unsigned char>((c | caseBit) - 'a') < 26; }
// A letter, digit or point, which go on a name or a number.
bool isNameCharacter(char c) { return isLetter(c) || isDigit(c) || c == '.'; }
bool isTypeMark(char c) { return c == '!' || c == '#' || c == '%'; }

// A whole number that a program line can have: the interpreter takes no
// line above 65529.
constexpr LineNumber highestLineNumber = 65529;
bool isLineNumber(LineNumber v) { return v >= 0 && v <= highestLineNumber && v == std::floor(v); }

// The word of `length` bytes at index `at` is part of a longer name: a letter
// stands before it (past any digits and points, as in A1ERL), or a letter,
// digit or point after it (ERLX, ERL1). The interpreter then reads a name.
bool partOfName(std::string_view line, size_t at, size_t length) {
  size_t k = at;
  while (k > 0 && (isDigit(line[k - 1]) || line[k - 1] == '.')) --k;
  if (k > 0 && isLetter(line[k - 1])) return true;
  return at + length < line.size() && isNameCharacter(line[at + length]);
}

// < > <= >= =< =>, not = <> ><.
bool isOrdered(std::string_view comparison) {
  const bool less = comparison.find('<') != std::string_view::npos;
  const bool greater = comparison.find('>') != std::string_view::npos;
  return less != greater;
}

bool isArithmetic(char c) {
  return c == '+' || c == '-' || c == '*' || c == '/' || c == '\\' || c == '^';
}
bool isModAt(std::string_view line, size_t i) {
  return line.size() - i >= 3 && (line[i] | caseBit) == 'm' && (line[i + 1] | caseBit) == 'o' &&
         (line[i + 2] | caseBit) == 'd';
}

// An operator of arithmetic (+ - * / \ ^ MOD) comes next after index i, past blanks.
bool arithmeticAfter(std::string_view line, size_t i) {
  while (i < line.size() && isBlank(line[i])) ++i;
  return i < line.size() && (isArithmetic(line[i]) || isModAt(line, i));
}
// One stands last before index i, past blanks.
bool arithmeticBefore(std::string_view line, size_t i) {
  while (i > 0 && isBlank(line[i - 1])) --i;
  return i > 0 && (isArithmetic(line[i - 1]) || (i >= 3 && isModAt(line, i - 3)));
}

// The numeric constant written at index i, as the interpreter reads one:
// digits with a decimal point, an exponent (E or D in either case, a sign,
// digits) and a type mark (!, # or %); or &H and hexadecimal digits, &O or &
// and octal digits, which give a 16-bit value. Nothing when no constant
// starts at i.
std::optional<Found> constantAt(std::string_view line, size_t i) {
  const size_t n = line.size();
  if (i < n && line[i] == '&') {
    size_t j = i + 1;
    const bool hex = j < n && (line[j] | caseBit) == 'h';
    if (j < n && ((line[j] | caseBit) == 'h' || (line[j] | caseBit) == 'o')) ++j;
    const size_t first = j;
    unsigned long value = 0;
    for (; j < n && value <= 0xFFFF; ++j) {
      const char c = static_cast<char>(line[j] | caseBit);
      const int digit = isDigit(c) ? c - '0' : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10 : 16;
      if (digit >= (hex ? 16 : 8)) break;
      value = value * (hex ? 16 : 8) + static_cast<unsigned long>(digit);
    }
    if (j == first || value > 0xFFFF) return std::nullopt;  // no digit, or an overflow
    const long signedValue = value > 0x7FFF ? static_cast<long>(value) - 0x10000 : static_cast<long>(value);
    return Found{static_cast<LineNumber>(signedValue), j, i};
  }
  // The number is read by BASIC's VAL from an upper-case copy, which knows
  // the exponent letters in upper case only.
  size_t j = i;
  bool digits = false, point = false;
  for (; j < n && (isDigit(line[j]) || (line[j] == '.' && !point)); ++j) {
    point = point || line[j] == '.';
    digits = digits || line[j] != '.';
  }
  if (!digits) return std::nullopt;
  if (j < n && ((line[j] | caseBit) == 'e' || (line[j] | caseBit) == 'd')) {
    size_t k = j + 1;
    if (k < n && (line[k] == '+' || line[k] == '-')) ++k;
    if (k < n && isDigit(line[k])) {
      while (k < n && isDigit(line[k])) ++k;
      j = k;
    }
  }
  const Text upper = upperAscii(line.substr(i, j - i));
  const LineNumber value = basicValInFull(upper);
  if (j < n && isTypeMark(line[j])) ++j;
  return Found{value, j, i};
}

// The constant that ends just before index `end`, where a name or a number
// ends there: nothing when that is a name or an expression.
std::optional<Found> constantEndingAt(std::string_view line, size_t end) {
  size_t start = end;
  for (;;) {
    while (start > 0 && (isNameCharacter(line[start - 1]) || isTypeMark(line[start - 1]) ||
                         line[start - 1] == '&'))
      --start;
    // The sign of an exponent, as in 4E+4, lies inside the constant.
    if (start >= 3 && (line[start - 1] == '+' || line[start - 1] == '-') &&
        ((line[start - 2] | caseBit) == 'e' || (line[start - 2] | caseBit) == 'd') &&
        (isDigit(line[start - 3]) || line[start - 3] == '.')) {
      --start;
      continue;
    }
    break;
  }
  // No constant begins with a type mark: in %40000! the constant is 40000!.
  while (start < end && isTypeMark(line[start])) ++start;
  const auto found = constantAt(line, start);
  if (!found || found->end != end) return std::nullopt;
  return found;
}

// The interpreter reads blanks and TABs between the digits and the point
// of a constant into it (1 0 = ERL compares with 10): the constant `found`
// that such digits stand before, read with them; nothing when none do.
std::optional<Found> constantWithBlanksEndingAt(std::string_view line, const Found& found) {
  size_t start = found.start;
  for (size_t k = start; k > 0 && (isBlankOrTab(line[k - 1]) || isDigit(line[k - 1]) || line[k - 1] == '.');) {
    --k;
    if (!isBlankOrTab(line[k])) start = k;
  }
  if (start == found.start) return std::nullopt;
  Text digits;
  for (size_t k = start; k < found.end; ++k)
    if (!isBlankOrTab(line[k])) digits.push_back(line[k]);
  const auto whole = constantAt(digits, 0);
  if (!whole || whole->end != digits.size()) return std::nullopt;
  return Found{whole->value, found.end, start};
}

}  // namespace

inline void ReferenceScanner::showReferenceCount() {
  if (observer_.referenceCount) observer_.referenceCount(observer_.user, counters_.references);
}

inline void ReferenceScanner::record(LineNumber v) {
  if (references_.add(v)) counters_.references = static_cast<Number>(references_.count());
  showReferenceCount();
}

void ReferenceScanner::scanLine(std::string_view line) {
  // An empty line fails here with BasicError 5.
  if (asciiOf(line) > highestLineStartCode) {
    if (observer_.notAscii) observer_.notAscii(observer_.user);
    throw NotAsciiProgram("**** '" + inputName_ + "' is not an ASCII file ****");
  }
  ++counters_.linesRead;
  if (observer_.linesRead) observer_.linesRead(observer_.user, counters_.linesRead);

  findWords(line);
  if (foundWords_ == 0) return;
  scanKeywords(line);
  if ((foundWords_ & ~keywordBits) != 0) scanOtherWords(line);  // found on few lines
}

void ReferenceScanner::scanOtherWords(std::string_view line) {
  for (int at : finds(goIndex)) scanGoWord(line, static_cast<size_t>(at));
  for (int at : finds(erlIndex)) scanErlComparison(line, static_cast<size_t>(at));
  for (const size_t w : {deleteIndex, listIndex, editIndex})
    for (int at : finds(w)) scanLineRange(line, static_cast<size_t>(at) + wordLength[w]);
  for (int at : finds(chainIndex)) scanChainLine(line, static_cast<size_t>(at));
  for (int at : finds(mergeIndex)) noteMerge(line, static_cast<size_t>(at));
}

// Takes the finds of the words whose pair stands at s[i].
void ReferenceScanner::findWordsAt(const char* s, size_t n, size_t i, unsigned words) {
  for (; words != 0; words &= words - 1) {
    const auto w = static_cast<size_t>(std::countr_zero(words));
    const size_t at = i - pairOffset[w];
    const unsigned difference = wordDifference(s + at, n - at, w);
    if ((difference & ~static_cast<unsigned>(caseBit)) != 0) continue;
    // A keyword the interpreter reads stands outside strings, in any case;
    // in upper case it is taken inside a string too, as a false find only
    // costs a line that is not joined.
    if (difference != 0 && insideString(s, at)) continue;
    std::vector<int>& found = finds_[w];
    // A word's finds are cleared at its first find of the line only: most
    // words are found on no line.
    const unsigned bit = 1u << w;
    if ((foundWords_ & bit) == 0) {
      found.clear();
      foundWords_ |= bit;
    } else if (at < static_cast<size_t>(found.back()) + wordLength[w]) {
      // ELSELSE holds one ELSE, RESTORESTORE one RESTORE: a find
      // overlapping the one before is not taken.
      continue;
    }
    found.push_back(static_cast<int>(at));
  }
}

// One pass over the line finds every word: each word's finds in order, a
// find starting no sooner than just after the word's previous find - as
// searching for the word again from there would find them.
void ReferenceScanner::findWords(std::string_view line) {
  foundWords_ = 0;
  const char* const s = line.data();
  const size_t n = line.size();
  findLetterPairsInAnyCase(line, wordPairs, [this, s, n](size_t i) {
    // Most places with the pair of a word have not the letters of it around
    // them. Every word has two letters or more after its pair's first.
    if (i + 2 >= n) return false;
    const unsigned words = (i > 0 ? wordsByLetterBefore[static_cast<unsigned char>(s[i - 1])]
                                  : wordsStartingWithTheirPair) &
                           wordsByFirstLetter[static_cast<unsigned char>(s[i])] &
                           wordsBySecondLetter[static_cast<unsigned char>(s[i + 1])] &
                           wordsByThirdLetter[static_cast<unsigned char>(s[i + 2])];
    if (words != 0) findWordsAt(s, n, i, words);
    return false;
  });
}

// The numbers after a keyword, from index `from`: the first, then one after
// each comma of a list.
inline void ReferenceScanner::scanNumberList(std::string_view line, size_t from) {
  // Number step, repeated for each further number of a comma list. A
  // keyword with no number after it (RETURN, RESUME, RUN alone) records
  // nothing; a written 0 is line 0, and the list goes on after it.
  for (;;) {
    const std::string_view rest = line.substr(std::min(from, line.size()));
    const auto plain = plainNumber::read(rest);
    const BasicValRead read = plain ? *plain : readBasicValInFull(rest);
    if (read.length == 0) {
      showReferenceCount();
      return;
    }
    const LineNumber v = read.value;
    record(v);
    if (v < 0) return;  // a negative value starts no list
    if (!plain || !readAsLoaded(rest, read))
      if (const auto asRead = lineNumberAsReadAt(line, from, v)) record(asRead->value);
    // The list goes on only while a comma comes before the colon that
    // ends the statement: whichever of the two is met first. The number
    // itself holds neither.
    size_t q = from + static_cast<size_t>(read.length);
    while (q < line.size() && line[q] != ',' && line[q] != ':') ++q;
    if (q >= line.size() || line[q] != ',') return;
    from = q + 1;
  }
}

void ReferenceScanner::scanKeywords(std::string_view line) {
  // Each keyword step takes the first keyword of the table that is found,
  // each keyword searched from just after its own previous find: all finds
  // of THEN in turn, then all of GOTO, and so on down the table.
  for (unsigned found = foundWords_ & keywordBits; found != 0; found &= found - 1) {
    const auto w = static_cast<size_t>(std::countr_zero(found));
    for (const int at : finds_[w]) scanNumberList(line, static_cast<size_t>(at) + wordLength[w]);
  }
}

// GO TO 50 and GO SUB 60, which the interpreter reads as GOTO and GOSUB: GO
// and TO with any run of blanks between them, GO and SUB with exactly one.
// The find holds GO and its first blank.
void ReferenceScanner::scanGoWord(std::string_view line, size_t at) {
  const auto wordAt = [line](size_t i, std::string_view word) {
    if (line.size() - i < word.size()) return false;
    for (size_t j = 0; j < word.size(); ++j)
      if ((line[i + j] | caseBit) != (word[j] | caseBit)) return false;
    return true;
  };
  size_t i = at + 3;
  if (wordAt(i, "SUB")) return scanNumberList(line, i + 3);
  while (i < line.size() && line[i] == ' ') ++i;
  if (wordAt(i, "TO")) scanNumberList(line, i + 2);
}

// ERL = 30, 30 <> ERL, 40000! = ERL: the program tells a line from the
// others by its number, so that line must begin a line of the output and
// have nothing joined behind it. ERL > 25, 100 <= ERL: it tells the lines up
// to a number from those past it, so no output line may hold lines of both.
// ERL \ 100, ERL - 5, ERL < X: it works the line numbers out, and no line
// may be joined at all. Printing ERL shows what joining changes, and is left.
void ReferenceScanner::scanErlComparison(std::string_view line, size_t at) {
  // Only the ERL that the interpreter reads (outside strings, not part of a
  // name) stops all joining: a false find of it would cost every join.
  const bool readAsErl = !insideString(line.data(), at) && !partOfName(line, at, 3);

  // ERL, blanks, one or two comparison characters, blanks, then the number.
  size_t i = at + 3;
  while (i < line.size() && isBlank(line[i])) ++i;
  const size_t rightOps = i;
  while (i < line.size() && isComparison(line[i]) && i - rightOps < 2) ++i;
  if (i > rightOps) {
    const bool ordered = isOrdered(line.substr(rightOps, i - rightOps));
    while (i < line.size() && isBlank(line[i])) ++i;
    // A sign is read with the number: ERL > -1.
    const bool sign = i < line.size() && (line[i] == '+' || line[i] == '-');
    const bool negative = sign && line[i] == '-';
    if (sign)
      for (++i; i < line.size() && isBlank(line[i]);) ++i;
    std::optional<Found> n = constantAt(line, i);
    if (n && negative) n->value = -n->value;
    compareErl(ordered, n ? std::optional(n->value) : std::nullopt, n && !arithmeticAfter(line, n->end),
               readAsErl);
    // After ERL the interpreter reads a line number, with the blanks between
    // its digits (ERL = 1 0 is ERL = 10). One that stops at a point or an
    // exponent (ERL = 1.5) is a syntax error there and is left.
    if (n)
      if (auto asRead = lineNumberAsReadAt(line, i, negative ? -n->value : n->value);
          asRead && asRead->end > n->end) {
        if (negative) asRead->value = -asRead->value;
        compareErl(ordered, asRead->value, !arithmeticAfter(line, asRead->end), readAsErl);
      }
  } else if (readAsErl && arithmeticAfter(line, at + 3)) {
    references_.refuseJoining(JoinRefusal::computesWithErl);
  }

  // The number, blanks, the comparison, blanks, then ERL.
  size_t j = at;
  while (j > 0 && isBlank(line[j - 1])) --j;
  const size_t leftOps = j;
  while (j > 0 && isComparison(line[j - 1]) && leftOps - j < 2) --j;
  if (j < leftOps) {
    const bool ordered = isOrdered(line.substr(j, leftOps - j));
    while (j > 0 && isBlank(line[j - 1])) --j;
    const std::optional<Found> n = constantEndingAt(line, j);
    compareErl(ordered, n ? std::optional(n->value) : std::nullopt,
               n && !arithmeticBefore(line, n->start), readAsErl);
    if (n)
      if (const auto whole = constantWithBlanksEndingAt(line, *n))
        compareErl(ordered, whole->value, !arithmeticBefore(line, whole->start), readAsErl);
  } else if (readAsErl && arithmeticBefore(line, at)) {
    references_.refuseJoining(JoinRefusal::computesWithErl);
  }
}

// ERL compared with n, a constant or nothing, which is `alone` when no
// arithmetic stands beside it.
void ReferenceScanner::compareErl(bool ordered, std::optional<LineNumber> n, bool alone,
                                  bool readAsErl) {
  if (!ordered) {
    // ERL = 30 + X names no line for sure; the 30 is taken all the same.
    if (n && isLineNumber(*n)) {
      record(*n);
      references_.addLineEnd(*n);
    }
    return;
  }
  if (n && alone) {
    references_.addErlThreshold(*n);
    if (isLineNumber(*n)) record(*n);  // the threshold line begins a line
  } else if (readAsErl) {
    references_.refuseJoining(JoinRefusal::computesWithErl);
  }
}

// DELETE 1000-1010, DELETE -1010, DELETE 1000, and the same after LIST,
// LLIST and EDIT, from index i: both ends of the range. The last line of the
// range is deleted or shown with whatever was joined behind it, so nothing
// may be.
void ReferenceScanner::scanLineRange(std::string_view line, size_t i) {
  std::optional<Found> last = unsignedNumberAt(line, i);
  std::optional<LineNumber> lastAsRead;
  if (last) {
    record(last->value);
    lastAsRead = recordRangeNumbersAsRead(line, i, last->value);
    i = last->end;
  }
  // DELETE 1 0-2 0 is the range 10-20: the blanks and digits go with the
  // first number.
  while (i < line.size() && (isBlank(line[i]) || isDigit(line[i]))) ++i;
  if (i < line.size() && line[i] == '-') {
    // DELETE 1000- runs to the end of the program: it has no last line. The
    // interpreter reads a line number after more signs too (DELETE --10).
    while (i + 1 < line.size() && line[i + 1] == '-') ++i;
    last = unsignedNumberAt(line, i + 1);
    lastAsRead.reset();
    if (last) {
      record(last->value);
      lastAsRead = recordRangeNumbersAsRead(line, i + 1, last->value);
    }
  }
  if (last) references_.addLineEnd(last->value);
  if (lastAsRead) references_.addLineEnd(*lastAsRead);
}

// Digits that run past one line number are read on as the next ones:
// DELETE 1000110 is DELETE 10001 10, and each number of a range is a line
// to keep.
std::optional<LineNumber> ReferenceScanner::recordRangeNumbersAsRead(std::string_view line, size_t at,
                                                                     LineNumber plain) {
  std::optional<Found> piece = lineNumberAsReadAt(line, at, plain);
  std::optional<LineNumber> last;
  while (piece) {
    record(piece->value);
    last = piece->value;
    size_t next = piece->end;
    while (next < line.size() && isBlankOrTab(line[next])) ++next;
    if (next >= line.size() || !isDigit(line[next])) break;
    const LoadedLineNumber read = loadedLineNumber(line.substr(next));
    piece = Found{read.number, next + read.end, next};
  }
  return last;
}

// CHAIN "OVL",1000 and CHAIN MERGE "OVL",1000,ALL: the line the chained
// program starts at, after the first comma of the statement that lies outside
// strings and parentheses.
void ReferenceScanner::scanChainLine(std::string_view line, size_t at) {
  bool inString = false;
  int depth = 0;
  for (size_t i = at + 5; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') inString = !inString;
    if (inString) continue;
    if (c == '(') ++depth;
    if (c == ')' && depth > 0) --depth;
    if (c == ':') break;
    if (c == ',' && depth == 0) {
      if (const auto n = unsignedNumberAt(line, i + 1)) {
        record(n->value);
        if (const auto asRead = lineNumberAsReadAt(line, i + 1, n->value)) record(asRead->value);
      }
      break;
    }
  }
}

// MERGE "OVL" and CHAIN MERGE "OVL": lines of another program come in. They
// may fall between two lines that were joined, and may call lines that
// nothing here names, so no line is joined. Only the MERGE the interpreter
// reads counts: not one in a string or a longer name.
void ReferenceScanner::noteMerge(std::string_view line, size_t at) {
  if (!insideString(line.data(), at) && !partOfName(line, at, 5))
    references_.refuseJoining(JoinRefusal::mergesLines);
}

}  // namespace gronch
