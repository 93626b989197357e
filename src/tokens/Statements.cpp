// SPDX-License-Identifier: MIT
#include "tokens/Statements.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "basictext/TokenTable.h"
#include "tokens/Keywords.h"
#include "tokens/LineScanner.h"
#include "tokens/Tokenizer.h"

namespace gronch {
namespace {

// The byte that ends a remark's or DATA's text in the statements, so that
// text read on to the end of a line cannot match a line joined behind it.
constexpr char textEnd = '\0';

using scanning::isTypeMark;
using scanning::isWordChar;

bool isComparison(unsigned char c) { return c == 0xE6 || c == 0xE7 || c == 0xE8; }

std::uint16_t twoBytes(std::string_view t, size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(t[at]) |
                                    static_cast<unsigned char>(t[at + 1]) << 8);
}

// The value of an integer token, or -1.
long integerValue(std::string_view t, size_t at) {
  const auto c = static_cast<unsigned char>(t[at]);
  if (c >= token::smallIntegerBase && c <= token::smallIntegerBase + 9) return c - token::smallIntegerBase;
  if (c == token::byteInteger && at + 1 < t.size()) return static_cast<unsigned char>(t[at + 1]);
  if (c == token::integer && at + 2 < t.size()) return twoBytes(t, at + 1);
  return -1;
}

// A copy of a few bytes, inline: most lexemes are short. Reads and writes
// only the n bytes.
inline void copyBytes(char* to, const char* from, size_t n) {
  const auto two = [&](auto word) {  // the first and the last bytes, overlapping
    decltype(word) first, last;
    std::memcpy(&first, from, sizeof first);
    std::memcpy(&last, from + n - sizeof last, sizeof last);
    std::memcpy(to, &first, sizeof first);
    std::memcpy(to + n - sizeof last, &last, sizeof last);
  };
  if (n > 16) std::memcpy(to, from, n);
  else if (n >= 8) two(std::uint64_t{});
  else if (n >= 4) two(std::uint32_t{});
  else if (n >= 2) two(std::uint16_t{});
  else if (n == 1) *to = *from;
}

// Follows the keywords that name lines, and reports the lines they name.
class ReferenceReader {
 public:
  explicit ReferenceReader(ReferenceCollector* to) : to_(to) {}

