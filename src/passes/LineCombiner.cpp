// SPDX-License-Identifier: MIT
#include "passes/LineCombiner.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "basictext/BasicText.h"
#include "basictext/LetterPairs.h"

namespace gronch {

namespace {

// The joined line must stay below this length.
constexpr int joinLimit = 240;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || ((c | caseBit) >= 'a' && (c | caseBit) <= 'f'); }

// Digits at the start of the statement text are read as a number there (50
// .5), behind a colon as characters; and so they are behind what leaves the
// way digits are read as it was: blanks, TABs, strings and &H or &O
// constants (30"A"1). Such a line keeps its own number.
bool beginsWithANumber(std::string_view text) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const char c = text[i];
    if (isDigit(c) || c == '.') return true;
    if (c == ' ' || c == '\t') {
      ++i;
    } else if (c == '"') {
      const size_t closing = text.find('"', i + 1);
      if (closing == std::string_view::npos) return false;
      i = closing + 1;
    } else if (c == '&') {
      const bool hex = i + 1 < n && (text[i + 1] | caseBit) == 'h';
      if (i + 1 < n && (hex || (text[i + 1] | caseBit) == 'o')) ++i;
      const auto inConstant = [hex](char d) { return hex ? isHexDigit(d) : d >= '0' && d <= '7'; };
      for (++i; i < n && inConstant(text[i]); ++i) {
      }
    } else {
      return false;
    }
  }
  return false;
}

// Joining appends everything after the prefix, so only a prefix that is
// exactly a line number and the blanks or TABs after it, if any, can be
// dropped without losing text.
bool isCleanPrefix(std::string_view text, int prefixLength) {
  if (prefixLength < 1 || prefixLength > length(text)) return false;
  const size_t n = static_cast<size_t>(prefixLength);
  // The digits at the start of the text, counted eight at a time where it
  // holds eight bytes: they must end within the prefix (12 of 12345 is no
  // line number). Plain loops: find_first_not_of with a set of digits calls
  // memchr per character.
  size_t i = 0;
  if (text.size() >= 8) i = static_cast<size_t>(plainNumber::leadingDigitsOfEight(text.data()).count);
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  if (i == 0 || i > n) return false;
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i != n) return false;
  // Most statement texts begin with a letter.
  const char first = n < text.size() ? text[n] : 'A';
  const bool mayBeginWithANumber = isDigit(first) || first == '.' || first == '"' || first == '&';
  return !mayBeginWithANumber || !beginsWithANumber(text.substr(n));
}

// The n letters of a word in capitals stand at text[i] in any case; the
// text holds them. Compared as one number: each byte with its case bit set,
// which no byte but the two letters turns into the lower-case letter.
template <std::size_t n>
bool lettersInAnyCase(std::string_view text, std::size_t i, const char (&capitals)[n + 1]) {
  using Word = std::conditional_t<n == 4, std::uint32_t, std::uint16_t>;
  static_assert(sizeof(Word) == n);
  Word at, word, caseBits;
  std::memcpy(&at, text.data() + i, n);
  std::memcpy(&word, capitals, n);
  std::memset(&caseBits, caseBit, n);
  return (at | caseBits) == (word | caseBits);
}

// An IF would govern whatever is appended; nothing after a RETURN runs,
// and an ELSE without its IF skips the rest of its line. In capitals the
// letter groups are found anywhere, also in DIFF or in a string. The
// interpreter reads keywords in any case, so typed in any other case they
// are found too, but only outside strings, where lower-case text is common
// and keeps nothing from being joined. One pass over the text for all
// three.
bool blocksJoining(std::string_view text) {
  static constexpr std::array<LetterPair, 3> pairs{{{'i', 'f'}, {'r', 'e'}, {'e', 'l'}}};
  // Whether text[quotesTo] lies in a string: the quotes before it are
  // counted as far as the last find in other than capitals.
  size_t quotesTo = 0;
  bool inString = false;
  return findLetterPairsInAnyCase(text, pairs, [&](size_t i) {
    // The letters as one word each, compared whole in any case and in
    // capitals.
    bool capitals;
    switch (text[i] | caseBit) {
      case 'i':
        capitals = text[i] == 'I' && text[i + 1] == 'F';
        break;
      case 'r':
        if (text.size() - i < 6) return false;
        if (!lettersInAnyCase<4>(text, i, "RETU") || !lettersInAnyCase<2>(text, i + 4, "RN"))
          return false;
        capitals = text.compare(i, 6, "RETURN") == 0;
        break;
      default:
        if (text.size() - i < 4 || !lettersInAnyCase<4>(text, i, "ELSE")) return false;
        capitals = text.compare(i, 4, "ELSE") == 0;
    }
    if (capitals) return true;
    for (; quotesTo < i; ++quotesTo) inString = inString != (text[quotesTo] == '"');
    return !inString;
  });
}

}  // namespace

