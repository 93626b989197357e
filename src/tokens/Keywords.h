// SPDX-License-Identifier: MIT
// The keywords by their text, for the tokenizer: the reverse of the token
// table.
#pragma once

#include <cstdint>
#include <string_view>

namespace gronch {

// The token of a keyword written in capitals (LEFT$, TAB(, PRINT); 0 when
// the text is no keyword. Keywords have at most 9 letters and a $ or (.
std::uint16_t keywordToken(std::string_view upperText);

// The same for a text of at most 16 bytes packed into two words, its first
// byte lowest, zeros after it.
std::uint16_t keywordToken(std::uint64_t head, std::uint64_t tail);

// The keywords after which the interpreter stores the digits that follow as
// a line number: GOTO, GOSUB, THEN, ELSE, RESTORE, RESUME, RUN, RETURN,
// ERL, DELETE, LIST, LLIST, EDIT, AUTO and RENUM.
inline bool takesLineNumbers(std::uint16_t token) {
  switch (token) {
    case 0x89: case 0x8D: case 0xCD: case 0xA1: case 0x8C: case 0xA8: case 0x8A: case 0x8E:
    case 0xD4: case 0xA9: case 0x93: case 0x9E: case 0xA6: case 0xAA: case 0xAB:
      return true;
    default:
      return false;
  }
}

}  // namespace gronch
