// SPDX-License-Identifier: MIT
// The keywords by their text, for the tokenizer: the reverse of the token
// table.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace gronch {

// The token of a keyword written in capitals (LEFT$, TAB(, PRINT); 0 when
// the text is no keyword. Keywords have at most 9 letters and a $ or (.
std::uint16_t keywordToken(std::string_view upperText);

// An open-addressed table of the keywords that begin with a letter, by a
// hash of their text: each word of a line is looked up, so the lookup is a
// multiplication and, mostly, one comparison, inline.
struct KeywordSlot {
  std::uint64_t head = 0, tail = 0;  // the text, eight letters to a word
  std::uint16_t token = 0;
};
inline constexpr unsigned keywordSlotBits = 9;
extern const std::array<KeywordSlot, 1u << keywordSlotBits> keywordSlots;
inline unsigned keywordSlotOf(std::uint64_t head, std::uint64_t tail) {
  return static_cast<unsigned>(((head ^ (tail * 0x2545F4914F6CDD1Dull)) * 0x9E3779B97F4A7C15ull) >>
                               (64 - keywordSlotBits));
}

// The same for a text of at most 16 bytes packed into two words, its first
// byte lowest, zeros after it.
inline std::uint16_t keywordToken(std::uint64_t head, std::uint64_t tail) {
  for (unsigned s = keywordSlotOf(head, tail);; s = (s + 1) & ((1u << keywordSlotBits) - 1)) {
    const KeywordSlot& slot = keywordSlots[s];
    if (slot.token == 0) return 0;
    if (slot.head == head && slot.tail == tail) return slot.token;
  }
}

// The first two characters of the keywords that begin with a letter, as a
// set of bits: a word whose first two characters (its one letter and 0, or
// its letter and the $ or ( after it) are not in it is no keyword, and
// most names are looked up no further. The letter in capitals.
struct KeywordBeginnings {
  std::array<std::uint64_t, 64> bits{};
  static unsigned indexOf(unsigned char first, unsigned char second) {
    return (first & 31u) << 7 | (second & 127u);
  }
  bool has(unsigned char first, unsigned char second) const {
    const unsigned k = indexOf(first, second);
    return (bits[k >> 6] >> (k & 63)) & 1;
  }
};
extern const KeywordBeginnings keywordBeginnings;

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
