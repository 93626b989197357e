// SPDX-License-Identifier: MIT
// A program line in the interpreter's tokenized form, as its LOAD of an ASCII
// program stores it and its SAVE writes it: the line number as two bytes,
// keywords as tokens, numbers in binary, names and the rest as characters,
// strings, remarks and DATA as typed. The rules are the interpreter's own,
// found by experiment; docs/tokenized-format.md ("From text to tokens") lists them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gronch {

// Whether the interpreter's LOAD takes the line. A line it does not take
// ends the loading: no later line of the file is read.
enum class LineLoad : unsigned char {
  loads,
  blank,       // nothing but blanks: skipped, the loading goes on
  noNumber,    // a statement without a line number
  onlyNumber,  // a line number with nothing (or only blanks) after it
  tooLong,     // more than 255 bytes
  overflow,    // a &H or &O constant above 65535
  unreadable,  // an octal constant with a blank between its digits
};

struct TokenizedLine {
  LineLoad load = LineLoad::blank;
  std::uint16_t number = 0;
  // The stored bytes after the line number, without the 0 that ends them.
  // A line that does not load has them too, as far as they can be read (a
  // line without a number: all of it), for comparing it.
  std::string tokens;
};

// Tokenizes one line of an ASCII program, without its line end, into line;
// line.tokens keeps its capacity from call to call.
void tokenizeLine(std::string_view ascii, TokenizedLine& line);

// The token bytes of the keywords the rules name.
namespace token {
inline constexpr unsigned char lineNumber = 0x0E;  // then the number, 2 bytes
inline constexpr unsigned char octal = 0x0B, hex = 0x0C;
inline constexpr unsigned char byteInteger = 0x0F;  // 10 to 255, 1 byte
inline constexpr unsigned char smallIntegerBase = 0x11;  // 0 to 9 are 0x11 to 0x1A
inline constexpr unsigned char integer = 0x1C, single = 0x1D, doubleNumber = 0x1F;
inline constexpr unsigned char data = 0x84, gotoWord = 0x89, ifWord = 0x8B, gosub = 0x8D;
inline constexpr unsigned char returnWord = 0x8E, rem = 0x8F, print = 0x91, elseWord = 0xA1;
inline constexpr unsigned char deleteWord = 0xA9, whileWord = 0xB1, fn = 0xD1, usr = 0xD0;
inline constexpr unsigned char erl = 0xD4, remarkMark = 0xD9, plus = 0xE9;
inline constexpr unsigned char chainPrefix = 0xFE, chain = 0x8C;  // CHAIN is FE 8C
}  // namespace token

// How many bytes the number token starting with `first` takes, itself
// included; 0 when `first` starts no number.
inline int numberTokenLength(unsigned char first) {
  if (first >= 0x11 && first <= 0x1A) return 1;
  switch (first) {
    case 0x0B: case 0x0C: case 0x0E: case 0x1C: return 3;
    case 0x0F: return 2;
    case 0x1D: return 5;
    case 0x1F: return 9;
    default: return 0;
  }
}

}  // namespace gronch
