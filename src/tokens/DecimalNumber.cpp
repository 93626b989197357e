// SPDX-License-Identifier: MIT
#include "tokens/DecimalNumber.h"

#include <algorithm>

namespace gronch {
namespace {

// 128-bit arithmetic, a GCC and Clang extension: a working mantissa times 0.1
// takes up to 128 bits.
__extension__ typedef unsigned __int128 Wide;

// A number while it is converted: mantissa * 2^exponent, the mantissa
// holding exactly `width` significant bits (or 0).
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

// Rounds value * 2^exponent to `width` bits, ties to even.
Working rounded(Wide value, int exponent, int width) {
  if (value == 0) return {};
  const int drop = bitLength(value) - width;
  if (drop <= 0) return {static_cast<std::uint64_t>(value << -drop), exponent + drop};
  Wide kept = value >> drop;
  const Wide rest = value - (kept << drop);
  const Wide half = Wide{1} << (drop - 1);
  if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
  int e = exponent + drop;
  if (bitLength(kept) > width) {
    kept >>= 1;
    ++e;
  }
  return {static_cast<std::uint64_t>(kept), e};
}

// The digits as a whole number cut short to `bits` significant bits, as
// mantissa * 2^exponent: the interpreter keeps no more of a long number.
Working truncatedNumberOf(std::string_view digits, int bits) {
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
  const int exponent = 32 * from;
  const int drop = bitLength(top) - bits;
  if (drop <= 0) return {static_cast<std::uint64_t>(top << -drop), exponent + drop};
  return {static_cast<std::uint64_t>(top >> drop), exponent + drop};
}

// Powers of ten beyond this take every number past the largest or below the
// smallest one; the steps stop there.
constexpr int exponentLimit = 400;

template <size_t Bytes>
std::array<std::uint8_t, Bytes> encoded(const DecimalDigits& d) {
  constexpr int target = static_cast<int>(Bytes) * 8 - 8;  // mantissa bits: 24 or 56
  constexpr int width = target + 8;                          // the working mantissa
  // 0.1 cut short to the working width: 0.8 * 2^width, times 2^-(width+3).
  constexpr Wide tenthMantissa = ((Wide{1} << width) * 4) / 5;

  Working x = truncatedNumberOf(d.digits, target);
  // A zero mantissa takes the power of ten's mantissa and an exponent 0x81
  // below it.
  const bool zero = x.mantissa == 0;
  if (zero) {
    if (d.exponent <= 0) return {};
    x = {1, 0};
  }
  x = rounded(x.mantissa, x.exponent, width);
  const int steps = std::min(std::abs(d.exponent), exponentLimit);
  for (int i = 0; i < steps; ++i) {
    if (d.exponent > 0)
      x = rounded(Wide{x.mantissa} * 10, x.exponent, width);
    else
      x = rounded(Wide{x.mantissa} * tenthMantissa, x.exponent - (width + 3), width);
  }
  const Working r = rounded(x.mantissa, x.exponent, target);

  std::array<std::uint8_t, Bytes> bytes{};
  // A zero mantissa comes out 0x81 below the power of ten; past the largest
  // number is the largest, below the smallest is zero.
  const int exponentByte = r.exponent + target + 128 - (zero ? 0x81 : 0);
  if (exponentByte <= 0) return {};
  if (exponentByte > 255) {
    bytes.fill(0xFF);
    bytes[Bytes - 2] = 0x7F;
    return bytes;
  }
  // The top bit is implied: it holds the sign, here always positive.
  const std::uint64_t m = r.mantissa & ~(std::uint64_t{1} << (target - 1));
  for (size_t i = 0; i + 1 < Bytes; ++i) bytes[i] = static_cast<std::uint8_t>(m >> (8 * i));
  bytes[Bytes - 1] = static_cast<std::uint8_t>(exponentByte);
  return bytes;
}

}  // namespace

std::array<std::uint8_t, 4> singleOf(const DecimalDigits& d) { return encoded<4>(d); }
std::array<std::uint8_t, 8> doubleOf(const DecimalDigits& d) { return encoded<8>(d); }

}  // namespace gronch
