// SPDX-License-Identifier: MIT
// Finding the places in a text where one of a few pairs of letters stands:
// where the words a pass looks for can begin. Most places of a program line
// begin no such word, so where the machine can, sixteen places are tested
// at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "basictext/ByteBlock.h"

namespace gronch {

// Two letters side by side: the first two of a word.
using LetterPair = std::array<char, 2>;

namespace letterPairsDetail {

// Bit k set: p[k] and p[k + 1] are one of the pairs, k < 16, where here
// and next are the blocks at p and p + 1.
template <std::size_t n>
  requires(n > 0)
unsigned pairsInBlock(const ByteBlock& here, const ByteBlock& next, const std::array<LetterPair, n>& pairs) {
  const auto at = [&](const LetterPair& pair) { return here.equal(pair[0]) & next.equal(pair[1]); };
  // The places are gathered before their bits are taken, once.
  BytePlaces any = at(pairs[0]);
  for (std::size_t k = 1; k < n; ++k) any = any | at(pairs[k]);
  return any.bits();
}

// Calls visit(i) in ascending order for each place i < n - 1 whose bit
// blockBits(text + b) sets (bit i - b), until a visit returns true; returns
// whether one did. blockBits reads up to 17 bytes.
template <class BlockBits, class Visit>
bool visitBlocks(std::string_view text, BlockBits blockBits, Visit visit) {
  constexpr std::size_t blockSize = byteBlockSize;
  const char* const p = text.data();
  const std::size_t n = text.size();
  std::size_t i = 0;
  const auto visitBits = [&](std::size_t base, unsigned bits) {
    for (; bits != 0; bits &= bits - 1)
      if (visit(base + firstPlace(bits))) return true;
    return false;
  };
  for (; i + blockSize < n; i += blockSize)
    if (visitBits(i, blockBits(p + i))) return true;
  if (n > blockSize) {
    // The rest lies in the last 17 bytes: that block is tested in place, and
    // its places before i, tested already, are dropped.
    const std::size_t last = n - blockSize - 1;
    const unsigned done = (1u << (i - last)) - 1;
    return visitBits(last, blockBits(p + last) & ~done);
  }
  // A short text is read from a copy padded with NULs; its last place has
  // no byte after it.
  if (n < 2) return false;
  std::array<char, blockSize + 1> padded{};
  std::memcpy(padded.data(), p, n);
  return visitBits(0, blockBits(padded.data()) & ((1u << (n - 1)) - 1));
}

}  // namespace letterPairsDetail

// Calls visit(i) in ascending order for each i where text[i] and
// text[i + 1] are one of the pairs, until a visit returns true; returns
// whether one did. No pair may hold a NUL.
template <std::size_t n, class Visit>
bool findLetterPairs(std::string_view text, const std::array<LetterPair, n>& pairs, Visit visit) {
  using namespace letterPairsDetail;
  return visitBlocks(
      text, [&](const char* p) { return pairsInBlock(ByteBlock(p), ByteBlock(p + 1), pairs); }, visit);
}

// The same in any case: the pairs are given in lower-case letters and are
// found in upper, lower or mixed case.
template <std::size_t n, class Visit>
bool findLetterPairsInAnyCase(std::string_view text, const std::array<LetterPair, n>& lowerPairs,
                              Visit visit) {
  using namespace letterPairsDetail;
  return visitBlocks(
      text,
      [&](const char* p) {
        return pairsInBlock(ByteBlock(p).folded(), ByteBlock(p + 1).folded(), lowerPairs);
      },
      visit);
}

}  // namespace gronch
