// SPDX-License-Identifier: MIT
// Decimal constants of a program line in the interpreter's binary floating
// point: a single holds a 24-bit mantissa and a double a 56-bit one, each
// with an exponent byte (Microsoft's binary format, least significant byte
// first, the mantissa's top bit standing for the sign; an exponent byte of 0
// is zero).
//
// The interpreter does not round the exact value: it cuts the digits short to
// the target's width and carries them in a mantissa eight bits wider (32 or
// 64 bits), applies the decimal exponent one power of ten at a time, each
// step with its own way of losing bits (times 10 keeps a mark of what it
// drops, times 0.1 cuts short with a 0.1 a hair too small), and rounds to
// the target at the end, ties to even. Digits worth 2^127 or more come out
// as the largest number, whatever the exponent. A zero mantissa is not
// special to it: 0E3 comes out as a tiny number, not as zero. Values past
// the largest number come out as the largest; values below the smallest
// come out as zero.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace gronch {

// The digits of a decimal constant, leading zeros included, without the
// point, and the power of ten that the last digit stands for (1.25E3 is
// "125" and 1).
struct DecimalDigits {
  std::string_view digits;
  int exponent = 0;
};

std::array<std::uint8_t, 4> singleOf(const DecimalDigits& d);
std::array<std::uint8_t, 8> doubleOf(const DecimalDigits& d);

}  // namespace gronch
