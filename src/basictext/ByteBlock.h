// SPDX-License-Identifier: MIT
// Sixteen bytes of a line looked at together: which of them equal a given
// character, as one bit each. Most characters of a program line need no
// closer look than a copy, so the rewriter and the word searches find the
// few that do a block at a time. Where the machine has no 16-byte compare, the bits are gathered
// one byte after the other.
#pragma once

#include <bit>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gronch {

inline constexpr std::size_t byteBlockSize = 16;

// Copies a whole block; the caller makes sure both sides hold sixteen bytes.
inline void copyByteBlock(char* to, const char* from) { std::memcpy(to, from, byteBlockSize); }

// The bit that tells a lower-case ASCII letter from its upper-case one.
inline constexpr char caseBit = 0x20;

#if defined(__SSE2__)

// A set of the places 0..15 of a block; bits() gives place k as bit k.
class BytePlaces {
 public:
  explicit BytePlaces(__m128i v) : v_(v) {}
  BytePlaces operator|(BytePlaces o) const { return BytePlaces(_mm_or_si128(v_, o.v_)); }
  BytePlaces operator&(BytePlaces o) const { return BytePlaces(_mm_and_si128(v_, o.v_)); }
  unsigned bits() const { return static_cast<unsigned>(_mm_movemask_epi8(v_)); }

 private:
  __m128i v_;
};

class ByteBlock {
 public:
  explicit ByteBlock(const char* p) : v_(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))) {}
  BytePlaces equal(char c) const { return BytePlaces(_mm_cmpeq_epi8(v_, _mm_set1_epi8(c))); }
  // Every byte with its case bit (0x20) set: an upper-case letter becomes
  // its lower-case one, and no other byte becomes a lower-case letter, so
  // comparing with a lower-case letter finds the letter in either case.
  ByteBlock folded() const { return ByteBlock(_mm_or_si128(v_, _mm_set1_epi8(caseBit))); }

 private:
  explicit ByteBlock(__m128i v) : v_(v) {}
  __m128i v_;
};

#else

class BytePlaces {
 public:
  explicit BytePlaces(unsigned bits) : bits_(bits) {}
  BytePlaces operator|(BytePlaces o) const { return BytePlaces(bits_ | o.bits_); }
  BytePlaces operator&(BytePlaces o) const { return BytePlaces(bits_ & o.bits_); }
  unsigned bits() const { return bits_; }

 private:
  unsigned bits_;
};

class ByteBlock {
 public:
  explicit ByteBlock(const char* p) : p_(p) {}
  BytePlaces equal(char c) const {
    unsigned bits = 0;
    for (std::size_t k = 0; k < byteBlockSize; ++k)
      if (static_cast<char>(p_[k] | fold_) == c) bits |= 1u << k;
    return BytePlaces(bits);
  }
  // See the 16-byte form.
  ByteBlock folded() const { return ByteBlock(p_, caseBit); }

 private:
  ByteBlock(const char* p, char fold) : p_(p), fold_(fold) {}
  const char* p_;
  char fold_ = 0;
};

#endif

// The lowest place in a non-empty set of bits.
inline std::size_t firstPlace(unsigned bits) {
  return static_cast<unsigned>(std::countr_zero(bits));  // unsigned: no sign to extend
}

}  // namespace gronch
