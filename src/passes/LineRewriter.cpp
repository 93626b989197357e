#include "passes/LineRewriter.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "basictext/BasicText.h"
#include "basictext/ByteBlock.h"

namespace gronch {

namespace {

bool isLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Characters that may continue a name or a number: "." is part of both
// (A.B, .5), never an operator.
bool continuesWord(unsigned char c) { return isLetter(c) || isDigit(c) || c == '.'; }

// Around the line number BASIC's loader skips TABs as it skips blanks.
bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }
// Before a number it also skips line feeds.
bool skippedBeforeANumber(char c) { return isBlankOrTab(c) || c == '\n'; }

// Characters next to which a blank is never needed: "^" and the operators
// and separators * + , - / and : ; < = > ? @ (the codes strictly between
// ")" and "0", and strictly between "9" and "A"), but not ".": A. B and
// A.B are different names.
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
constexpr auto noBlankNeededAfter = byCode(needsNoBlankBesideCode);
constexpr auto noBlankNeededBefore =
    byCode([](unsigned c) { return needsNoBlankBesideCode(c) || c == '"' || c == ' '; });

// The letter c in either case: c with its case bit set is the lower-case
// letter, and no byte but the two letters becomes it so.
bool isLetterInAnyCase(char c, char lower) { return static_cast<char>(c | caseBit) == lower; }

// The interpreter reads keywords in any case: the word, given in lower case,
// in any case at the position. Asked at the characters that need a closer
// look: the first letter is tested before the rest is compared.
bool startsWith(std::string_view line, int position, std::string_view lowerWord) {
  const auto at = static_cast<size_t>(position - 1);
  if (line.size() - at < lowerWord.size()) return false;
  for (size_t j = 0; j < lowerWord.size(); ++j)
    if (!isLetterInAnyCase(line[at + j], lowerWord[j])) return false;
  return true;
}

// REM and DATA begin a statement only as words of their own. Directly after
// a letter they are part of a name (PREMIUM, NDATA). After digits and points
// it is what precedes them that counts: a name goes on (X1REM, A.REM), a
// number has ended (GOSUB 100REM).
bool beginsWord(std::string_view line, int p) {
  auto i = static_cast<size_t>(p - 1);
  while (i > 0 && (isDigit(static_cast<unsigned char>(line[i - 1])) || line[i - 1] == '.')) --i;
  return i == 0 || !isLetter(static_cast<unsigned char>(line[i - 1]));
}

// The word at p runs on into a longer name: REMAINDER, REM5, DATAX.
bool runsOn(std::string_view line, int p, std::string_view word) {
  const auto after = static_cast<size_t>(p - 1) + word.size();
  return after < line.size() && continuesWord(static_cast<unsigned char>(line[after]));
}

// A rewritten line that holds nothing but its number - blanks or TABs,
// digits, blanks or TABs (20'X with its remark deleted gives 20): BASIC
// stops loading a program at such a line.
bool onlyItsNumber(std::string_view line) {
  size_t i = 0;
  const size_t n = line.size();
  while (i < n && isBlankOrTab(line[i])) ++i;
  const size_t digits = i;
  while (i < n && isDigit(static_cast<unsigned char>(line[i]))) ++i;
  if (i == digits) return false;
  while (i < n && isBlankOrTab(line[i])) ++i;
  return i == n;
}

// The padding the rewriter keeps behind the line and behind its output:
// a block read or copied at any place of the line stays within it. Behind
// the line it holds a byte that no test looks for: no blank, digit, letter,
// quote or zero byte.
constexpr size_t blockPadding = 2 * byteBlockSize;
constexpr char paddingByte = '\x01';

// The line number as BASIC reads it, and the length of the line-number
// prefix: what BASIC skips before the number (blanks, TABs, line feeds), its
// digits and the blanks and TABs right after them (20<TAB>A$="X", as the
// interpreter saves a line typed with a TAB); 0 when the line does not
// begin with digits. The prefix ends where the statement text begins, so it
// never holds a keyword, a remark or a quote, however the line is typed
// (10PRINT"A  B"). The line in is followed by padding, which holds no blank
// and no digit.
struct NumberAndPrefix {
  LineNumber number;
  size_t prefixLength;
};
NumberAndPrefix numberAndPrefixOf(std::string_view line, const char* in) {
  size_t i = 0;
  LineNumber number;
  // A plain number - the usual one - is read with its length: the skipped
  // characters and the digits.
  if (const auto plain = plainNumber::read(line)) {
    number = plain->value;
    i = static_cast<size_t>(plain->length);
    if (i == 0) return {number, 0};
  } else {
    // The number goes on with a point or an exponent (10.5, 10E1=1): BASIC
    // reads the digits alone as the line number all the same.
    while (skippedBeforeANumber(in[i])) ++i;
    const size_t digits = i;
    while (isDigit(static_cast<unsigned char>(in[i]))) ++i;
    if (i == digits) return {basicValInFull(line), 0};
    number = basicValInFull(line.substr(0, i));
  }
  // The blanks and TABs after the digits, a block at a time.
  for (;;) {
    const ByteBlock block(in + i);
    const unsigned others = ~(block.equal(' ') | block.equal('\t')).bits() & 0xFFFFu;
    if (others != 0) return {number, i + firstPlace(others)};
    i += byteBlockSize;
  }
}

// The places of a block at which the scan outside strings and DATA needs
// more than a copy: a quote, the remark mark, the first two letters of DATA
// and REM in any case ("D" and "R" alone, as in PRINT or AND, begin
// neither), a NUL, and where blanks may be deleted, a blank. It reads
// p[0..16].
unsigned placesToLookAt(const char* p, bool blanks) {
  const ByteBlock here(p);
  const ByteBlock hereFolded = here.folded();
  const ByteBlock nextFolded = ByteBlock(p + 1).folded();
  const BytePlaces others = here.equal('"') | here.equal('\'') |
                            (hereFolded.equal('d') & nextFolded.equal('a')) |
                            (hereFolded.equal('r') & nextFolded.equal('e'));
  // Folded, a NUL is a blank: where blanks are looked at, one test finds
  // both.
  return blanks ? (others | hereFolded.equal(' ')).bits() : (others | here.equal('\0')).bits();
}

// The places that end a string literal, and those that end DATA: and a
// NUL ends both.
unsigned quotesIn(const char* p) {
  const ByteBlock block(p);
  return (block.equal('"') | block.equal('\0')).bits();
}
unsigned quotesAndColonsIn(const char* p) {
  const ByteBlock block(p);
  return (block.equal('"') | block.equal(':') | block.equal('\0')).bits();
}

}  // namespace

