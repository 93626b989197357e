// SPDX-License-Identifier: MIT
// The rewriter's scan, a block at a time: what stands at the sixteen places
// of a block (classify), the scan's mode, and the runs that copy the text
// a block at a time up to the first place their mode stops at, into the
// emitter, which owns the output. The line is read from a copy followed by
// padding that no class holds and the output has room for the blocks copied
// past its end, so that a block is read or written at any place of the line.
//
// The functions that take the emitter are inlined (always_inline) so that
// its place stays in a register: a store of a byte may alias any object
// whose address is taken, which would then be read again after every byte.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "basictext/ByteBlock.h"
#include "passes/StatementText.h"

namespace gronch::rewriting {

// The classes of the places of one block that the scan's runs stop at, each
// a set of places. It reads p[0..16].
struct BlockClasses {
  BytePlaces quotes;
  BytePlaces colons;
  BytePlaces nuls;
  BytePlaces remarkMarks;
  // The first two letters of REM and DATA in any case: "R" and "D" alone,
  // as in PRINT or AND, begin neither.
  BytePlaces keywordStarts;
  // Folded, a NUL is a blank: where blanks are looked at, one test finds
  // both.
  BytePlaces blanksAndNuls;
};

inline BlockClasses classify(const char* p) {
  const ByteBlock here(p);
  const ByteBlock hereFolded = here.folded();
  const ByteBlock nextFolded = ByteBlock(p + 1).folded();
  return {here.equal('"'),
          here.equal(':'),
          here.equal('\0'),
          here.equal('\''),
          (hereFolded.equal('d') & nextFolded.equal('a')) |
              (hereFolded.equal('r') & nextFolded.equal('e')),
          hereFolded.equal(' ')};
}

// The places each run stops at, as bits: inside a string its end, a quote or
// a NUL; in DATA also the colon that ends it; in a statement a quote, the
// remark mark, the letters that may begin REM or DATA, a NUL, and where
// blanks may go, the blanks.
inline unsigned stringStops(const char* p) {
  const BlockClasses c = classify(p);
  return (c.quotes | c.nuls).bits();
}
inline unsigned dataStops(const char* p) {
  const BlockClasses c = classify(p);
  return (c.quotes | c.colons | c.nuls).bits();
}
inline unsigned statementStops(const char* p, bool blanksGo) {
  const BlockClasses c = classify(p);
  const BytePlaces others = c.quotes | c.remarkMarks | c.keywordStarts;
  return blanksGo ? (others | c.blanksAndNuls).bits() : (others | c.nuls).bits();
}

// The output line: the prefix, already in place, and the statement text
// emitted behind it. The emitter holds the one place where the next byte
// goes. Runs are copied a whole block at a time: what lands past that place
// is overwritten by what follows, or lies in the padding. The byte before
// the output line is a blank: for an empty line it stands in the test of
// the character before a blank, which it passes as a name would.
class Emitter {
 public:
  Emitter(char* lineStart, std::size_t prefixLength)
      : lineStart_(lineStart), textStart_(lineStart + prefixLength), to_(textStart_) {}

  // Copies from..upTo, at most a block.
  void copy(const char* from, const char* upTo) {
    copyByteBlock(to_, from);
    to_ += upTo - from;
  }
  void put(char c) { *to_++ = c; }
  // Takes back the last n bytes: a block copied on past the line's end.
  void takeBack(std::size_t n) { to_ -= n; }
  // Appends what is left of the line, which fits behind the text.
  void append(std::string_view tail) {
    std::memcpy(to_, tail.data(), tail.size());
    to_ += tail.size();
  }

  // The blank rule, between the last byte emitted and the input's next
  // character: 1 when a blank there is needless, 0 when it is needed.
  unsigned blankIsNeedless(char next) const { return rewriting::blankIsNeedless(to_[-1], next); }

  std::size_t textLength() const { return static_cast<std::size_t>(to_ - textStart_); }
  std::string_view line() const {
    return {lineStart_, static_cast<std::size_t>(to_ - lineStart_)};
  }