  void keyword(std::uint16_t t) {
    if (!to_) return;
    if (context_ == Context::none && numberBeforeErl_ < 0 && !takesLineNumbers(t) && t != 0xFE8C)
      return;  // the usual keyword
    // CHAIN MERGE "X",100,ALL: CHAIN's line comes after its first comma.
    if (context_ == Context::chain) return;
    if (t == token::erl && numberBeforeErl_ >= 0 && comparisonsBeforeErl_ > 0) {
      to_->target(static_cast<std::uint16_t>(numberBeforeErl_));
      to_->endsLine(static_cast<std::uint16_t>(numberBeforeErl_));
    }
    endContext();
    numberBeforeErl_ = -1;
    switch (t) {
      case 0x89: case 0x8D: case 0xCD: case 0xA1: case 0x8C: case 0xA8: case 0x8A: case 0x8E:
        context_ = Context::jump;
        jumpWantsNumber_ = true;
        break;
      case token::erl: context_ = Context::erl; break;
      case token::deleteWord: context_ = Context::deleteRange; break;
      case 0xFE8C: context_ = Context::chain; break;
      default: context_ = Context::none;
    }
  }
  void lineNumber(std::uint16_t n) {
    if (!to_) return;
    switch (context_) {
      case Context::jump:
        if (jumpWantsNumber_) to_->target(n);
        else context_ = Context::none;  // GOTO 10 20 was read as one; anything else ends it
        jumpWantsNumber_ = false;
        break;
      case Context::erl:
        if (comparisons_ > 0 && comparisons_ <= 2) {
          to_->target(n);
          to_->endsLine(n);
        }
        context_ = Context::none;
        break;
      case Context::deleteRange:
        to_->target(n);
        lastOfRange_ = n;
        dashAfterLast_ = false;
        break;
      default: break;
    }
    comparisons_ = 0;
  }
  // Any other number: one compared with ERL after it, or CHAIN's line.
  void number(long integer) {
    if (!to_) return;
    if (context_ == Context::chainLine && integer >= 0) to_->target(static_cast<std::uint16_t>(integer));
    if (context_ == Context::chainLine || context_ == Context::jump) context_ = Context::none;
    numberBeforeErl_ = integer;
    comparisonsBeforeErl_ = 0;
    comparisons_ = 0;
  }
  void sign(unsigned char c) {
    if (!to_) return;
    if (context_ == Context::jump) context_ = Context::none;  // GOTO 100, <00 names 100 only
    if (isComparison(c)) {
      ++comparisons_;
      if (numberBeforeErl_ >= 0) ++comparisonsBeforeErl_;
      if (comparisonsBeforeErl_ > 2) numberBeforeErl_ = -1;
      return;
    }
    if (context_ == Context::deleteRange) {
      if (c == 0xEA) {
        dashAfterLast_ = true;
      } else {
        endContext();
        context_ = Context::none;
      }
    }
    numberBeforeErl_ = -1;
    if (context_ == Context::erl || context_ == Context::jump) context_ = Context::none;
  }
  // Other characters: a comma, parentheses, a name.
  void other(unsigned char c) {
    if (!to_) return;
    numberBeforeErl_ = -1;
    if (context_ == Context::none) return;
    // A jump names the numbers right after its keyword and after commas:
    // THEN[ 100 names none. A DELETE range is numbers and a -.
    if (context_ == Context::jump) {
      if (c != ',' || jumpWantsNumber_) context_ = Context::none;  // GOTO ,300 names none
      jumpWantsNumber_ = true;
    }
    if (context_ == Context::deleteRange) {
      endContext();
      context_ = Context::none;
    }
    if (context_ == Context::chain) {
      if (c == '(') ++depth_;
      if (c == ')' && depth_ > 0) --depth_;
      if (c == ',' && depth_ == 0) context_ = Context::chainLine;
    } else if (context_ == Context::erl || context_ == Context::chainLine) {
      context_ = Context::none;
    }
  }
  void name() {
    if (!to_) return;
    numberBeforeErl_ = -1;
    if (context_ == Context::none || context_ == Context::chain) return;
    endContext();
    context_ = Context::none;
  }
  void statementEnd() {
    if (!to_) return;
    endContext();
    context_ = Context::none;
    numberBeforeErl_ = -1;
    depth_ = 0;
  }

 private:
  enum class Context { none, jump, erl, deleteRange, chain, chainLine };
  void endContext() {
    if (context_ == Context::deleteRange && lastOfRange_ >= 0 && !dashAfterLast_)
      to_->endsLine(static_cast<std::uint16_t>(lastOfRange_));
    lastOfRange_ = -1;
    dashAfterLast_ = false;
    comparisons_ = 0;
  }

  ReferenceCollector* to_;
  Context context_ = Context::none;
  int comparisons_ = 0;          // comparison signs since ERL
  long numberBeforeErl_ = -1;    // the last number, while only comparisons follow it
  int comparisonsBeforeErl_ = 0;
  long lastOfRange_ = -1;        // DELETE's last number so far
  bool dashAfterLast_ = false;
  int depth_ = 0;                // CHAIN's parentheses
  bool jumpWantsNumber_ = false;  // after the jump's keyword or a comma
};

// Writes the statements, piece by piece, as the line scanner or the reader
// of stored tokens hands them over; follows the references and the facts.
// Each piece writes its bytes through a cursor of its own and stores it once:
// the bytes are chars, which the compiler must assume may overwrite any
// member, the cursor too.
class StatementBuilder {
 public:
  // The statements go to out, of statementsBufferSize bytes.
  StatementBuilder(bool dropRemarks, ReferenceCollector* references, char* out)
      : dropRemarks_(dropRemarks), refs_(references), out_(out), end_(out) {}

  std::string_view statements() const { return {out_, static_cast<size_t>(end_ - out_)}; }
  const LineFacts& facts() const { return facts_; }
  void end() { refs_.statementEnd(); }

