// Finding the places in a text where one of a few letters is followed by one
// of a few others: the first two letters of the words a pass looks for. Most
// places of a program line begin no such word, so where the machine can,
// sixteen places are tested at a time.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gronch {

namespace letterPairsDetail {

#if defined(__SSE2__)
constexpr std::size_t blockSize = 16;

// 0xFF in each byte of block that equals one of the letters, 0 elsewhere.
template <std::size_t n>
__m128i matchesAny(__m128i block, const std::array<char, n>& letters) {
  __m128i any = _mm_setzero_si128();
  for (const char letter : letters) any = _mm_or_si128(any, _mm_cmpeq_epi8(block, _mm_set1_epi8(letter)));
  return any;
}

// Bit k set: p[k] is among firsts and p[k + 1] among seconds, k < 16. It
// reads p[0..16].
template <std::size_t f, std::size_t s>
unsigned pairsInBlock(const char* p, const std::array<char, f>& firsts, const std::array<char, s>& seconds) {
  const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
  const __m128i both = _mm_and_si128(matchesAny(here, firsts), matchesAny(next, seconds));
  return static_cast<unsigned>(_mm_movemask_epi8(both));
}
#endif

}  // namespace letterPairsDetail

// Calls visit(i) in ascending order for each i where text[i] is among
// firsts and text[i + 1] among seconds, until a visit returns true; returns
// whether one did. Neither set may hold a NUL.
template <std::size_t f, std::size_t s, class Visit>
bool findLetterPairs(std::string_view text, const std::array<char, f>& firsts,
                     const std::array<char, s>& seconds, Visit visit) {
  const char* const p = text.data();
  const std::size_t n = text.size();
  std::size_t i = 0;
#if defined(__SSE2__)
  using namespace letterPairsDetail;
  const auto visitBits = [&](unsigned bits) {
    for (; bits != 0; bits &= bits - 1)
      if (visit(i + static_cast<std::size_t>(__builtin_ctz(bits)))) return true;
    return false;
  };
  for (; i + blockSize < n; i += blockSize)
    if (visitBits(pairsInBlock(p + i, firsts, seconds))) return true;
  // The last block is read from a copy padded with NULs, which pair with
  // nothing.
  std::array<char, blockSize + 1> last{};
  std::memcpy(last.data(), p + i, n - i);
  return visitBits(pairsInBlock(last.data(), firsts, seconds));
#else
  const auto among = [](const auto& letters, char c) {
    return std::find(letters.begin(), letters.end(), c) != letters.end();
  };
  for (; i + 1 < n; ++i)
    if (among(firsts, p[i]) && among(seconds, p[i + 1]) && visit(i)) return true;
  return false;
#endif
}

}  // namespace gronch
