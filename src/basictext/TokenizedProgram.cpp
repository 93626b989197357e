// SPDX-License-Identifier: MIT
// The decoder of tokenized programs. docs/tokenized-format.md sets down
// the format and how the interpreter lists each thing; the names below
// follow it. The decoder also tells a damaged file from a whole one, which
// the interpreter does not.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "basictext/BinaryReal.h"
#include "basictext/Detokenizer.h"
#include "basictext/TokenTable.h"
#include "basictext/Types.h"

namespace gronch {
namespace {

constexpr unsigned char tokenizedMark = 0xFF, protectedMark = 0xFE;
constexpr unsigned char remToken = 0x8F, quoteRemToken = 0xD9, dataToken = 0x84;
constexpr unsigned char elseToken = 0xA1, plusToken = 0xE9;
constexpr size_t listedTextLimit = 255;  // characters after the separator

[[noreturn]] void damaged(const std::string& what) {
  throw BasicError(errors::badFileMode, "Damaged tokenized program: " + what);
}

std::string hexByte(unsigned char b) {
  static constexpr char digits[] = "0123456789ABCDEF";
  return std::string("&H") + digits[b >> 4] + digits[b & 15];
}

bool isLetterOrDigit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The characters after which a word keyword is not followed by a blank.
bool isCloseCharacter(unsigned char c) {
  static constexpr std::string_view close = " !\"#$%(),:;@_`|~";
  return close.find(static_cast<char>(c)) != std::string_view::npos;
}

bool isOperatorKeyword(uint16_t code) { return (code >= 0xE6 && code <= 0xED) || code == 0xF4; }
// TAB(, USR, FN, SPC(: keywords that, like operators, take no blank after them.
bool isTightKeyword(uint16_t code) { return code >= 0xCE && code <= 0xD2 && code != 0xCF; }

// The bytes of a number token after its token byte; -1 for a byte that is
// no number token.
int operandLength(unsigned char token) {
  switch (token) {
    case 0x0B: case 0x0C: case 0x0D: case 0x0E: case 0x1C: return 2;
    case 0x0F: return 1;
    case 0x1D: return 4;
    case 0x1F: return 8;
    default: return token >= 0x11 && token <= 0x1B ? 0 : -1;
  }
}

// What was written last, as far as the blanks around keywords and the
// colon before ELSE depend on it.
enum class Written {
  nothing,       // the text of the line is empty
  wordKeyword,   // any keyword but the tight ones and the operators
  tightKeyword,  // TAB( SPC( USR FN and the operators: no blank after them
  characters,    // stored characters; the last one decides
  number,        // ends in a digit: decimal and octal numbers
  hexNumber,     // ends in a hexadecimal digit, which E continues
  markedNumber,  // ends in ! or #
};

struct FileReader {
  std::string_view bytes;
  size_t at = 0;
  bool has(size_t n) const { return bytes.size() - at >= n; }
  unsigned char peek(size_t ahead = 0) const { return static_cast<unsigned char>(bytes[at + ahead]); }
  unsigned word(size_t offset) const {
    return static_cast<unsigned char>(bytes[offset]) | static_cast<unsigned char>(bytes[offset + 1]) << 8;
  }
};

// Lists one line, from its first token to its 0 byte.
class LineLister {
 public:
  LineLister(FileReader& file, unsigned number) : file_(file), number_(number) {}

  // The line's text after the separator, before the cut.
  std::string list() {
    while (true) {
      const unsigned char b = next();
      if (b == 0) return std::move(text_);
      if (b == '"') {
        write(b);
        literal();
      } else if (b == ':') {
        colon(false);
      } else if (b >= 0x80) {
        keyword(b);
      } else if (operandLength(b) >= 0) {
        numberToken(b, true);
      } else if (b == 0x10 || b == 0x1E) {
        unknown(b, file_.at - 1);
      } else {
        lineFeedCheck(b, false);
        write(b);
      }
    }
  }

 private:
  unsigned char next() {
    if (!file_.has(1)) damaged("the file ends inside line " + std::to_string(number_));
    return static_cast<unsigned char>(file_.bytes[file_.at++]);
  }

  [[noreturn]] void unknown(unsigned char b, size_t offset) {
    damaged("unknown token " + hexByte(b) + " in line " + std::to_string(number_) + " (file offset " +
            std::to_string(offset) + ")");
  }

  void lineFeedCheck(unsigned char b, bool inData) {
    if (b == '\n' || (inData && (b == '\r' || b == 26))) {
      const char* what = b == '\n' ? "a line feed" : b == '\r' ? "a carriage return" : "a Ctrl-Z";
      throw BasicError(errors::badFileMode, "Tokenized line " + std::to_string(number_) + " holds " + what +
                                                ", which its ASCII form cannot keep");
    }
  }

