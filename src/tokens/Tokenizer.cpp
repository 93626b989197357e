// SPDX-License-Identifier: MIT
#include "tokens/Tokenizer.h"

#include <algorithm>
#include <cstring>

#include "tokens/LineScanner.h"

namespace gronch {
namespace {

// The most bytes a line's tokens can take: 255 characters, of which a
// double takes 9 bytes for every 2 ("1#").
constexpr size_t maxTokenBytes = 2048;

// Stores the pieces as the interpreter's memory holds them.
class StoredEmitter {
 public:
  std::string_view bytes() const { return {buffer_, n_}; }

  void white(std::string_view blanks) { append(blanks); }
  void mark(char c) { buffer_[n_++] = c; }
  void colon() { buffer_[n_++] = ':'; }
  void sign(unsigned char t) { buffer_[n_++] = static_cast<char>(t); }
  void keyword(std::uint16_t t) {
    if (t == token::elseWord) buffer_[n_++] = ':';  // ELSE is stored with a colon before it
    if (t > 0xFF) buffer_[n_++] = static_cast<char>(t >> 8);
    buffer_[n_++] = static_cast<char>(t & 0xFF);
    if (t == token::whileWord) buffer_[n_++] = static_cast<char>(token::plus);
  }
  // A name, its first 16 bytes given in capitals.
  void name(std::string_view text, const char* capitals) {
    const size_t given = std::min<size_t>(text.size(), 16);
    std::memcpy(buffer_ + n_, capitals, 16);  // the buffer has room past the line
    n_ += given;
    for (size_t k = given; k < text.size(); ++k)
      buffer_[n_++] = scanning::upper(static_cast<unsigned char>(text[k]));
  }
  void number(std::string_view token, long) { append(token); }
  void lineNumber(std::uint16_t n) {
    buffer_[n_++] = static_cast<char>(token::lineNumber);
    buffer_[n_++] = static_cast<char>(n & 0xFF);
    buffer_[n_++] = static_cast<char>(n >> 8);
  }
  void string(std::string_view text, bool) { append(text); }
  // After REM, or after ', which is stored as :REM'.
  void remark(std::string_view text, bool apostrophe) {
    append(apostrophe ? "\x3A\x8F\xD9" : "\x8F");
    append(text);
  }
  void data(std::string_view items, bool) { append(items); }

 private:
  void append(std::string_view b) {
    for (char c : b) buffer_[n_++] = c;
  }
  char buffer_[maxTokenBytes];
  size_t n_ = 0;
};

}  // namespace

void tokenizeLine(std::string_view ascii, TokenizedLine& line) {
  const scanning::LineStart start = scanning::lineStartOf(ascii);
  line.number = start.number;
  line.load = start.load;
  line.tokens.clear();
  if (start.load == LineLoad::blank || start.load == LineLoad::onlyNumber) return;
  StoredEmitter stored;
  // A line too long to load still shows its statements, as far as 255 bytes.
  const scanning::PaddedText text(ascii.substr(start.textFrom, 255));
  const LineLoad load = scanning::LineScanner<StoredEmitter>(text, stored).run();
  if (line.load == LineLoad::loads) line.load = load;
  line.tokens.assign(stored.bytes());
}

}  // namespace gronch
