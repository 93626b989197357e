// SPDX-License-Identifier: MIT
// The interpreter's reading of a program line, rule by rule, for the two
// readers built on it: the tokenizer, which stores the line's tokens, and
// the statement reader, which writes what the statements say for comparing
// two programs. Both hear the same pieces from one scan through an Emit
// class (see Tokenizer.cpp and Statements.cpp), so that they never disagree.
//
// The rules, each found by experiment (docs/tokenized-format.md ("From text to tokens")):
// - A word is letters, digits and points. It is a keyword when all of it is
//   one, in any case; a $ or ( after it belongs to keywords written so
//   (LEFT$, TAB(), but INKEY$X is a name. FN and USR begin words: what
//   follows them is read afresh. GO SUB (one blank) and GO TO (two or more
//   blanks, or one and no word character after TO) are GOSUB and GOTO.
// - REM and ' take the rest of the line as it stands, DATA takes it up to a
//   colon outside quotes, a string runs to its closing quote or the end.
// - After a name, a digit is a character of it (X 10 is X, blank, "10"), as
//   after : ! $ % @ ] _ ` { | } ~ and DEL; anywhere else a number is stored
//   as a number. After a keyword that takes line numbers the digits are line
//   numbers until a word or a colon: at most five digits, up to 65529.
// - A number may hold blanks and TABs between its digits, its point and its
//   exponent. E or D begin an exponent, but not in EL or EQ (1ELSE, 1EQV).
//   ! and # after it (also after a blank) make it single or double, % right
//   after it goes with it. Without them it is an integer when it is plain
//   digits up to 32767, a double with more than seven significant digits, a
//   single otherwise.
// - A NUL ends the line; other control characters and bytes above 127 are
//   stored as blanks.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "tokens/DecimalNumber.h"
#include "tokens/Keywords.h"
#include "tokens/Tokenizer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gronch::scanning {

inline bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool isWhite(unsigned char c) { return c == ' ' || c == '\t'; }
inline char upper(unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); }
// Control characters that a decimal constant swallows, which then reads as 0.
inline bool spoilsNumber(unsigned char c) { return c == 0x1C || c == 0x1D || c == 0x1F; }

// What a character does outside strings, remarks and DATA.
enum class Kind : unsigned char {
  end,          // NUL: the line ends here
  white,        // blank and TAB: kept, and passed over in looking back
  letter,
  digit,        // and "."
  quote,
  remark,       // '
  ampersand,    // &H, &O, &
  question,     // ?, short for PRINT
  colon,
  sign,         // > = < + - * / ^ \, stored as tokens
  asciiMark,    // ! $ % @ ] _ ` { | } ~ DEL: kept; digits after it stay characters
  numberMark,   // # ( ) , ; [: kept; a number after it is a number
  unseen,       // other control characters and bytes above 127: a blank
};

struct Classes {
  std::array<Kind, 256> kind{};
  std::array<bool, 256> wordChar{};  // letters, digits, point
  std::array<unsigned char, 256> signToken{};
};

constexpr Classes classes = [] {
  Classes t{};
  for (unsigned c = 0; c < 256; ++c) {
    Kind k = Kind::unseen;
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (c == 0) k = Kind::end;
    else if (c == ' ' || c == '\t') k = Kind::white;
    else if (letter) k = Kind::letter;
    else if ((c >= '0' && c <= '9') || c == '.') k = Kind::digit;
    else if (c == '"') k = Kind::quote;
    else if (c == '\'') k = Kind::remark;
    else if (c == '&') k = Kind::ampersand;
    else if (c == '?') k = Kind::question;
    else if (c == ':') k = Kind::colon;
    else if (c == '>' || c == '=' || c == '<' || c == '+' || c == '-' || c == '*' || c == '/' ||
             c == '^' || c == '\\')
      k = Kind::sign;
    else if (c == '!' || c == '$' || c == '%' || c == '@' || c == ']' || c == '_' || c == '`' ||
             c == '{' || c == '|' || c == '}' || c == '~' || c == 0x7F)
      k = Kind::asciiMark;
    else if (c == '#' || c == '(' || c == ')' || c == ',' || c == ';' || c == '[')
      k = Kind::numberMark;
    t.kind[c] = k;
    t.wordChar[c] = letter || (c >= '0' && c <= '9') || c == '.';
  }
  const char* signs = "><=+-*/^\\";
  const unsigned char tokens[] = {0xE6, 0xE8, 0xE7, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xF4};
  for (int k = 0; k < 9; ++k) t.signToken[static_cast<unsigned char>(signs[k])] = tokens[k];
  return t;
}();

