// SPDX-License-Identifier: MIT
// Numbers in the binary floating-point format of the PC interpreter, as its
// LIST writes them. A single holds 3 mantissa bytes and an exponent byte, a
// double 7 mantissa bytes and an exponent byte, least significant first; the
// top bit of the last mantissa byte is the sign, an exponent of 0 is zero.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace gronch {

// The value in decimal: up to 7 digits (single) or 16 (double), in E or D
// notation where the point would lie outside them, with "!" after a single
// and "#" after a double written without a point or exponent, and "#" also
// after a double written with a point.
std::string listedSingle(const std::array<uint8_t, 4>& bytes);
std::string listedDouble(const std::array<uint8_t, 8>& bytes);

}  // namespace gronch