  // A stored character outside literals, remarks and DATA.
  void write(unsigned char c) {
    if (written_ == Written::wordKeyword && !isCloseCharacter(c)) text_ += ' ';
    text_ += static_cast<char>(c);
    written_ = Written::characters;
  }

  // The two blank rules: after a word keyword, and after a letter or digit
  // unless the text so far ends in FN or USR.
  bool blankBeforeKeyword(bool isOperator) const {
    if (isOperator) return false;
    switch (written_) {
      case Written::wordKeyword: return true;
      case Written::characters:
        return isLetterOrDigit(text_.back()) && !text_.ends_with("FN") && !text_.ends_with("USR");
      case Written::number:
      case Written::hexNumber: return true;
      default: return false;
    }
  }

  void keywordText(std::string_view text, uint16_t code) {
    const bool isOperator = isOperatorKeyword(code);
    if (blankBeforeKeyword(isOperator)) text_ += ' ';
    text_ += text;
    written_ = isOperator || isTightKeyword(code) ? Written::tightKeyword : Written::wordKeyword;
  }

  void keyword(unsigned char b) {
    const size_t offset = file_.at - 1;
    uint16_t code = b;
    if (isTokenPrefix(b)) {
      const unsigned char second = next();
      code = static_cast<uint16_t>(b << 8 | second);
      if (keywordOf(code).empty())
        damaged("unknown token " + hexByte(b) + " " + hexByte(second) + " in line " + std::to_string(number_) +
                " (file offset " + std::to_string(offset) + ")");
    }
    const std::string_view text = keywordOf(code);
    if (text.empty()) unknown(b, offset);
    if (code == elseToken) return elseKeyword();
    if (code == plusToken && text_.ends_with("WHILE")) {
      // The + that the tokenizer stores after WHILE, and any that follow,
      // are not written, after the letters WHILE too. What follows is then
      // spaced as after the E, a letter: a keyword gets its blank, a name
      // or a number not.
      written_ = Written::characters;
      return;
    }
    keywordText(text, code);
    if (code == remToken || code == quoteRemToken) {
      remark();
    } else if (code == dataToken) {
      data();
    }
  }

  // A colon; `endsData` when it ends a DATA statement. The three bytes
  // colon, REM, ' are the remark mark ', written with no blank before it.
  void colon(bool endsData) {
    if (file_.has(2) && file_.peek() == remToken && file_.peek(1) == quoteRemToken) {
      file_.at += 2;
      text_ += '\'';
      written_ = Written::wordKeyword;
      remark();
      return;
    }
    beforeColon_ = written_;
    endsInName_ = written_ == Written::characters && textEndsInName();
    colonEndsData_ = endsData;
    text_ += ':';
    written_ = Written::characters;
    colonAt_ = text_.size();
  }

  // Whether taking back the colon before ELSE would run the text before it
  // into ELSE, so that the line reads back otherwise: after a word keyword,
  // a hexadecimal number, a name, and at the end of DATA. (After USR, FN, a
  // decimal number and the other characters the tokenizer splits ELSE off.)
  bool colonKeepsElse() const {
    if (colonEndsData_) return true;
    switch (beforeColon_) {
      case Written::wordKeyword:
      case Written::hexNumber: return true;
      case Written::characters: return endsInName_;
      default: return false;
    }
  }

  // Whether the text ends in a name: letters, digits and points that begin
  // with a letter.
  bool textEndsInName() const {
    size_t start = text_.size();
    while (start > 0 && (isLetterOrDigit(text_[start - 1]) || text_[start - 1] == '.')) --start;
    return start < text_.size() && !(text_[start] >= '0' && text_[start] <= '9') && text_[start] != '.';
  }

  // ELSE as the interpreter lists it, by the blank rules and then taking
  // back the character before it; but a stored colon that keeps it apart
  // from the text before stays.
  void elseKeyword() {
    const bool afterColon = written_ == Written::characters && colonAt_ == text_.size();
    if (afterColon && colonKeepsElse()) {
      text_ += "ELSE";
    } else {
      if (blankBeforeKeyword(false)) text_ += ' ';
      if (text_.empty())
        text_ += "LSE";
      else {
        text_.pop_back();
        text_ += "ELSE";
      }
    }
    written_ = Written::wordKeyword;
  }

  // A number token, listed; `spaced` outside literals and remarks, where
  // a word keyword before it takes a blank.
  void numberToken(unsigned char token, bool spaced) {
    const int length = operandLength(token);
    if (!file_.has(static_cast<size_t>(length))) damaged("the file ends inside line " + std::to_string(number_));
    const size_t at = file_.at;
    file_.at += static_cast<size_t>(length);
    const std::string text = numberText(token, at);
    if (spaced && written_ == Written::wordKeyword) text_ += ' ';
    text_ += text;
    const char last = text.back();
    written_ = last == '!' || last == '#'    ? Written::markedNumber
               : token == 0x0C               ? Written::hexNumber
                                             : Written::number;
  }

