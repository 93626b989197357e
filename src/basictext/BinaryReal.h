// SPDX-License-Identifier: MIT
// Real constants of a tokenized program: a single in 4 bytes or a double in
// 8, in the interpreter's binary format (docs/tokenized-format.md, "Single
// and double precision"), and the text an ASCII program holds for them.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace gronch {

// The text for the constant `bytes` (4 bytes: a single, 8: a double): the
// interpreter's own listing of it when that text reads back as the very
// same value and type, else the nearest text that does. A negative
// constant has its "-" in front; zero is "0!" or "0#".
std::string realConstantText(std::span<const uint8_t> bytes);

}  // namespace gronch