inline bool isWordChar(unsigned char c) { return classes.wordChar[c]; }
// The marks that, right after a name, give its type.
inline bool isTypeMark(unsigned char c) { return c == '$' || c == '%' || c == '!' || c == '#'; }

// The first 16 bytes at a place where a word begins: how many of them are
// word characters (16 when all are), and the first bytes in capitals, also
// packed into two machine words with zeros after the word.
struct WordStart {
  size_t length = 0;
  std::uint64_t head = 0, tail = 0;
  char bytes[16];
};

#if defined(__SSE2__)
inline __m128i loadBlock(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// The places of a block that hold c, as bits.
inline unsigned placesOf(__m128i block, char c) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(c))));
}

// Sixteen bytes of which the first n (0 to 16) are kept, from the place
// 16 - n: for cutting a block after its first n bytes.
inline constexpr char keptBytes[32] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
#endif

inline WordStart wordStartAt(const char* p) {
  WordStart w;
#if defined(__SSE2__)
  const __m128i v = loadBlock(p);
  // Byte ranges by signed compares, each range moved to begin at -128.
  const auto below = [](__m128i x, char from, int count) {
    const __m128i moved = _mm_add_epi8(x, _mm_set1_epi8(static_cast<char>(0x80 - from)));
    return _mm_cmplt_epi8(moved, _mm_set1_epi8(static_cast<char>(-128 + count)));
  };
  // Letters in either case once the case bit is set; "." to "9" but "/".
  const __m128i letter = below(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 26);
  const __m128i digitOrPoint = _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('/')), below(v, '.', 12));
  const unsigned word = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(letter, digitOrPoint)));
  w.length = static_cast<size_t>(std::countr_zero(~word | 0x10000u));
  // The letters lose their case bit; in head and tail the bytes after the
  // word are zeros.
  const __m128i capitals = _mm_andnot_si128(_mm_and_si128(letter, _mm_set1_epi8(0x20)), v);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(w.bytes), capitals);
  const __m128i kept = _mm_and_si128(capitals, loadBlock(keptBytes + 16 - w.length));
  w.head = static_cast<std::uint64_t>(_mm_cvtsi128_si64(kept));
  w.tail = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_srli_si128(kept, 8)));
#else
  while (w.length < 16 && isWordChar(static_cast<unsigned char>(p[w.length]))) ++w.length;
  char kept[16];
  for (size_t k = 0; k < 16; ++k) {
    w.bytes[k] = upper(static_cast<unsigned char>(p[k]));
    kept[k] = k < w.length ? w.bytes[k] : 0;
  }
  std::memcpy(&w.head, kept, 8);
  std::memcpy(&w.tail, kept + 8, 8);
#endif
  return w;
}

// The digits of a line number from k on, read by at(k), which gives 0 past
// the end: blanks and TABs between digits are passed over, and the number
// stops before a sixth digit or one that would take it above 65529. Its
// value and the place after its last digit.
struct LineNumberDigits {
  unsigned value = 0;
  size_t end = 0;
};

