// SPDX-License-Identifier: MIT
#include "tokens/CompactTokens.h"

#include "basictext/TokenTable.h"
#include "tokens/LineScanner.h"
#include "tokens/Tokenizer.h"

namespace gronch {
namespace {

using scanning::isTypeMark;
using scanning::isWordChar;

// Walks the tokens once, lexeme by lexeme, and copies each to the output, holding back a run of
// blanks until the next lexeme is known. The kinds on both sides of the run then decide whether it
// is written or lost. Keywords other than ELSE and WHILE count as other, so blanks beside them
// usually go.
enum class Lexeme { none, word, typeMark, hex, elseWord, whileWord, other };

}  // namespace

void compactTokens(std::string_view t, std::string& out) {
  out.clear();
  Lexeme previous = Lexeme::none;
  bool previousEndsWithPoint = false;  // a name such as A.
  size_t blankFrom = std::string_view::npos;  // a run of blanks waiting for what follows
  size_t i = 0;
  const size_t n = t.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(t[i]);
    if (c == ' ' || c == '\t') {
      if (blankFrom == std::string_view::npos) blankFrom = i;
      ++i;
      continue;
    }
    // The lexeme starting at i: its kind and its end.
    Lexeme kind = Lexeme::other;
    size_t end = i + 1;
    bool toEnd = false;  // a remark: the rest of the line as it stands
    const auto next = i + 1 < n ? static_cast<unsigned char>(t[i + 1]) : 0;
    // ELSE is stored as a ":" and its token. Taking both as one lexeme puts the blanks before the
    // ":" under the rule for ELSE.
    if (c == ':' && next == token::elseWord) {
      kind = Lexeme::elseWord;
      end = i + 2;
    } else if (c == ':' && next == token::rem) {
      toEnd = true;
    } else if (c == '"') {
      const size_t close = t.find('"', i + 1);
      end = close == std::string_view::npos ? n : close + 1;
    } else if (const int len = numberTokenLength(c); len > 0) {
      // A number cut off by the end of the line must not carry end past n.
      end = std::min(n, i + static_cast<size_t>(len));
      if (c == token::hex) kind = Lexeme::hex;
    } else if (c == token::rem) {
      toEnd = true;
    } else if (c == token::data) {
      bool quoted = false;
      end = i + 1;
      // A ":" inside quotes belongs to the DATA item, so only one outside them ends the statement.
      while (end < n && (quoted || t[end] != ':')) {
        if (t[end] == '"') quoted = !quoted;
        ++end;
      }
    } else if (c == token::whileWord) {
      kind = Lexeme::whileWord;
      if (next == token::plus) end = i + 2;
    } else if (c >= 0x80) {
      if (isTokenPrefix(c)) end = std::min(n, i + 2);
    } else if (isWordChar(c)) {
      kind = Lexeme::word;
      while (end < n && isWordChar(static_cast<unsigned char>(t[end]))) ++end;
    } else if (isTypeMark(c)) {
      kind = Lexeme::typeMark;
    }
    if (toEnd) end = n;

    if (blankFrom != std::string_view::npos) {
      // After A. the blank before THEN stays, though THEN is of kind other; after A it goes.
      // Blanks at the end of the line reach no lexeme and are dropped.
      const bool keep = (previous == Lexeme::word && (kind == Lexeme::word || kind == Lexeme::typeMark ||
                                                      previousEndsWithPoint)) ||
                        (previous == Lexeme::hex && kind == Lexeme::word) ||
                        kind == Lexeme::elseWord || previous == Lexeme::whileWord;
      if (keep) out.append(t.substr(blankFrom, i - blankFrom));
      blankFrom = std::string_view::npos;
    }
    out.append(t.substr(i, end - i));
    previous = kind;
    previousEndsWithPoint = kind == Lexeme::word && t[end - 1] == '.';
    i = end;
  }
}

}  // namespace gronch
