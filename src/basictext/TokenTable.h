// SPDX-License-Identifier: MIT
// The keyword tokens of a tokenized BASIC program: one byte of 128 or more,
// or one of the prefix bytes 253, 254 and 255 followed by a second byte.
// A byte or pair missing from the table is no token.
#pragma once

#include <cstdint>
#include <string_view>

namespace gronch {

struct KeywordToken {
  uint16_t code;          // the byte, or the prefix * 256 + the second byte
  std::string_view text;  // as LIST writes it
};

// The keyword's text; empty when code is no token.
std::string_view keywordOf(uint16_t code);

inline bool isTokenPrefix(unsigned char byte) { return byte >= 0xFD; }

}  // namespace gronch