void LineCombiner::flushPending() {
  if (!pendingLine_.empty()) {
    writeLine_(pendingLine_);
    pendingLine_.clear();
  }
  pendingClosed_ = false;
}

void LineCombiner::startPending(const LineDisposition& d) {
  pendingLine_ = d.text;
  pendingLastLine_ = d.lineNumber;
  unsearchedFrom_ = 0;
  pendingClosed_ = takesNothingBehind(d);
}

bool LineCombiner::takesNothingBehind(const LineDisposition& d) const {
  return d.takesNothingBehind || references_.endsLine(d.lineNumber);
}

bool LineCombiner::unsearchedPartBlocksJoining() const {
  return blocksJoining(std::string_view(pendingLine_).substr(unsearchedFrom_));
}

// A jump target begins a line of its own; so does every line when no line
// may be joined, the first line past an ERL threshold, and a line that
// would make the joined one too long or would follow an IF, RETURN or ELSE.
inline bool LineCombiner::beginsALineOfItsOwn(const LineDisposition& d,
                                              std::string_view statements) const {
  return references_.isReferenced(d.lineNumber) || !mayJoin_ || pendingClosed_ ||
         references_.separates(pendingLastLine_, d.lineNumber) ||
         length(pendingLine_) + length(statements) >= joinLimit || unsearchedPartBlocksJoining();
}

inline void LineCombiner::join(const LineDisposition& d, std::string_view statements) {
  pendingLine_.push_back(':');
  // The colon parts the letters of the two lines: only the appended ones
  // can hold a new IF, RETURN or ELSE.
  unsearchedFrom_ = pendingLine_.size();
  pendingLine_.append(statements);
  pendingLastLine_ = d.lineNumber;
  pendingClosed_ = takesNothingBehind(d);
  counters_.linesCombined += 1;
}

// Inlined into accept, which most lines take this way.
[[gnu::always_inline]] inline void LineCombiner::combine(const LineDisposition& d) {
  const std::string_view t = d.text;
  if (!combineLines_) {
    writeLine_(t);
    return;
  }
  if (!isCleanPrefix(t, d.prefixLength)) {
    // A prefix that is not a plain line number (20REM X, 30B=2) may hide a
    // remark that would swallow whatever is joined behind it: the line
    // stands alone, whatever came before it, and nothing is joined onto it.
    flushPending();
    writeLine_(t);
    return;
  }
  if (pendingLine_.empty()) {
    startPending(d);
    return;
  }
  // The clean prefix lies within the text.
  const std::string_view statements = t.substr(static_cast<size_t>(d.prefixLength));
  if (beginsALineOfItsOwn(d, statements)) {
    writeLine_(pendingLine_);
    startPending(d);
    return;
  }
  join(d, statements);
}

void LineCombiner::accept(const LineDisposition& d) {
  switch (d.kind) {
    case LineDisposition::Kind::Drop:
      return;
    case LineDisposition::Kind::WriteAlone:
      flushPending();
      writeLine_(d.text);
      return;
    case LineDisposition::Kind::Combine:
      combine(d);
      return;
  }
}

void LineCombiner::finish() {
  writeLine_(pendingLine_);
  pendingLine_.clear();
  pendingClosed_ = false;
}

}  // namespace gronch