template <class At>
inline LineNumberDigits lineNumberDigits(const At& at, size_t k) {
  LineNumberDigits read{0, k};
  int digits = 0;
  for (;;) {
    const unsigned char c = at(k);
    if (isDigit(c)) {
      const unsigned next = read.value * 10 + (c - '0');
      if (next > 65529 || ++digits > 5) break;
      read.value = next;
      read.end = ++k;
    } else if (isWhite(c)) {
      size_t after = k;
      while (isWhite(at(after))) ++after;
      if (!isDigit(at(after))) break;
      k = after;
    } else {
      break;
    }
  }
  return read;
}

// A line's text with zero bytes after it, so that the scanner may look a few
// bytes ahead anywhere without a bound: a zero byte ends every run.
class PaddedText {
 public:
  // The text up to its first NUL, which ends a line to the interpreter.
  explicit PaddedText(std::string_view text) {
    const size_t n = std::min(text.size(), maxText);
    const char* from = text.data();
    size_t k = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time, looking for a NUL in each as they are copied.
    for (; k + 16 <= n; k += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes_ + k), v);
      if (const int nul = _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128()))) {
        size_ = k + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(nul)));
        std::memset(bytes_ + size_, 0, padding);
        return;
      }
    }
#endif
    for (; k < n && from[k] != '\0'; ++k) bytes_[k] = from[k];
    size_ = k;
    std::memset(bytes_ + size_, 0, padding);
  }
  const char* data() const { return bytes_; }
  size_t size() const { return size_; }

 private:
  static constexpr size_t maxText = 256, padding = 32;
  char bytes_[maxText + padding];
  size_t size_;
};

// How much of a text that is followed by a zero byte comes before its first
// NUL. It reads up to 15 bytes past the zero.
inline size_t upToNul(std::string_view text) {
#if defined(__SSE2__)
  for (size_t k = 0;; k += 16)
    if (const unsigned nuls = placesOf(loadBlock(text.data() + k), '\0'))
      return std::min(text.size(), k + static_cast<size_t>(std::countr_zero(nuls)));
#else
  size_t k = 0;
  while (k < text.size() && text[k] != '\0') ++k;
  return k;
#endif
}

// The text of a line after its line number (or the whole line, when it has
// none): a padded copy, or a text that a zero byte follows and then room
// enough to read 16 bytes from any place of it. Every look ahead stops at
// the first zero byte; a block read at a word or to find a quote may take
// in what lies after it, and cuts it off.
template <class Emit>
class LineScanner {
 public:
  LineScanner(const PaddedText& text, Emit& emit) : s_(text.data()), n_(text.size()), emit_(emit) {}
  LineScanner(const char* text, size_t size, Emit& emit) : s_(text), n_(size), emit_(emit) {}

  LineLoad run() {
    while (i_ < n_) {
      const auto c = static_cast<unsigned char>(s_[i_]);
      // Blanks first, apart from the switch: one stands between most
      // lexemes of a program as typed.
      if (c == ' ') {
        size_t k = i_ + 1;
        while (isWhite(at(k))) ++k;
        emit_.white(std::string_view(s_ + i_, k - i_));
        i_ = k;
        continue;
      }
      const Kind kind = classes.kind[c];
      // The next most usual, by branches rather than the switch's jump.
      if (kind == Kind::letter) {
        word();
        continue;
      }
      if (kind == Kind::digit) {
        digitOrPoint(c);
        continue;
      }
      switch (kind) {
        case Kind::end: return load_;
        case Kind::white: {
          size_t k = i_ + 1;
          while (isWhite(at(k))) ++k;
          emit_.white(std::string_view(s_ + i_, k - i_));
          i_ = k;
          break;
        }
        case Kind::letter: word(); break;
        case Kind::digit: digitOrPoint(c); break;
        case Kind::quote: string(); break;
        case Kind::remark:
          ++i_;
          emit_.remark(rest(), true);
          return load_;
        case Kind::ampersand: hexOrOctal(); break;
        case Kind::question:  // PRINT, but a sign: line numbers go on after it
          emit_.keyword(token::print);
          ++i_;
          afterAscii_ = false;
          break;
        case Kind::colon:
          emit_.colon();
          ++i_;
          afterAscii_ = true;
          lineNumbers_ = false;
          break;
        case Kind::sign:
          emit_.sign(classes.signToken[c]);
          ++i_;
          afterAscii_ = false;
          break;
        case Kind::asciiMark: emit_.mark(static_cast<char>(c)); ++i_; afterAscii_ = true; break;
        case Kind::numberMark: emit_.mark(static_cast<char>(c)); ++i_; afterAscii_ = false; break;
        case Kind::unseen: emit_.white(" "); ++i_; afterAscii_ = true; break;
      }
    }
    return load_;
  }