  std::string numberText(unsigned char token, size_t at) const {
    switch (token) {
      case 0x0B: return "&O" + digitsIn(file_.word(at), 8);
      case 0x0C: return "&H" + digitsIn(file_.word(at), 16);
      case 0x0D:
      case 0x0E: return std::to_string(file_.word(at));
      case 0x0F: return std::to_string(static_cast<unsigned char>(file_.bytes[at]));
      case 0x1C: return std::to_string(static_cast<int16_t>(file_.word(at)));
      case 0x1D:
      case 0x1F:
        return realConstantText(std::span(reinterpret_cast<const uint8_t*>(file_.bytes.data()) + at,
                                          token == 0x1D ? 4 : 8));
      default: return std::to_string(token - 0x11);
    }
  }

  static std::string digitsIn(unsigned value, unsigned base) {
    std::string s;
    do {
      s.insert(s.begin(), "0123456789ABCDEF"[value % base]);
      value /= base;
    } while (value != 0);
    return s;
  }

  // Bytes as stored, but number tokens as their numbers: the rest of a
  // string literal, to its closing quote, or the rest of a remark.
  void asStored(bool toClosingQuote) {
    while (file_.has(1) && file_.peek() != 0) {
      const unsigned char b = next();
      if (operandLength(b) >= 0) {
        numberToken(b, false);
      } else {
        lineFeedCheck(b, false);
        text_ += static_cast<char>(b);
        if (toClosingQuote && b == '"') break;
      }
    }
    written_ = Written::characters;
  }
  void literal() { asStored(true); }
  void remark() { asStored(false); }

  // DATA is copied as stored, to the colon that ends it outside quotes: a
  // running program reads those bytes, where LIST would write a byte of
  // 128 or more as a keyword.
  void data() {
    bool quoted = false, first = true;
    while (file_.has(1) && file_.peek() != 0) {
      const unsigned char b = file_.peek();
      if (b == ':' && !quoted) {
        ++file_.at;
        colon(true);
        return;
      }
      ++file_.at;
      lineFeedCheck(b, true);
      if (first && !isCloseCharacter(b)) text_ += ' ';
      first = false;
      if (b == '"') quoted = !quoted;
      text_ += static_cast<char>(b);
      written_ = Written::characters;
    }
  }

  FileReader& file_;
  unsigned number_;
  std::string text_;
  Written written_ = Written::nothing;
  Written beforeColon_ = Written::nothing;
  bool endsInName_ = false;  // the text before the last colon
  bool colonEndsData_ = false;
  size_t colonAt_ = std::string::npos;  // the text's size just after the last colon
};

// The line as listed: number, separator (none before a stored TAB), text
// cut after 255 characters.
void appendListedLine(std::string& out, unsigned number, bool tabFirst, std::string text) {
  out += std::to_string(number);
  if (!tabFirst) out += ' ';
  if (text.size() > listedTextLimit) text.resize(listedTextLimit);
  out += text;
  out += "\r\n";
}

}  // namespace

ProgramForm programFormOf(std::string_view start) {
  if (start.empty()) return ProgramForm::ascii;
  const auto first = static_cast<unsigned char>(start.front());
  if (first == tokenizedMark) return ProgramForm::tokenized;
  if (first == protectedMark) return ProgramForm::protectedProgram;
  return ProgramForm::ascii;
}

std::string detokenize(std::string_view file) {
  FileReader in{file, 1};
  std::string out;
  out.reserve(file.size() * 2);
  long base = 0;  // address - file offset, fixed by the first link
  bool first = true;
  std::string lastLine;  // "after line N" in a message
  while (true) {
    const auto cutBetweenLines = [&] {
      damaged(lastLine.empty() ? "the file ends before the end of the program"
                               : "the file ends after line " + lastLine + ", before the end of the program");
    };
    if (!in.has(2)) cutBetweenLines();
    const unsigned link = in.word(in.at);
    if (link == 0) break;
    if (!in.has(4)) cutBetweenLines();
    const unsigned number = in.word(in.at + 2);
    in.at += 4;
    // In line 0 a stored blank at the start is the separator.
    if (number == 0 && in.has(1) && in.peek() == ' ') ++in.at;
    const bool tabFirst = in.has(1) && in.peek() == '\t';
    std::string text = LineLister(in, number).list();
    const long next = static_cast<long>(in.at);  // just past the 0 byte
    if (first) {
      base = static_cast<long>(link) - next;
      first = false;
    } else if (static_cast<long>(link) - base != next) {
      const std::string line = "the link of line " + std::to_string(number);
      if (static_cast<long>(link) - base > static_cast<long>(file.size()))
        damaged(line + " points past the end of the file");
      damaged(line + " does not point to the next line");
    }
    appendListedLine(out, number, tabFirst, std::move(text));
    lastLine = std::to_string(number);
  }
  out += '\x1a';
  return out;
}

}  // namespace gronch