  void white(std::string_view) { state_ |= blankWaiting; }
  void colon() {
    // A colon waits only after lexemes, and one waiting stays.
    state_ = state_ & (hasLexemes | colonWaiting) ? colonWaiting : 0;
    refs_.statementEnd();
  }
  void mark(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (isWordChar(u)) {  // the point of GOTO 10.5 goes with words
      name(std::string_view(&c, 1), nullptr);
      return;
    }
    // A $ % ! or # right after a name is its type; after a blank it is not
    // (A $ is A and a $).
    char* p = begin(isTypeMark(u));
    *p++ = c;
    end_ = p;
    refs_.other(u);
  }
  void sign(unsigned char t) {
    char* p = begin(false);
    *p++ = static_cast<char>(t);
    end_ = p;
    refs_.sign(t);
  }
  [[gnu::always_inline]] void keyword(std::uint16_t t) {
    char* p = begin(false);
    if (t == token::elseWord) *p++ = ':';  // ELSE's colon is part of it
    if (t > 0xFF) *p++ = static_cast<char>(t >> 8);
    *p++ = static_cast<char>(t & 0xFF);
    end_ = p;
    if (t == token::ifWord || t == token::elseWord || t == token::returnWord) facts_.blocksJoining = true;
    refs_.keyword(t);
    if (t == token::whileWord) sign(token::plus);  // WHILE is stored with a + after it
  }
  void name(std::string_view text) { name(text, nullptr); }
  // A name, its first 16 bytes given in capitals when capitals is set.
  [[gnu::always_inline]] void name(std::string_view text, const char* capitals) {
    char* p = begin(true, true);
    size_t k = 0;
    if (capitals) {
      k = std::min<size_t>(text.size(), 16);
      std::memcpy(p, capitals, 16);  // the buffer has room past the statements
      p += k;
    }
    for (; k < text.size(); ++k) *p++ = upperByte(text[k]);
    end_ = p;
    refs_.name();
  }
  void number(std::string_view bytes, long integer) {
    char* p = begin(false);
    copyBytes(p, bytes.data(), bytes.size());
    end_ = p + bytes.size();
    refs_.number(integer);
  }
  void lineNumber(std::uint16_t n) {
    char* p = begin(false);
    p[0] = static_cast<char>(token::lineNumber);
    p[1] = static_cast<char>(n & 0xFF);
    p[2] = static_cast<char>(n >> 8);
    end_ = p + 3;
    refs_.lineNumber(n);
  }
  void string(std::string_view text, bool closed) {
    char* p = begin(false);
    copyBytes(p, text.data(), text.size());
    p += text.size();
    if (!closed) *p++ = '"';  // an open string ends with its line
    end_ = p;
    refs_.other('"');
  }
  void remark(std::string_view text, bool apostrophe) {
    if (apostrophe) colon();
    facts_.readsToEnd = true;
    refs_.statementEnd();
    if (dropRemarks_) return;
    // What a remark says is no code: only where it stands counts, and that
    // it takes the rest of the line.
    (void)text;
    char* p = begin(false);
    p[0] = static_cast<char>(token::rem);
    p[1] = textEnd;
    end_ = p + 2;
  }
  void data(std::string_view items, bool openQuote) {
    char* p = end_;
    copyBytes(p, items.data(), items.size());
    p[items.size()] = textEnd;
    end_ = p + items.size() + 1;
    facts_.readsToEnd = openQuote;
  }