 private:
  // The padding lets every look ahead read without a bound.
  unsigned char at(size_t k) const { return static_cast<unsigned char>(s_[k]); }

  // Up to the end of the line, as it stands.
  std::string_view rest() {
    const std::string_view r(s_ + i_, n_ - i_);
    i_ = n_;
    return r;
  }

  // The first place from k on (k below the end) that holds a or b; the end
  // when none does.
  size_t nextOf(size_t k, char a, char b) const {
#if defined(__SSE2__)
    // A block at a time: the padding holds the blocks that run past the end.
    for (;; k += 16) {
      const __m128i block = loadBlock(s_ + k);
      if (const unsigned places = placesOf(block, a) | placesOf(block, b))
        return std::min(n_, k + static_cast<size_t>(std::countr_zero(places)));
      if (k + 16 >= n_) return n_;
    }
#else
    while (k < n_ && s_[k] != a && s_[k] != b) ++k;
    return k;
#endif
  }

  void string() {
    const size_t close = i_ + 1 < n_ ? nextOf(i_ + 1, '"', '"') : n_;
    const bool closed = close < n_;
    const size_t k = closed ? close + 1 : n_;
    emit_.string(std::string_view(s_ + i_, k - i_), closed);
    i_ = k;
  }

  [[gnu::always_inline]] void keyword(std::uint16_t t) {
    afterAscii_ = false;
    lineNumbers_ = takesLineNumbers(t);
    if (t == token::rem) {
      emit_.remark(rest(), false);
      return;
    }
    emit_.keyword(t);
    if (t == token::data) {
      // Up to a colon outside quotes.
      bool quoted = false;
      size_t k = i_;
      while (k < n_) {
        k = quoted ? nextOf(k, '"', '"') : nextOf(k, '"', ':');
        if (k == n_ || s_[k] == ':') break;
        quoted = !quoted;
        ++k;
      }
      emit_.data(std::string_view(s_ + i_, k - i_), quoted);
      i_ = k;
    }
  }

  // The name in the text from start to end, its first 16 bytes given in
  // capitals.
  void name(size_t start, size_t end, const char* capitals) {
    emit_.name(std::string_view(s_ + start, end - start), capitals);
    i_ = end;
    afterAscii_ = true;
    lineNumbers_ = false;
  }

  // Whether a word of this length, in capitals in head, with this byte after
  // it, may be a keyword (with the $ or ( after it, or without): most names
  // are not looked up.
  static bool mayBeKeyword(std::uint64_t head, size_t length, unsigned char after) {
    const auto first = static_cast<unsigned char>(head);
    if (length >= 2) return keywordBeginnings.has(first, static_cast<unsigned char>(head >> 8));
    return keywordBeginnings.has(first, 0) ||
           ((after == '$' || after == '(') && keywordBeginnings.has(first, after));
  }

  // Each letter in capitals with 16 bytes from it, to hand over a name of
  // one letter.
  static constexpr char capitalsFrom[26 + 16] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