 private:
  char* const lineStart_;
  char* const textStart_;
  char* to_;
};

// Where the scan is: in a statement, inside a string literal, in DATA, or
// inside a quoted item of DATA, which BASIC reads on to its closing quote.
enum class Mode { Statement, String, Data, StringInData };

inline Mode afterQuote(Mode mode) {
  switch (mode) {
    case Mode::Statement: return Mode::String;
    case Mode::String: return Mode::Statement;
    case Mode::Data: return Mode::StringInData;
    case Mode::StringInData: return Mode::Data;
  }
  return mode;
}

// The mode after the character at `at`: a quote opens and closes strings,
// DATA as a word of its own begins DATA, and a colon ends it. The line
// begins at `line`.
[[gnu::always_inline]] inline Mode modeAfter(Mode mode, const char* line, const char* at) {
  switch (*at) {
    case '"': return afterQuote(mode);
    case ':': return mode == Mode::Data ? Mode::Statement : mode;
    default: return mode == Mode::Statement && beginsData(line, at) ? Mode::Data : mode;
  }
}

// A run copied its last block, at `block`, on over the padding: what it
// copied past the line's end is taken back. Returns the end of the line.
[[gnu::always_inline]] inline const char* ranOver(Emitter& out, const char* block,
                                                  const char* lineEnd) {
  out.takeBack(static_cast<std::size_t>(block - lineEnd));
  return lineEnd;
}

// Copies from `from` up to the first place that stops(block) gives, or to
// the end of the line, a block at a time; returns where it stopped. The
// padding holds no place that stops a run.
template <unsigned (*stops)(const char*)>
[[gnu::always_inline]] inline const char* copyToStop(Emitter& out, const char* from,
                                                     const char* lineEnd) {
  const char* block = from;
  for (; block < lineEnd; block += byteBlockSize) {
    const unsigned found = stops(block);
    if (found != 0) {
      const char* const at = block + firstPlace(found);
      out.copy(block, at);
      return at;
    }
    out.copy(block, block + byteBlockSize);
  }
  return ranOver(out, block, lineEnd);
}

// GO, two blanks or more and TO is GOTO to the interpreter, one blank and
// SUB GOSUB: the first blank of such a run stays (the last one stays as any
// blank between two letters), so that GO  TOX does not become the names GO
// TOX, nor GO  SUB the GOSUB of GO SUB. After a letter GO is part of a
// name, but for the E or D after a digit or a point, which may end a number
// (9DGO is 9D and GO), and the last digit of a &H constant (&HFGO); after
// digits and points it may be (X1GO) or not (1E.5GO). Where it may not be,
// the blanks stay. The statement text begins at `text`.
inline bool isHexDigit(char c) {
  return isDigit(static_cast<unsigned char>(c)) || (static_cast<char>(c | caseBit) >= 'a' && static_cast<char>(c | caseBit) <= 'f');
}
inline bool partOfAName(const char* text, const char* go) {
  if (go == text || !isLetter(static_cast<unsigned char>(go[-1]))) return false;
  const char* hex = go;
  while (hex > text && isHexDigit(hex[-1])) --hex;
  if (hex - text >= 2 && isLetterInAnyCase(hex[-1], 'h') && hex[-2] == '&') return false;
  const bool exponent = isLetterInAnyCase(go[-1], 'e') || isLetterInAnyCase(go[-1], 'd');
  return !exponent || go - 1 == text || !(isDigit(static_cast<unsigned char>(go[-2])) || go[-2] == '.');
}
inline bool keepsGoBlanks(const char* text, const char* blank) {
  const char* const go = blank - 2;
  if (!wordAt(go, "go") || partOfAName(text, go)) return false;
  const char* next = blank;
  while (*next == ' ') ++next;
  // With one blank GO TO is GOTO too where a character follows TO that is
  // no letter, digit or point (GO TO 110): there the blanks shrink. Not at
  // the end of the line, where the padding lies, nor before a control byte
  // or a remark mark, which may go with the remark.
  const auto after = static_cast<unsigned char>(next[2]);
  return (wordAt(next, "to") && (continuesWord(after) || after < ' ' || after == '\'')) ||
         wordAt(next, "sub");
}

// The blank at `at`, the place-th of its block, up to which the run has
// been copied: returns where the copy resumes. A blank that is needed stays
// in the input, to be copied with the run that follows it. An operator
// between two blanks is emitted, and both blanks go: the second, the next
// place looked at in this block, is passed over with the first.
[[gnu::always_inline]] inline const char* passBlank(Emitter& out, const char* text,
                                                    const char* at, std::size_t place,
                                                    unsigned& looks) {
  if (isOperatorBetweenBlanks(at) && place + 2 < byteBlockSize) {
    out.put(at[1]);
    looks &= looks - 1;
    return at + 3;
  }
  if (at[1] == ' ' && at - text >= 2 && isLetterInAnyCase(at[-1], 'o')) [[unlikely]]
    if (keepsGoBlanks(text, at)) return at;
  return at + out.blankIsNeedless(at[1]);
}

// A string literal at `quote`, behind the run copied up to it from `from`,
// copied with its quotes as it stands. Returns the closing quote, or where
// the literal is left open.
[[gnu::always_inline]] inline const char* copyLiteral(Emitter& out, const char* from,
                                                      const char* quote, const char* lineEnd) {
  out.copy(from, quote + 1);
  const char* const closing = copyToStop<stringStops>(out, quote + 1, lineEnd);
  if (*closing == '"') out.put('"');
  return closing;
}

// A statement run: plain characters are copied, blanks kept or deleted by
// the blank rule and string literals copied whole, up to a character that
// needs the closer look of the scan: the remark mark, the first letter of
// what may be REM or DATA, or a NUL. Returns where it stopped; a literal
// that runs to the end of the line or to a NUL leaves the mode String.
[[gnu::always_inline]] inline const char* copyStatement(Emitter& out, const char* text,
                                                        const char* from, const char* lineEnd,
                                                        Mode& mode, bool blanksGo) {
  const char* block = from;  // from is the first character not yet copied
  unsigned looks = statementStops(block, blanksGo);
  for (;;) {
    if (looks == 0) {  // nothing more to look at: the block is copied on
      block += byteBlockSize;
      out.copy(from, block);
      from = block;
      if (block >= lineEnd) return ranOver(out, block, lineEnd);
      looks = statementStops(block, blanksGo);
      continue;
    }
    const std::size_t place = firstPlace(looks);
    looks &= looks - 1;
    const char* const at = block + place;
    switch (*at) {
      [[likely]] case ' ':  // most places looked at are blanks
        out.copy(from, at);
        from = passBlank(out, text, at, place, looks);
        continue;
      case '"': {
        const char* const closing = copyLiteral(out, from, at, lineEnd);
        if (*closing != '"') {  // left open: the end of the line, or a NUL
          mode = Mode::String;
          return closing;
        }
        from = block = closing + 1;
        if (block >= lineEnd) return lineEnd;
        looks = statementStops(block, blanksGo);
        continue;
      }
      case '\'':
      case '\0':
        break;
      default:  // the first letter of RE or DA
        if (!mayBeginRemOrData(at)) continue;
    }
    out.copy(from, at);
    return at;
  }
}

// The run of the scan's mode, from `from`; returns where it stopped.
[[gnu::always_inline]] inline const char* copyRun(Emitter& out, const char* text,
                                                  const char* from, const char* lineEnd,
                                                  Mode& mode, bool blanksGo) {
  switch (mode) {
    case Mode::Statement: return copyStatement(out, text, from, lineEnd, mode, blanksGo);
    case Mode::Data: return copyToStop<dataStops>(out, from, lineEnd);
    case Mode::String:
    case Mode::StringInData: break;
  }
  return copyToStop<stringStops>(out, from, lineEnd);
}

}  // namespace gronch::rewriting
