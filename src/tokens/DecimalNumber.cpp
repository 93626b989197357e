// SPDX-License-Identifier: MIT
#include "tokens/DecimalNumber.h"

#include <algorithm>
#include <cstdlib>

namespace gronch {
namespace {

// 128-bit arithmetic, a GCC and Clang extension, for numbers of more than 19
// digits.
__extension__ typedef unsigned __int128 Wide;

// A number while it is converted: mantissa * 2^exponent.
struct Working {
  std::uint64_t mantissa = 0;
  int exponent = 0;
};

int bitLength(Wide v) {
  int n = 0;
  while (v != 0) {
    v >>= 1;
    ++n;
  }
  return n;
}

// `v` (not 0) with its top bit moved to bit `bits - 1`: cut short, not
// rounded, when it is longer.
Working normalized(Wide v, int exponent, int bits) {
  const int drop = bitLength(v) - bits;
  if (drop <= 0) return {static_cast<std::uint64_t>(v << -drop), exponent + drop};
  return {static_cast<std::uint64_t>(v >> drop), exponent + drop};
}

// The digits as a whole number cut short to `bits` significant bits (0 for
// no digit but zeros): the interpreter keeps no more of a long number.
Working truncatedNumberOf(std::string_view digits, int bits) {
  if (digits.size() <= 19) {  // the usual number fits 64 bits
    std::uint64_t v = 0;
    for (char c : digits) v = v * 10 + static_cast<unsigned>(c - '0');
    return v == 0 ? Working{} : normalized(v, 0, bits);
  }
  // Base 2^32 digits, least significant first: a line holds at most 255
  // decimal digits, some 850 bits.
  std::uint32_t limbs[28] = {};
  int used = 0;
  for (char c : digits) {
    std::uint64_t carry = static_cast<unsigned>(c - '0');
    for (int i = 0; i < used; ++i) {
      const std::uint64_t v = std::uint64_t{limbs[i]} * 10 + carry;
      limbs[i] = static_cast<std::uint32_t>(v);
      carry = v >> 32;
    }
    if (carry != 0 && used < 28) limbs[used++] = static_cast<std::uint32_t>(carry);
  }
  while (used > 0 && limbs[used - 1] == 0) --used;
  if (used == 0) return {};
  // The top three limbs hold the 64 bits wanted and more.
  Wide top = 0;
  const int from = std::max(used - 3, 0);
  for (int i = used - 1; i >= from; --i) top = top << 32 | limbs[i];
  return normalized(top, 32 * from, bits);
}

// One power of ten on a working mantissa of `Bits` bits, the top one set, as
// the interpreter applies it (measured, see docs/tokenized-format.md).
template <int Bits>
struct PowerStep {
  static constexpr std::uint64_t top = std::uint64_t{1} << (Bits - 1);

  // Times 10 is times 1.25, then times 8: the quarter's two bits that fall
  // out of the register leave a mark in the last bit; the bit lost when the
  // sum carries leaves none.
  static void timesTen(Working& x) {
    const std::uint64_t m = x.mantissa;
    std::uint64_t sum = m + (m >> 2);
    x.exponent += 3;
    bool carried;
    if constexpr (Bits == 64)
      carried = sum < m;  // the sum wrapped around
    else
      carried = (sum >> Bits) != 0;
    if (carried) {
      sum = sum >> 1 | top;
      ++x.exponent;
    }
    x.mantissa = sum | ((m & 3) != 0 ? 1 : 0);
  }

  // Times 0.1 is times 0.8, then divided by 8, with 0.8 a hair short of its
  // value and the product cut short: floor((4m - 1) / 5), one less than
  // the exact 4m/5 where that is whole. When the product lost its top bit,
  // a 0 enters at the bottom.
  static void timesTenth(Working& x) {
    const std::uint64_t m = x.mantissa;
    std::uint64_t q = 4 * (m / 5) + m % 5 - 1;
    x.exponent -= 3;
    if (q < top) {
      q <<= 1;
      --x.exponent;
    }
    x.mantissa = q;
  }
};

// Powers of ten beyond this take every number past the largest or below the
// smallest one; the steps stop there.
constexpr int exponentLimit = 400;

// A number of the digits at or past 2^127 is past the largest number
// whatever the exponent: the interpreter gathers the digits in the format.
constexpr int largestBitLength = 127;

template <size_t Bytes>
std::array<std::uint8_t, Bytes> largest() {
  std::array<std::uint8_t, Bytes> bytes{};
  bytes.fill(0xFF);
  bytes[Bytes - 2] = 0x7F;
  return bytes;
}

template <size_t Bytes>
std::array<std::uint8_t, Bytes> encoded(const DecimalDigits& d) {
  constexpr int target = static_cast<int>(Bytes) * 8 - 8;  // mantissa bits: 24 or 56
  constexpr int width = target + 8;                          // the working mantissa: 32 or 64
  using Step = PowerStep<width>;

  Working x = truncatedNumberOf(d.digits, target);
  // A zero mantissa takes the power of ten's mantissa and an exponent 0x81
  // below it.
  const bool zero = x.mantissa == 0;
  if (zero) {
    if (d.exponent <= 0) return {};
    x = {std::uint64_t{1} << (target - 1), -(target - 1)};
  }
  if (x.exponent + target > largestBitLength) return largest<Bytes>();
  x = {x.mantissa << (width - target), x.exponent - (width - target)};
  const int steps = std::min(std::abs(d.exponent), exponentLimit);
  for (int i = 0; i < steps; ++i) {
    if (d.exponent > 0)
      Step::timesTen(x);
    else
      Step::timesTenth(x);
  }

  // Rounded to the target, ties to even.
  constexpr int drop = width - target;
  std::uint64_t kept = x.mantissa >> drop;
  const std::uint64_t rest = x.mantissa & ((std::uint64_t{1} << drop) - 1);
  constexpr std::uint64_t half = std::uint64_t{1} << (drop - 1);
  int exponent = x.exponent + drop;
  if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
  if (kept >> target != 0) {
    kept >>= 1;
    ++exponent;
  }

  // Past the largest number is the largest, below the smallest is zero.
  const int exponentByte = exponent + target + 128 - (zero ? 0x81 : 0);
  if (exponentByte <= 0) return {};
  if (exponentByte > 255) return largest<Bytes>();
  std::array<std::uint8_t, Bytes> bytes{};
  // The top bit is implied: it holds the sign, here always positive.
  const std::uint64_t m = kept & ~(std::uint64_t{1} << (target - 1));
  for (size_t i = 0; i + 1 < Bytes; ++i) bytes[i] = static_cast<std::uint8_t>(m >> (8 * i));
  bytes[Bytes - 1] = static_cast<std::uint8_t>(exponentByte);
  return bytes;
}

}  // namespace

std::array<std::uint8_t, 4> singleOf(const DecimalDigits& d) { return encoded<4>(d); }
std::array<std::uint8_t, 8> doubleOf(const DecimalDigits& d) { return encoded<8>(d); }

}  // namespace gronch
