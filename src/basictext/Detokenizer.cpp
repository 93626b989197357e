// SPDX-License-Identifier: MIT
#include "basictext/Detokenizer.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "basictext/MbfNumber.h"
#include "basictext/TokenTable.h"
#include "basictext/Types.h"

namespace gronch {
namespace {

constexpr unsigned char tokenizedMark = 0xFF;
constexpr unsigned char protectedMark = 0xFE;

// Number tokens and the bytes that follow them.
constexpr unsigned char octalToken = 0x0B, hexToken = 0x0C, linePointerToken = 0x0D,
                        lineNumberToken = 0x0E, byteToken = 0x0F, zeroToken = 0x11,
                        tenToken = 0x1B, integerToken = 0x1C, singleToken = 0x1D,
                        doubleToken = 0x1F;

// Keyword tokens the listing treats specially.
constexpr uint16_t dataToken = 0x84, remToken = 0x8F, elseToken = 0xA1,
                   tabToken = 0xCE, usrToken = 0xD0, fnToken = 0xD1, spcToken = 0xD2,
                   quoteRemToken = 0xD9, plusToken = 0xE9;

bool isNumberToken(unsigned char b) {
  return (b >= octalToken && b <= byteToken) || (b >= zeroToken && b <= integerToken) ||
         b == singleToken || b == doubleToken;
}

bool isOperator(int b) { return (b >= 0xE6 && b <= 0xED) || b == 0xF4; }

bool isAlphanumeric(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// After a keyword, LIST writes a blank unless the next byte is one of these
// (or the line ends: -1 stands for the end of the file).
bool needsNoBlankBefore(int next) {
  if (next <= 0 || isOperator(next) || next == quoteRemToken) return true;
  for (char c : std::string_view("\",; :()$%!#_@~|`"))
    if (next == static_cast<unsigned char>(c)) return true;
  return false;
}

std::string hexByte(unsigned b) {
  char s[8];
  std::snprintf(s, sizeof s, "&H%02X", b & 0xFFu);
  return s;
}

// Reads the line records one after the other, the way the interpreter's
// ASCII save does, and checks what that save takes on trust.
class Lister {
 public:
  explicit Lister(std::string_view file) : in_(file) {}

  std::string run() {
    std::string out;
    pos_ = 1;
    for (;;) {
      if (remaining() < 2) damaged(endedBetweenLines());
      const unsigned link = word(pos_);
      if (link == 0) break;  // the end of the program; anything after it is ignored
      if (remaining() < 4) damaged(endedBetweenLines());
      const unsigned number = word(pos_ + 2);
      pos_ += 4;
      line_ = number;
      out += lineText(number);
      out += "\r\n";
      checkLink(link);
      ++lines_;
    }
    out += '\x1A';
    return out;
  }

 private:
  unsigned word(size_t at) const {
    return static_cast<unsigned char>(in_[at]) | static_cast<unsigned char>(in_[at + 1]) << 8;
  }
  size_t remaining() const { return pos_ < in_.size() ? in_.size() - pos_ : 0; }
  int peek() const { return pos_ < in_.size() ? static_cast<unsigned char>(in_[pos_]) : -1; }
  unsigned char take() {
    if (pos_ >= in_.size()) damaged("the file ends inside line " + std::to_string(line_));
    return static_cast<unsigned char>(in_[pos_++]);
  }

  [[noreturn]] void damaged(const std::string& what) const {
    throw BasicError(errors::badFileMode, "Damaged tokenized program: " + what);
  }
  std::string where(size_t offset) const {
    return " in line " + std::to_string(line_) + " (file offset " + std::to_string(offset) + ")";
  }
  std::string endedBetweenLines() const {
    return lines_ == 0 ? "the file ends before the end of the program"
                       : "the file ends after line " + std::to_string(line_) +
                             ", before the end of the program";
  }

  // Every link points to the record after its own. Links are addresses in
  // the interpreter's memory: the first one tells where the file's records
  // lay, and every later one must agree with it.
  void checkLink(unsigned link) {
    const long target = static_cast<long>(pos_);
    if (lines_ == 0) {
      base_ = static_cast<long>(link) - target;
      return;
    }
    const long pointed = static_cast<long>(link) - base_;
    if (pointed == target) return;
    damaged("the link of line " + std::to_string(line_) +
            (pointed > static_cast<long>(in_.size()) ? " points past the end of the file"
                                                     : " does not point to the next line"));
  }

  std::string lineText(unsigned number) {
    std::string text = std::to_string(number);
    if (number == 0 && peek() == ' ') ++pos_;  // one blank after line number 0 is dropped
    if (peek() != '\t') text += ' ';
    std::string statements = statementText();
    if (statements.size() > 255) statements.resize(255);  // LIST shows no more
    return text + statements;
  }

  std::string statementText() {
    std::string out;
    bool literal = false, comment = false, data = false;
    for (;;) {
      const size_t at = pos_;
      const unsigned char b = take();
      if (b == 0) return out;
      if (b == '"') {
        out += '"';
        literal = !literal;
      } else if (isNumberToken(b)) {
        // Also inside literals and remarks: LIST writes such a byte as its number.
        out += numberText(b);
      } else if (comment || literal || (b >= 0x20 && b <= 0x7E)) {
        out += static_cast<char>(b);
        if (b == ':' && !literal) data = false;
      } else if (b == '\n') {
        out += "\n\r";
      } else if (b <= 0x09 || b == 0x7F || data) {
        // In unquoted DATA the interpreter reads these bytes as data when it
        // runs the program.
        out += static_cast<char>(b);
      } else {
        const uint16_t code = keyword(b, at);
        listKeyword(code, out);
        comment = code == remToken || code == quoteRemToken;
        data = code == dataToken;
      }
    }
  }

  uint16_t keyword(unsigned char b, size_t at) {
    if (!keywordOf(b).empty()) return b;
    if (isTokenPrefix(b)) {
      const uint16_t pair = static_cast<uint16_t>(b << 8 | take());
      if (!keywordOf(pair).empty()) return pair;
      damaged("unknown token " + hexByte(b) + " " + hexByte(pair) + where(at));
    }
    damaged("unknown token " + hexByte(b) + where(at));
  }

  void listKeyword(uint16_t code, std::string& out) {
    const std::string_view text = keywordOf(code);
    if (!isOperator(code) && !out.empty() && isAlphanumeric(out.back()) && !out.ends_with("FN") &&
        !out.ends_with("USR"))
      out += ' ';
    const int next = peek();
    if (code == remToken && next == quoteRemToken && !out.empty() && out.back() == ':') {
      // ' is stored as :REM' and listed as '
      ++pos_;
      out.back() = '\'';
    } else if (code == plusToken && out.ends_with("WHILE")) {
      // WHILE is stored with a + after it, which is not listed
    } else if (code == elseToken) {
      // ELSE is stored as :ELSE; the byte before it is not listed
      if (out.empty()) {
        out += text.substr(1);  // and at the start of a line, its first letter
      } else {
        out.pop_back();
        out += text;
      }
    } else {
      out += text;
    }
    const bool joinsWhatFollows = isOperator(code) || code == remToken || code == quoteRemToken ||
                                  code == tabToken || code == spcToken || code == usrToken ||
                                  code == fnToken;
    if (!joinsWhatFollows && !needsNoBlankBefore(next)) out += ' ';
  }

  std::string numberText(unsigned char b) {
    if (b >= zeroToken && b <= tenToken) return std::to_string(b - zeroToken);
    if (b == byteToken) return std::to_string(take());
    if (b == singleToken) {
      std::array<uint8_t, 4> v;
      for (auto& x : v) x = take();
      return listedSingle(v);
    }
    if (b == doubleToken) {
      std::array<uint8_t, 8> v;
      for (auto& x : v) x = take();
      return listedDouble(v);
    }
    const unsigned lo = take();
    const unsigned v = lo | static_cast<unsigned>(take()) << 8;
    char s[16];
    switch (b) {
      case octalToken: std::snprintf(s, sizeof s, "&O%o", v); break;
      case hexToken: std::snprintf(s, sizeof s, "&H%X", v); break;
      case integerToken: std::snprintf(s, sizeof s, "%d", static_cast<int16_t>(v)); break;
      case linePointerToken:  // not saved by the interpreter; listed as the line number
      case lineNumberToken:
      default: std::snprintf(s, sizeof s, "%u", v); break;
    }
    return s;
  }

  std::string_view in_;
  size_t pos_ = 1;
  unsigned line_ = 0;
  long lines_ = 0;
  long base_ = 0;
};

}  // namespace

ProgramForm programFormOf(std::string_view start) {
  if (start.empty()) return ProgramForm::ascii;
  const auto first = static_cast<unsigned char>(start[0]);
  if (first == tokenizedMark) return ProgramForm::tokenized;
  if (first == protectedMark) return ProgramForm::protectedProgram;
  return ProgramForm::ascii;
}

std::string detokenize(std::string_view file) { return Lister(file).run(); }

}  // namespace gronch
