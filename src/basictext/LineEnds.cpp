// SPDX-License-Identifier: MIT
#include "basictext/LineEnds.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace gronch {
namespace {

bool endsLine(char c) { return c == '\r' || c == '\n' || c == endOfFileMark; }

std::uint64_t lineEndsPlainly(const char* block, std::size_t n) {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (endsLine(block[i])) bits |= std::uint64_t{1} << i;
  return bits;
}

// The bits of the last block when it is short (rest bytes at block): it may
// not be read past its end.
void findInShortBlock(const char* block, std::size_t rest, std::uint64_t* ends) {
  if (rest != 0) *ends = lineEndsPlainly(block, rest);
}

#if defined(__x86_64__)

// LF (0x0A) and Ctrl-Z (0x1A) differ only in bit 4: one comparison of the
// bytes with that bit set finds both, a second finds CR.
std::uint64_t blockEndsSse2(const char* block) {
  const __m128i bit4 = _mm_set1_epi8(0x10), lfOrMark = _mm_set1_epi8(0x1a), cr = _mm_set1_epi8('\r');
  std::uint64_t bits = 0;
  for (int part = 0; part < 4; ++part) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
    const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(v, bit4), lfOrMark), _mm_cmpeq_epi8(v, cr));
    bits |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(hit))} << (16 * part);
  }
  return bits;
}

__attribute__((target("avx2"))) std::uint64_t blockEndsAvx2(const char* block) {
  const __m256i bit4 = _mm256_set1_epi8(0x10), lfOrMark = _mm256_set1_epi8(0x1a), cr = _mm256_set1_epi8('\r');
  std::uint64_t bits = 0;
  for (int half = 0; half < 2; ++half) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32 * half));
    const __m256i hit =
        _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_or_si256(v, bit4), lfOrMark), _mm256_cmpeq_epi8(v, cr));
    bits |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(hit))} << (32 * half);
  }
  return bits;
}

#endif

}  // namespace

void findLineEndsPlainly(const char* bytes, std::size_t size, std::uint64_t* ends) {
  const char* const last = bytes + size / lineEndBlock * lineEndBlock;
  for (const char* block = bytes; block != last; block += lineEndBlock) *ends++ = lineEndsPlainly(block, lineEndBlock);
  findInShortBlock(last, size % lineEndBlock, ends);
}

#if defined(__x86_64__)

void findLineEndsSse2(const char* bytes, std::size_t size, std::uint64_t* ends) {
  const char* const last = bytes + size / lineEndBlock * lineEndBlock;
  for (const char* block = bytes; block != last; block += lineEndBlock) *ends++ = blockEndsSse2(block);
  findInShortBlock(last, size % lineEndBlock, ends);
}

__attribute__((target("avx2"))) void findLineEndsAvx2(const char* bytes, std::size_t size, std::uint64_t* ends) {
  const char* const last = bytes + size / lineEndBlock * lineEndBlock;
  for (const char* block = bytes; block != last; block += lineEndBlock) *ends++ = blockEndsAvx2(block);
  findInShortBlock(last, size % lineEndBlock, ends);
}

bool hasAvx2() { return __builtin_cpu_supports("avx2"); }

void findLineEnds(const char* bytes, std::size_t size, std::uint64_t* ends) {
  // The processor is asked once; the wider vectors halve the work.
  static const bool avx2 = hasAvx2();
  if (avx2)
    findLineEndsAvx2(bytes, size, ends);
  else
    findLineEndsSse2(bytes, size, ends);
}

#else

void findLineEnds(const char* bytes, std::size_t size, std::uint64_t* ends) {
  findLineEndsPlainly(bytes, size, ends);
}

#endif

}  // namespace gronch
