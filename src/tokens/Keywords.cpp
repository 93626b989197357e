// SPDX-License-Identifier: MIT
#include "tokens/Keywords.h"

#include <array>
#include <cstring>

#include "basictext/TokenTable.h"

namespace gronch {
namespace {

using Slot = KeywordSlot;
constexpr unsigned slotBits = keywordSlotBits;

struct Packed {
  std::uint64_t head, tail;
};

// The text must be at most 16 bytes, since the copy has no bound of its own; the zeros after it
// make equal texts give equal words.
Packed packed(std::string_view text) {
  char bytes[16] = {};
  std::memcpy(bytes, text.data(), text.size());
  Packed p;
  std::memcpy(&p.head, bytes, 8);
  std::memcpy(&p.tail, bytes + 8, 8);
  return p;
}

unsigned slotOf(const Packed& p) { return keywordSlotOf(p.head, p.tail); }

// Filled by the same probing that keywordToken follows, wrapping at the last slot. At least one
// slot must stay free, as a lookup of an unknown word ends only at token 0.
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
    // Should two codes share a text, the one taken first is found.
    for (unsigned code = 0x80; code <= 0xFF; ++code) take(static_cast<std::uint16_t>(code));
    for (unsigned prefix = 0xFD; prefix <= 0xFF; ++prefix)
      for (unsigned second = 0x80; second <= 0xFF; ++second)
        take(static_cast<std::uint16_t>(prefix << 8 | second));
  }
};

// Must stand before the two constants built from it below: they are initialized in order of
// definition.
const Table table;

KeywordBeginnings beginningsOf(const Table& t) {
  KeywordBeginnings b;
  for (const Slot& slot : t.slots) {
    if (slot.token == 0) continue;
    const auto first = static_cast<unsigned char>(slot.head & 0xFF);
    const auto second = static_cast<unsigned char>(slot.head >> 8 & 0xFF);
    const unsigned k = KeywordBeginnings::indexOf(first, second);
    // FN gives 6 * 128 + 78 = 846: bit 14 of word 13.
    b.bits[k >> 6] |= std::uint64_t{1} << (k & 63);
  }
  return b;
}

}  // namespace

const KeywordBeginnings keywordBeginnings = beginningsOf(table);
const std::array<KeywordSlot, 1u << keywordSlotBits> keywordSlots = table.slots;

std::uint16_t keywordToken(std::string_view upperText) {
  // Also keeps the text within the 16 bytes of packed.
  if (upperText.empty() || upperText.size() > 10) return 0;
  const Packed p = packed(upperText);
  return keywordToken(p.head, p.tail);
}

}  // namespace gronch