  [[gnu::always_inline]] void word() {
    const size_t start = i_;
    // The usual name of one letter (A, X$, N(3)), which is no keyword nor
    // begins one: no block to classify.
    {
      const unsigned char after = at(start + 1);
      const auto letter = static_cast<unsigned char>(upper(at(start)));
      if (!isWordChar(after) && !mayBeKeyword(letter, 1, after)) {
        name(start, start + 1, capitalsFrom + (letter - 'A'));
        return;
      }
    }
    // The word in capitals, eight letters to a machine word: keywords have
    // at most nine letters and a $ or (.
    const WordStart w = wordStartAt(s_ + start);
    size_t end = start + w.length;
    if (w.length == 16)
      while (isWordChar(at(end))) ++end;
    const std::uint64_t head = w.head, tail = w.tail;
    const size_t length = end - start;
    const unsigned char after = at(end);
    // FN and USR begin keywords too: a word that begins with neither
    // letters of a keyword is a name.
    if (mayBeKeyword(head, length, after)) {
      if (length <= 10) {
        if (length == 2 && head == ('G' | 'O' << 8) && goWord(end)) return;
        if (after == '$' || after == '(') {
          std::uint64_t h = head, t = tail;
          if (length < 8) h |= std::uint64_t{after} << (8 * length);
          else t |= std::uint64_t{after} << (8 * (length - 8));
          if (const std::uint16_t token = keywordToken(h, t)) {
            if (after == '$' && isWordChar(at(end + 1))) {
              // INKEY$X, MID$A.B$: a name, dollar signs and all.
              size_t k = end;
              while (isWordChar(at(k)) || at(k) == '$') ++k;
              name(start, k, w.bytes);
              return;
            }
            i_ = end + 1;
            keyword(token);
            return;
          }
        }
        if (const std::uint16_t token = keywordToken(head, tail)) {
          i_ = end;
          keyword(token);
          return;
        }
      }
      // FN and USR begin a word: what follows them is read afresh.
      const std::uint64_t first3 = head & 0xFFFFFF;
      if ((first3 & 0xFFFF) == ('F' | 'N' << 8)) {
        i_ = start + 2;
        keyword(token::fn);
        return;
      }
      if (first3 == ('U' | 'S' << 8 | 'R' << 16)) {
        i_ = start + 3;
        keyword(token::usr);
        return;
      }
    }
    name(start, end, w.bytes);
  }

  bool startsWithUpper(size_t at_, const char* word, size_t len) const {
    for (size_t k = 0; k < len; ++k)
      if (upper(at(at_ + k)) != word[k]) return false;
    return true;
  }

  // GO SUB with one blank, GO TO with two or more, or with one and no word
  // character right after it.
  bool goWord(size_t after) {
    if (at(after) != ' ') return false;
    if (startsWithUpper(after + 1, "SUB", 3)) {
      i_ = after + 4;
      keyword(token::gosub);
      return true;
    }
    if (at(after + 1) == ' ') {
      size_t k = after;
      while (at(k) == ' ') ++k;
      if (!startsWithUpper(k, "TO", 2)) return false;
      i_ = k + 2;
      keyword(token::gotoWord);
      return true;
    }
    if (startsWithUpper(after + 1, "TO", 2) && after + 3 < n_ && !isWordChar(at(after + 3))) {
      i_ = after + 3;
      keyword(token::gotoWord);
      return true;
    }
    return false;
  }

  [[gnu::always_inline]] void digitOrPoint(unsigned char c) {
    if (afterAscii_) {  // part of what came before: X 10, A$1
      size_t k = i_ + 1;
      while (k < n_ && classes.kind[at(k)] == Kind::digit) ++k;
      emit_.name(std::string_view(s_ + i_, k - i_), s_ + i_);  // digits have no case
      i_ = k;
      return;
    }
    if (lineNumbers_) {
      if (c == '.') {
        emit_.mark('.');
        ++i_;
      } else {
        lineNumber();
      }
      return;
    }
    decimal();
  }

  // Blanks inside a number are passed over when what follows them goes on
  // with it.
  size_t afterWhite(size_t k) const {
    while (isWhite(at(k))) ++k;
    return k;
  }

