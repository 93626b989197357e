// SPDX-License-Identifier: MIT
// The PC (code page 437) glyph of every byte, as UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gronch {

// Bytes 32-126 are themselves; 0-31 and 127-255 are their PC glyphs.
std::string_view cp437Utf8(std::uint8_t byte);
// The Unicode code point of the same glyph.
char32_t cp437CodePoint(std::uint8_t byte);

// text for a line of standard error: each control byte (0-31, 127) written
// as \xHH, so that a name typed with an escape sequence in it is shown,
// never obeyed, by the terminal behind standard error.
std::string escapedControlBytes(std::string_view text);

}  // namespace gronch
