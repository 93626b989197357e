// SPDX-License-Identifier: MIT
#include "tokens/Keywords.h"

#include <array>
#include <cstring>

#include "basictext/TokenTable.h"

namespace gronch {
namespace {

// An open-addressed table of the keywords that begin with a letter, by a
// hash of their text: each word of a line is looked up, so the lookup is a
// multiplication and, mostly, one comparison.
struct Slot {
  std::uint64_t head = 0, tail = 0;  // the text, eight letters to a word
  std::uint16_t token = 0;
};
constexpr unsigned slotBits = 9;

struct Packed {
  std::uint64_t head, tail;
};

Packed packed(std::string_view text) {
  char bytes[16] = {};
  std::memcpy(bytes, text.data(), text.size());
  Packed p;
  std::memcpy(&p.head, bytes, 8);
  std::memcpy(&p.tail, bytes + 8, 8);
  return p;
}

unsigned slotOf(const Packed& p) {
  return static_cast<unsigned>(((p.head ^ (p.tail * 0x2545F4914F6CDD1Dull)) * 0x9E3779B97F4A7C15ull) >>
                               (64 - slotBits));
}

struct Table {
  std::array<Slot, 1u << slotBits> slots{};
  Table() {
    const auto take = [&](std::uint16_t code) {
      const std::string_view text = keywordOf(code);
      if (text.empty() || text[0] < 'A' || text[0] > 'Z') return;
      const Packed p = packed(text);
      unsigned s = slotOf(p);
      while (slots[s].token != 0) s = (s + 1) & ((1u << slotBits) - 1);
      slots[s] = {p.head, p.tail, code};
    };
    for (unsigned code = 0x80; code <= 0xFF; ++code) take(static_cast<std::uint16_t>(code));
    for (unsigned prefix = 0xFD; prefix <= 0xFF; ++prefix)
      for (unsigned second = 0x80; second <= 0xFF; ++second)
        take(static_cast<std::uint16_t>(prefix << 8 | second));
  }
};

const Table table;

KeywordBeginnings beginningsOf(const Table& t) {
  KeywordBeginnings b;
  for (const Slot& slot : t.slots) {
    if (slot.token == 0) continue;
    const auto first = static_cast<unsigned char>(slot.head & 0xFF);
    const auto second = static_cast<unsigned char>(slot.head >> 8 & 0xFF);
    const unsigned k = KeywordBeginnings::indexOf(first, second);
    b.bits[k >> 6] |= std::uint64_t{1} << (k & 63);
  }
  return b;
}

}  // namespace

const KeywordBeginnings keywordBeginnings = beginningsOf(table);

std::uint16_t keywordToken(std::string_view upperText) {
  if (upperText.empty() || upperText.size() > 10) return 0;
  const Packed p = packed(upperText);
  return keywordToken(p.head, p.tail);
}

std::uint16_t keywordToken(std::uint64_t head, std::uint64_t tail) {
  const Packed p{head, tail};
  for (unsigned s = slotOf(p);; s = (s + 1) & ((1u << slotBits) - 1)) {
    const Slot& slot = table.slots[s];
    if (slot.token == 0) return 0;
    if (slot.head == p.head && slot.tail == p.tail) return slot.token;
  }
}

}  // namespace gronch