 private:
  static char upperByte(char c) {
    return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  // Every lexeme begins here: the ":" of a statement before it, and a blank
  // between two names or numbers (or a name and a type mark), go first.
  // Where the lexeme's bytes go next.
  // The lexeme is a name when isName is set: a blank after it waits for
  // another word to part them.
  [[gnu::always_inline]] char* begin(bool word, bool isName = false) {
    char* p = end_;
    const unsigned char state = state_;
    if (state & colonWaiting) *p++ = ':';
    else if (word && (state & (blankWaiting | lastWasWord)) == (blankWaiting | lastWasWord)) *p++ = ' ';
    state_ = static_cast<unsigned char>(hasLexemes | (isName ? lastWasWord : 0));
    return p;
  }

  bool dropRemarks_;
  ReferenceReader refs_;
  LineFacts facts_;
  char* out_;
  char* end_;
  // What waits before the next lexeme and what came before it, as bits in
  // one byte: one load and one store a lexeme.
  static constexpr unsigned char colonWaiting = 1, blankWaiting = 2, lastWasWord = 4, hasLexemes = 8;
  unsigned char state_ = 0;
};

}  // namespace

LineFacts readStatements(std::string_view t, bool dropRemarks, std::string& out,
                         ReferenceCollector* references) {
  char buffer[statementsBufferSize];
  StatementBuilder b(dropRemarks, references, buffer);
  size_t i = 0;
  const size_t n = t.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(t[i]);
    if (c == ' ' || c == '\t') {
      b.white(t.substr(i, 1));
      ++i;
    } else if (c == ':') {
      const auto next = i + 1 < n ? static_cast<unsigned char>(t[i + 1]) : 0;
      if (next == token::elseWord) {
        b.keyword(token::elseWord);
        i += 2;
      } else if (next == token::rem && i + 2 < n &&
                 static_cast<unsigned char>(t[i + 2]) == token::remarkMark) {
        b.remark(t.substr(i + 3), true);
        i = n;
      } else {
        b.colon();
        ++i;
      }
    } else if (c == '"') {
      const size_t close = t.find('"', i + 1);
      const size_t end = close == std::string_view::npos ? n : close + 1;
      b.string(t.substr(i, end - i), close != std::string_view::npos);
      i = end;
    } else if (const int len = numberTokenLength(c); len > 0) {
      const std::string_view bytes = t.substr(i, static_cast<size_t>(len));
      if (c == token::lineNumber && bytes.size() == 3)
        b.lineNumber(twoBytes(t, i + 1));
      else
        b.number(bytes, bytes.size() == static_cast<size_t>(len) ? integerValue(t, i) : -1);
      i += bytes.size();
    } else if (c >= 0x80) {
      std::uint16_t code = c;
      size_t size = 1;
      if (isTokenPrefix(c) && i + 1 < n) {
        code = static_cast<std::uint16_t>(c << 8 | static_cast<unsigned char>(t[i + 1]));
        size = 2;
      }
      i += size;
      if (code == token::rem) {
        b.remark(t.substr(i), false);
        i = n;
      } else if (code >= 0xE6 && (code <= 0xED || code == 0xF4)) {
        b.sign(c);  // > = < + - * / ^ and \: signs, not words
      } else if (code == token::whileWord && i < n && static_cast<unsigned char>(t[i]) == token::plus) {
        b.keyword(code);
        ++i;
      } else {
        b.keyword(code);
        if (code == token::data) {
          bool quoted = false;
          const size_t from = i;
          while (i < n && (quoted || t[i] != ':')) {
            if (t[i] == '"') quoted = !quoted;
            ++i;
          }
          b.data(t.substr(from, i - from), quoted);
        }
      }
    } else if (isWordChar(c)) {
      size_t j = i + 1;
      while (j < n && isWordChar(static_cast<unsigned char>(t[j]))) ++j;
      b.name(t.substr(i, j - i));
      i = j;
    } else {
      b.mark(static_cast<char>(c));
      ++i;
    }
  }
  b.end();
  out.assign(b.statements());
  return b.facts();
}

LineFacts readStatementsOfText(std::string_view line, bool dropRemarks, char* buffer,
                               std::size_t& length, ReferenceCollector* references,
                               std::uint16_t& number, LineLoad& load, TextRoom room) {
  const scanning::LineStart start = scanning::lineStartOf(line);
  number = start.number;
  load = start.load;
  StatementBuilder b(dropRemarks, references, buffer);
  if (start.load != LineLoad::blank && start.load != LineLoad::onlyNumber) {
    const std::string_view text = line.substr(start.textFrom);
    LineLoad scanned;
    // The scanner reads up to the first NUL, and looks ahead past it: the
    // text where it lies when there is room after it, or else a copy.
    if (room == TextRoom::roomAfter && text.size() <= 255) {
      scanned = scanning::LineScanner<StatementBuilder>(text.data(), scanning::upToNul(text), b).run();
    } else {
      const scanning::PaddedText padded(text.substr(0, 255));
      scanned = scanning::LineScanner<StatementBuilder>(padded, b).run();
    }
    if (load == LineLoad::loads) load = scanned;
  }
  b.end();
  length = b.statements().size();
  return b.facts();
}

