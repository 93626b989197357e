// BASIC's string and number semantics, which decide the output at the edges:
// 1-based positions, substrings past the end, VAL and
// the way BASIC prints a number. No locale is consulted anywhere.
#pragma once

#include <charconv>
#include <string_view>

#include "basictext/Types.h"

namespace gronch {

inline int length(std::string_view t) { return static_cast<int>(t.size()); }

// Code 0-255 of the first byte; an empty text raises BasicError 5.
int asciiOf(std::string_view t);

// Up to count bytes from 1-based start; empty when start lies past the end.
std::string_view midText(std::string_view t, int start, int count);
std::string_view midText(std::string_view t, int start);
std::string_view rightText(std::string_view t, int n);

// 1-based position of pattern at or after start, 0 when absent.
int instr(int start, std::string_view t, std::string_view pattern);
inline int instr(std::string_view t, std::string_view pattern) { return instr(1, t, pattern); }

Text concat(std::string_view a, std::string_view b);

// Lowers codes 97-122 by 32; every other byte is unchanged.
Text upperAscii(std::string_view t);

// The number at the start of t, read as BASIC's VAL reads it: blanks, TABs
// and LFs, sign, digits with a decimal point, an E or D exponent. No digit
// gives 0.
Number basicVal(std::string_view t);
// How many bytes of t basicVal reads: the leading blanks and the number
// itself; 0 when t begins with no number (no digit).
int basicValLength(std::string_view t);
// Both at once, from one reading of t.
struct BasicValRead {
  Number value;
  int length;  // 0 when t begins with no number
};
BasicValRead readBasicVal(std::string_view t);

// A number as the screen shows it: a blank or "-", the digits, one blank.
Text numberText(Number x);

// The same text, put into out without allocating; returns its length. The
// longest (a sign, 15 digits or 7 digits with an exponent, a blank) fits.
inline constexpr int numberTextCapacity = 24;
int formatAnyNumber(Number x, char* out);

// Inline for the screen, which writes a number for every scanned character:
// whole numbers below 65,536 (positions, counts, line numbers) go straight
// to to_chars; every other value takes the general routine.
inline int formatNumber(Number x, char* out) {
  if (x >= 0 && x < 65536) {
    const auto whole = static_cast<unsigned>(x);
    if (whole == x) {
      out[0] = ' ';
      char* end = std::to_chars(out + 1, out + numberTextCapacity, whole).ptr;
      *end++ = ' ';
      return static_cast<int>(end - out);
    }
  }
  return formatAnyNumber(x, out);
}

// An error number as the trap shows it: a blank, then the digits.
Text errorNumberText(int n);

}  // namespace gronch