  void lineNumber() {
    // The usual line number: a few digits and no blank with a digit after it.
    {
      size_t k = i_;
      unsigned value = 0;
      while (isDigit(at(k)) && k - i_ < 5) value = value * 10 + (at(k++) - '0');
      const unsigned char next = at(k);
      if (value <= 65529 && !isDigit(next) && !(isWhite(next) && isDigit(at(afterWhite(k))))) {
        i_ = k;
        emit_.lineNumber(static_cast<std::uint16_t>(value));
        afterAscii_ = false;
        return;
      }
    }
    const auto text = [s = s_](size_t k) { return static_cast<unsigned char>(s[k]); };
    const LineNumberDigits read = lineNumberDigits(text, i_);
    i_ = read.end;
    emit_.lineNumber(static_cast<std::uint16_t>(read.value));
    afterAscii_ = false;
  }

  void hexOrOctal() {
    const char letter = upper(at(i_ + 1));
    const bool hex = letter == 'H';
    i_ += letter == 'H' || letter == 'O' ? 2 : 1;
    unsigned long value = 0;
    if (hex) {
      for (;;) {
        const char c = upper(at(i_));
        unsigned d;
        if (isDigit(static_cast<unsigned char>(c))) d = static_cast<unsigned>(c - '0');
        else if (c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
        else break;
        value = value * 16 + d;
        if (value > 0xFFFF) fail(LineLoad::overflow);
        ++i_;
      }
    } else {
      bool digits = false, blankAfterDigits = false;
      for (;;) {
        const unsigned char c = at(i_);
        if (isWhite(c)) {
          blankAfterDigits = digits;
        } else if (c >= '0' && c <= '7') {
          if (blankAfterDigits) fail(LineLoad::unreadable);
          digits = true;
          value = value * 8 + (c - '0');
          if (value > 0xFFFF) fail(LineLoad::overflow);
        } else {
          break;
        }
        ++i_;
      }
    }
    const char bytes[3] = {static_cast<char>(hex ? token::hex : token::octal),
                           static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
    emit_.number(std::string_view(bytes, 3), -1);
  }

  void fail(LineLoad why) {
    if (load_ == LineLoad::loads) load_ = why;
  }

  [[gnu::always_inline]] void decimal();
  [[gnu::noinline]] void decimalInFull();
  [[gnu::always_inline]] void integer(unsigned value);

  const char* s_;
  size_t n_;
  Emit& emit_;
  size_t i_ = 0;
  LineLoad load_ = LineLoad::loads;
  // The last thing stored makes a digit after it a character of its own.
  bool afterAscii_ = false;
  // After a keyword that takes line numbers, digits are line numbers.
  bool lineNumbers_ = false;
};

template <class Emit>
inline void LineScanner<Emit>::integer(unsigned value) {
  // The bytes in one word, stored at once: a store of each byte, read
  // back wider by the emitter's copy, would wait for them all.
  std::uint32_t packed;
  size_t len;
  if (value <= 9) {
    packed = token::smallIntegerBase + value;
    len = 1;
  } else if (value <= 255) {
    packed = token::byteInteger | value << 8;
    len = 2;
  } else {
    packed = token::integer | value << 8;
    len = 3;
  }
  char bytes[4];
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(bytes, &packed, 4);
  } else {
    for (size_t k = 0; k < 4; ++k) bytes[k] = static_cast<char>(packed >> (8 * k));
  }
  emit_.number(std::string_view(bytes, len), static_cast<long>(value));
}

template <class Emit>
inline void LineScanner<Emit>::decimal() {
  afterAscii_ = false;
  // The usual number: a few digits and nothing that could go on with it.
  {
    size_t k = i_;
    unsigned value = 0;
    while (k < n_ && isDigit(at(k)) && k - i_ < 5) value = value * 10 + (at(k++) - '0');
    // Nothing after it (or after the blanks after it) that could go on with
    // it: no digit, point, exponent, type mark or character that spoils it.
    const auto endsIt = [](unsigned char c) {
      return !isDigit(c) && c != '.' && c != '!' && c != '#' && c != '%' && c != 'E' && c != 'e' &&
             c != 'D' && c != 'd' && !spoilsNumber(c);
    };
    const unsigned char next = at(k);
    if (k > i_ && value <= 32767 && endsIt(next) && (!isWhite(next) || endsIt(at(afterWhite(k))))) {
      i_ = k;
      integer(value);
      return;
    }
  }
  decimalInFull();
}

// Any number: its digits, blanks, point, exponent and type mark.
template <class Emit>
void LineScanner<Emit>::decimalInFull() {
  char digits[256];
  size_t n = 0;
  int fractionDigits = 0;
  bool point = false, blankInside = false, spoiled = false, exponentGiven = false;
  bool isDouble = false, isSingle = false;
  long exponent = 0;
  size_t k = i_;

  // E or D begins an exponent, but not in EL and EQ: 1ELSE, 1EQV.
  const auto exponentAt = [&](size_t p) {
    const char c = upper(at(p));
    const char next = upper(at(p + 1));
    return c == 'D' || (c == 'E' && next != 'L' && next != 'Q');
  };
  // What may follow blanks inside the mantissa and still belong to it.
  const auto continuesMantissa = [&](size_t p) {
    const unsigned char c = at(p);
    return isDigit(c) || (c == '.' && !point) || exponentAt(p) || c == '!' || c == '#' ||
           spoilsNumber(c);
  };
  for (;;) {
    const unsigned char c = at(k);
    if (isDigit(c)) {
      if (n < sizeof digits) digits[n++] = static_cast<char>(c);
      if (point) ++fractionDigits;
      ++k;
    } else if (c == '.' && !point) {
      point = true;
      ++k;
    } else if (spoilsNumber(c)) {
      spoiled = true;
      ++k;
    } else if (isWhite(c) && continuesMantissa(afterWhite(k))) {
      blankInside = true;
      k = afterWhite(k);
    } else {
      break;
    }
  }
  if (exponentAt(k)) {
    exponentGiven = true;
    isDouble = upper(at(k)) == 'D';
    ++k;
    if (isWhite(at(k)) && isDigit(at(afterWhite(k)))) k = afterWhite(k);
    bool negative = false;
    if (at(k) == '+' || at(k) == '-') {
      negative = at(k) == '-';
      ++k;
    }
    for (;;) {
      const unsigned char c = at(k);
      if (isDigit(c)) {
        if (exponent < 100000) exponent = exponent * 10 + (c - '0');
        ++k;
      } else if (spoilsNumber(c)) {
        spoiled = true;
        ++k;
      } else if (isWhite(c) && (isDigit(at(afterWhite(k))) || spoilsNumber(at(afterWhite(k))))) {
        k = afterWhite(k);
      } else {
        break;
      }
    }
    if (negative) exponent = -exponent;
    if (at(k) == '%') ++k;
    else if (isWhite(at(k)) && at(afterWhite(k)) == '%') ++k;  // one blank goes, the % stays
  } else {
    const size_t mark = isWhite(at(k)) ? afterWhite(k) : k;
    if (at(mark) == '!' || at(mark) == '#') {
      isSingle = at(mark) == '!';
      isDouble = at(mark) == '#';
      k = mark + 1;
    } else if (at(k) == '%') {
      ++k;
    } else if (isWhite(at(k)) && at(afterWhite(k)) == '%') {
      ++k;  // one blank goes, the % stays
    }
  }
  i_ = k;

  if (spoiled) {
    const char zero[5] = {static_cast<char>(token::single), 0, 0, 0, 0};
    emit_.number(std::string_view(zero, 5), -1);
    return;
  }
  const std::string_view all(digits, n);
  if (!isDouble && !isSingle && !point && !exponentGiven && !blankInside) {
    unsigned long value = 0;
    for (char d : all) {
      value = value * 10 + static_cast<unsigned>(d - '0');
      if (value > 32767) break;
    }
    if (value <= 32767) {
      integer(static_cast<unsigned>(value));
      return;
    }
  }
  if (!isDouble && !isSingle) {
    // More than seven significant digits make a double; zeros in front, and
    // zeros at the end of the fraction, do not count.
    size_t first = 0;
    while (first < n && digits[first] == '0') ++first;
    size_t last = n;
    int trailing = 0;
    while (last > first && trailing < fractionDigits && digits[last - 1] == '0') --last, ++trailing;
    isDouble = last - first > 7;
  }
  const DecimalDigits d{all, static_cast<int>(exponent) - fractionDigits};
  char bytes[9];
  if (isDouble) {
    bytes[0] = static_cast<char>(token::doubleNumber);
    const auto v = doubleOf(d);
    for (size_t b = 0; b < v.size(); ++b) bytes[1 + b] = static_cast<char>(v[b]);
    emit_.number(std::string_view(bytes, 9), -1);
  } else {
    bytes[0] = static_cast<char>(token::single);
    const auto v = singleOf(d);
    for (size_t b = 0; b < v.size(); ++b) bytes[1 + b] = static_cast<char>(v[b]);
    emit_.number(std::string_view(bytes, 5), -1);
  }
}

// The line number at the start of a line, and where the text after it
// begins: digits with blanks between them passed over, at most five, up to
// 65529; the one blank after them that LIST writes is not part of the text,
// but for line 0.
struct LineStart {
  LineLoad load = LineLoad::loads;
  std::uint16_t number = 0;
  size_t textFrom = 0;
};

inline LineStart lineStartOf(std::string_view ascii) {
  LineStart s;
  const size_t n = ascii.size();
  // The usual line: up to five digits, one blank, and a statement.
  {
    size_t k = 0;
    unsigned number = 0;
    while (k < n && k < 5 && isDigit(static_cast<unsigned char>(ascii[k])))
      number = number * 10 + static_cast<unsigned>(ascii[k++] - '0');
    if (k > 0 && k + 1 < n && ascii[k] == ' ' && number <= 65529 && number != 0 && n <= 255) {
      const Kind next = classes.kind[static_cast<unsigned char>(ascii[k + 1])];
      if (next != Kind::white && next != Kind::unseen && next != Kind::end &&
          next != Kind::digit) {
        s.number = static_cast<std::uint16_t>(number);
        s.textFrom = k + 1;
        return s;
      }
    }
  }
  size_t i = 0;
  const auto at = [&](size_t k) { return k < n ? static_cast<unsigned char>(ascii[k]) : 0; };
  while (isWhite(at(i))) ++i;
  if (i == n) {
    s.load = LineLoad::blank;
    return s;
  }
  if (!isDigit(at(i))) {
    s.load = LineLoad::noNumber;
    s.textFrom = i;
    return s;
  }
  const LineNumberDigits read = lineNumberDigits(at, i);
  const unsigned number = read.value;
  i = read.end;
  if (at(i) == ' ' && number != 0) ++i;  // line 0 keeps it
  s.number = static_cast<std::uint16_t>(number);
  s.textFrom = i;
  if (ascii.size() > 255) s.load = LineLoad::tooLong;
  // Nothing but blanks (and what loads as blanks) after the number.
  bool onlyBlanks = true;
  for (size_t k = i; k < n && ascii[k] != '\0' && onlyBlanks; ++k) {
    const Kind kind = classes.kind[static_cast<unsigned char>(ascii[k])];
    onlyBlanks = kind == Kind::white || kind == Kind::unseen;
  }
  if (onlyBlanks && s.load == LineLoad::loads) s.load = LineLoad::onlyNumber;
  return s;
}

}  // namespace gronch::scanning