const LineDisposition& LineRewriter::rewrite(std::string_view line) {
  const size_t end = line.size();
  // The line is scanned from a copy followed by padding, so that blocks may
  // be read at any place of it. The padding, as the end of the line, lets
  // no blank before it go. The buffers only grow: a resize to a greater
  // length would fill the bytes it adds, line after line.
  if (input_.size() < end + blockPadding) input_.resize(end + blockPadding);
  char* const in = input_.data();
  std::memcpy(in, line.data(), end);
  std::memset(in + end, paddingByte, blockPadding);

  const NumberAndPrefix numberAndPrefix = numberAndPrefixOf(line, in);
  const LineNumber lineNumber = numberAndPrefix.number;
  const size_t prefixSize = numberAndPrefix.prefixLength;
  const int prefixLength = static_cast<int>(prefixSize);
  const int lineLength = length(line);

  const RewriteObserver& observer = ctx_.observer;
  if (observer.lineHeader)
    observer.lineHeader(observer.user, line, lineNumber, prefixLength, ctx_.counters);

  const bool deleteSpaces = deleteSpaces_;
  const bool deleteRemarks = deleteRemarks_;
  bool inString = false;
  bool inData = false;
  // Protection is decided once per line, by lookup, at the first character
  // that gets past the string and DATA tests.
  bool protectionTested = false;
  long blanksDeleted = 0;

  // A blank, then the prefix and the statement text emitted so far. The
  // statement text never outgrows what it was read from but for one byte, a
  // closing quote or a bare remark; the padding takes the blocks copied
  // past it. The blank in front stands for an empty output in the test of
  // the character before a blank, which it passes as a name would.
  if (output_.size() < 1 + end + 1 + blockPadding) output_.resize(1 + end + 1 + blockPadding);
  output_[0] = ' ';
  char* const lineStart = output_.data() + 1;
  for (size_t k = 0; k < prefixSize; k += byteBlockSize) copyByteBlock(lineStart + k, in + k);
  char* const out = lineStart + prefixSize;
  size_t emitted = 0;

  // The disposition's text is a view of the buffer.
  const auto dispose = [this](LineDisposition::Kind kind, std::string_view text, LineNumber n,
                              int prefixLen, bool nothingBehind) -> const LineDisposition& {
    result_.kind = kind;
    result_.text = text;
    result_.lineNumber = n;
    result_.prefixLength = prefixLen;
    result_.takesNothingBehind = nothingBehind;
    return result_;
  };
  const auto writeAlone = [&](std::string_view text) -> const LineDisposition& {
    return dispose(LineDisposition::Kind::WriteAlone, text, 0, 0, false);
  };

  // The scan is over at position p: the counters, the scan position and
  // the positions scanned are handed on.
  const auto scanEndsAt = [&](int p, int lastScanned) {
    ctx_.counters.blanksDeleted += blanksDeleted;
    lastScanPosition_ = p;
    if (observer.scanned && lastScanned > prefixLength)
      observer.scanned(observer.user, line, prefixLength + 1, lastScanned);
  };

  // The prefix, the emitted text and tail, in the buffer: tail is no longer
  // than what is left of the line, and at most one byte beyond it.
  auto withPrefix = [&](std::string_view tail) {
    std::memcpy(out + emitted, tail.data(), tail.size());
    return std::string_view(lineStart, prefixSize + emitted + tail.size());
  };
  // The line exactly as read, in the buffer.
  const auto asRead = [&] {
    std::memcpy(lineStart, in, end);
    return std::string_view(lineStart, end);
  };
  // Something in the line that BASIC reads on to the end of the line.
  bool runsToLineEnd = false;
  // The rewritten line, which the combiner may join onto the one before.
  auto combinable = [&]() -> const LineDisposition& {
    return dispose(LineDisposition::Kind::Combine, withPrefix(""), lineNumber, prefixLength,
                   runsToLineEnd);
  };

  // Whether the blank at in[i] can go: the test before it looks at what
  // has been emitted, the one after it at the input as read.
  const auto blankIsNeedless = [&](size_t i, size_t emittedSoFar) {
    return noBlankNeededAfter[static_cast<unsigned char>(out[emittedSoFar - 1])] ||
           noBlankNeededBefore[static_cast<unsigned char>(in[i + 1])];
  };
  // Copies the input from in[i] up to the first place that marks(block)
  // gives, or to the end of the line, a block at a time; returns where it
  // stopped. The padding holds no marked place.
  const auto copyUpTo = [&](size_t i, unsigned (*marks)(const char*)) {
    size_t e = emitted;
    while (i < end) {
      const unsigned found = marks(in + i);
      copyByteBlock(out + e, in + i);
      if (found != 0) {
        const size_t k = firstPlace(found);
        emitted = e + k;
        return i + k;
      }
      i += byteBlockSize;
      e += byteBlockSize;
    }
    // The last block ran on over the padding.
    emitted = e - (i - end);
    return end;
  };
  // Outside strings and DATA, with protection decided: plain characters
  // are copied, blanks kept or deleted and string literals copied whole,
  // up to a character that needs the closer look below: the remark mark,
  // REM, DATA or a NUL. No word starts with a blank, and it is no remark.
  // Returns where it stopped, also when that is inside a string literal.
  const auto copyPlainAndBlanks = [&](size_t i) {
    // The counts are kept in locals here: a store of a char may alias any
    // variable whose address is taken, so the captured ones would be read
    // again after every character.
    char* to = out + emitted;
    const char* from = in + i;  // the first character not yet copied
    const char* const lineEnd = in + end;
    // Only blanks are left out here, so the blanks deleted are what was
    // read less what was written.
    const size_t emittedBefore = emitted;
    const auto countDeleted = [&](size_t readTo) {
      blanksDeleted += static_cast<long>(readTo - i) - static_cast<long>(emitted - emittedBefore);
    };
    const char* block = from;
    while (block < lineEnd) {
      const char* quote = nullptr;
      for (unsigned looks = placesToLookAt(block, deleteSpaces); looks != 0; looks &= looks - 1) {
        const size_t place = firstPlace(looks);
        const char* const at = block + place;
        const char c = *at;
        if (c == ' ') {
          copyByteBlock(to, from);
          to += at - from;
          const char next = at[1];
          // An operator between two blanks, as in A = 1 : B = 2, needs
          // neither of them. The second blank, in this block, is the next
          // place looked at: it is passed over with this one.
          if (noBlankNeededAfter[static_cast<unsigned char>(next)] && at[2] == ' ' &&
              place + 2 < byteBlockSize) {
            *to++ = next;
            from = at + 3;
            looks &= looks - 1;
            continue;
          }
          // No blank is needed after the character emitted before it, or
          // before the input's character after it. A blank that is needed
          // stays in the input, to be copied with the run that follows it.
          const unsigned needless = noBlankNeededAfter[static_cast<unsigned char>(to[-1])] |
                                    noBlankNeededBefore[static_cast<unsigned char>(next)];
          from = at + needless;
          continue;
        }
        // RE and DA that begin neither REM nor DATA (RETURN, READ, DARK),
        // in any case, are copied on with the run.
        if ((isLetterInAnyCase(c, 'r') && !isLetterInAnyCase(at[2], 'm')) ||
            (isLetterInAnyCase(c, 'd') &&
             (!isLetterInAnyCase(at[2], 't') || !isLetterInAnyCase(at[3], 'a'))))
          continue;
        copyByteBlock(to, from);
        to += at - from;
        if (c == '"') {
          quote = at;
          break;
        }
        emitted = static_cast<size_t>(to - out);
        countDeleted(static_cast<size_t>(at - in));
        return static_cast<size_t>(at - in);
      }
      if (quote == nullptr) {
        copyByteBlock(to, from);
        block += byteBlockSize;
        to += block - from;
        from = block;
        continue;
      }
      // A string literal, copied with its quotes as it stands.
      *to++ = '"';
      emitted = static_cast<size_t>(to - out);
      const size_t closing = copyUpTo(static_cast<size_t>(quote + 1 - in), quotesIn);
      if (in[closing] != '"') {  // the end of the line, or a NUL
        inString = true;
        countDeleted(closing);
        return closing;
      }
      to = out + emitted;
      *to++ = '"';
      from = block = in + closing + 1;
    }
    // The last block ran on over the padding.
    emitted = static_cast<size_t>(to - out) - static_cast<size_t>(block - lineEnd);
    countDeleted(end);
    return end;
  };

  size_t i = prefixSize;
  // A first character that can begin neither a string nor DATA gets past
  // both tests: protection is decided at it, before the scan.
  if (i < end && in[i] != '"' && in[i] != '\0' && !isLetterInAnyCase(in[i], 'd')) {
    protectionTested = true;
    if (ctx_.protect.protectStep(lineNumber) == Protection::Protected) {
      scanEndsAt(static_cast<int>(i) + 1, static_cast<int>(i) + 1);
      return writeAlone(asRead());
    }
  }
  while (i < end) {
    // Runs that need no closer look: the inside of a string up to its
    // closing quote, DATA up to a quote or the colon that ends it, and
    // outside both - once protection is decided - everything but the few
    // characters that may begin a string, DATA or a remark.
    if (inString)
      i = copyUpTo(i, quotesIn);
    else if (inData)
      i = copyUpTo(i, quotesAndColonsIn);
    else if (protectionTested)
      i = copyPlainAndBlanks(i);
    if (i == end) break;

    const int p = static_cast<int>(i) + 1;
    const char c = in[i];
    // BASIC reads a line up to a NUL byte, if it holds one, and no further.
    if (c == '\0') break;
    bool keep = true;

    if (c == '"') inString = !inString;
    if (!inString) {
      if (startsWith(line, p, "data") && beginsWord(line, p) && !runsOn(line, p, "data"))
        inData = true;
      else if (c == ':')
        inData = false;
    }

    if (!inString && !inData) {
      if (c == ' ' && deleteSpaces && blankIsNeedless(i, emitted)) {
        keep = false;
        ++blanksDeleted;
      }

      if (!protectionTested) {
        protectionTested = true;
        if (ctx_.protect.protectStep(lineNumber) == Protection::Protected) {
          scanEndsAt(p, p);
          return writeAlone(asRead());
        }
      }

      bool remark = c == '\'';
      if (!remark && startsWith(line, p, "rem") && beginsWord(line, p)) {
        // REMAINDER, REM5, REM.X are names to the interpreter. Older BASICs
        // read a remark there, so nothing is joined behind such a line.
        remark = !runsOn(line, p, "rem");
        if (!remark) runsToLineEnd = true;
      }
      if (remark) {
        scanEndsAt(p, p);
        if (!deleteRemarks) {
          const std::string_view t = withPrefix(line.substr(i));
          return writeAlone(t.substr(0, std::min(t.size(), static_cast<size_t>(maxLineLength))));
        }
        ctx_.counters.remarksDeleted += 1;
        // The prefix and the emitted text lie side by side in the buffer.
        if (emitted > 0 && !onlyItsNumber(std::string_view(lineStart, prefixSize + emitted)))
          return combinable();
        // The line held only a remark. It survives as its number and a bare
        // remark when something jumps to it, and when the line numbers do
        // not rise: a line may then replace an earlier one of its number.
        if (ctx_.references.isReferenced(lineNumber) || !ctx_.linesAscend)
          return writeAlone(withPrefix("'"));
        return dispose(LineDisposition::Kind::Drop, "", 0, 0, false);
      }
    }

    if (keep) out[emitted++] = c;
    ++i;
  }

  const bool stoppedAtNul = i < end;
  if (stoppedAtNul)
    scanEndsAt(static_cast<int>(i) + 1, static_cast<int>(i) + 1);
  else
    scanEndsAt(lineLength + 1, lineLength);

  // A line lying wholly inside a string or DATA never reached the test in
  // the scan; it is as protected as any other line.
  if (!protectionTested && ctx_.protect.protectStep(lineNumber) == Protection::Protected)
    return writeAlone(asRead());

  if (stoppedAtNul) {
    // The NUL and what follows it are copied as they are, and nothing may be
    // joined behind the line: BASIC would not read it. A line that holds
    // nothing but its number before the NUL is a bare number to BASIC,
    // which stops loading the program there: it stays as it is, alone.
    const std::string_view t = withPrefix(line.substr(i));
    if (emitted == 0) return writeAlone(t);
    return dispose(LineDisposition::Kind::Combine, t, lineNumber, prefixLength, true);
  }
  if (inString && inData) {
    // A quote opened inside DATA is part of the item (DATA 12" PIZZA), and
    // BASIC reads the item on to the end of the line: no quote is added,
    // and nothing may be joined behind the line.
    runsToLineEnd = true;
  } else if (inString && prefixLength + static_cast<int>(emitted) + 1 <= maxLineLength) {
    // Close a literal left open at the end, so nothing joined behind it ends
    // up inside the string - unless the quote would make the line too long
    // for BASIC to load; so long a line gets nothing joined behind it anyway.
    out[emitted++] = '"';
  }

  return combinable();
}

}  // namespace gronch