LineFacts readStatementsOfText(std::string_view line, bool dropRemarks, std::string& out,
                               ReferenceCollector* references, std::uint16_t& number,
                               LineLoad& load) {
  char buffer[statementsBufferSize];
  std::size_t length;
  const LineFacts facts = readStatementsOfText(line, dropRemarks, buffer, length, references, number, load);
  out.assign(buffer, length);
  return facts;
}

std::vector<std::string_view> lexemesOf(std::string_view s) {
  std::vector<std::string_view> lexemes;
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t end = i + 1;
    if (c == ' ') {
      ++i;
      continue;
    }
    if (c == '"') {
      const size_t close = s.find('"', i + 1);
      end = close == std::string_view::npos ? s.size() : close + 1;
    } else if (c == token::rem || c == token::data) {
      const size_t stop = s.find(textEnd, i);
      end = stop == std::string_view::npos ? s.size() : stop + 1;
    } else if (const int len = numberTokenLength(c); len > 0) {
      end = i + static_cast<size_t>(len);
    } else if (c == ':' && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == token::elseWord) {
      end = i + 2;
    } else if (isTokenPrefix(c)) {
      end = i + 2;
    } else if (isWordChar(c)) {
      while (end < s.size() && isWordChar(static_cast<unsigned char>(s[end]))) ++end;
    }
    end = std::min(end, s.size());
    lexemes.push_back(s.substr(i, end - i));
    i = end;
  }
  return lexemes;
}

namespace {

// A number in Microsoft's binary format as a double, for messages.
double mbfValue(std::string_view bytes) {
  const auto exponent = static_cast<unsigned char>(bytes.back());
  if (exponent == 0) return 0;
  double mantissa = 0;
  for (size_t k = 0; k + 1 < bytes.size(); ++k) {
    unsigned b = static_cast<unsigned char>(bytes[k]);
    if (k + 2 == bytes.size()) b |= 0x80;  // the implied top bit; the sign bit is never set here
    mantissa = mantissa / 256 + b;
  }
  return std::ldexp(mantissa / 256, exponent - 128);
}

}  // namespace

std::string lexemeInWords(std::string_view x) {
  if (x.empty()) return {};
  const auto c = static_cast<unsigned char>(x[0]);
  char buffer[64];
  if (const int len = numberTokenLength(c); len > 0 && x.size() == static_cast<size_t>(len)) {
    const long integer = integerValue(x, 0);
    if (integer >= 0) return std::to_string(integer);
    switch (c) {
      case token::lineNumber: return std::to_string(twoBytes(x, 1));
      case token::hex: std::snprintf(buffer, sizeof buffer, "&H%X", twoBytes(x, 1)); return buffer;
      case token::octal: std::snprintf(buffer, sizeof buffer, "&O%o", twoBytes(x, 1)); return buffer;
      default:
        std::snprintf(buffer, sizeof buffer, c == token::single ? "%.7G" : "%.16G#", mbfValue(x.substr(1)));
        return buffer;
    }
  }
  if (c == ':' && x.size() == 2) return "ELSE";
  if (c == token::rem || c == token::data) {
    std::string text(keywordOf(c));
    std::string_view rest = x.substr(1);
    if (!rest.empty() && rest.back() == textEnd) rest.remove_suffix(1);
    if (c == token::rem && !rest.empty() && static_cast<unsigned char>(rest[0]) == token::remarkMark) {
      text = "'";
      rest.remove_prefix(1);
    }
    return text.append(rest);
  }
  if (c >= 0x80) {
    const std::uint16_t code = x.size() == 2 ? static_cast<std::uint16_t>(c << 8 | static_cast<unsigned char>(x[1])) : c;
    const std::string_view k = keywordOf(code);
    if (!k.empty()) return std::string(k);
    std::snprintf(buffer, sizeof buffer, "<%02X>", c);
    return buffer;
  }
  return std::string(x);
}

}  // namespace gronch
