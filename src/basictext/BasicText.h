// SPDX-License-Identifier: MIT
// BASIC's string and number semantics, which decide the output at the edges:
// 1-based positions, substrings past the end, VAL and
// the way BASIC prints a number. No locale is consulted anywhere.
#pragma once

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "basictext/Types.h"

namespace gronch {

inline int length(std::string_view t) { return static_cast<int>(t.size()); }

// Raises BasicError 5, BASIC's "Illegal function call".
[[noreturn]] void failIllegalFunctionCall();

// Code 0-255 of the first byte; an empty text raises BasicError 5.
inline int asciiOf(std::string_view t) {
  if (t.empty()) failIllegalFunctionCall();
  return static_cast<unsigned char>(t[0]);
}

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

// How many bytes of t basicVal reads: the leading blanks and the number
// itself; 0 when t begins with no number (no digit).
int basicValLength(std::string_view t);

// A number and how many bytes of the text it took.
struct BasicValRead {
  Number value;
  int length;  // 0 when t begins with no number
};

// The number at the start of t, read as BASIC's VAL reads it: blanks, TABs
// and LFs, sign, digits with a decimal point, an E or D exponent. No digit
// gives 0. Every text is read so; the inline functions below take a
// shortcut for a plain whole number, which gives the same.
Number basicValInFull(std::string_view t);
BasicValRead readBasicValInFull(std::string_view t);

namespace plainNumber {

// The digits at the start of eight bytes, most significant first, as a
// whole number: how many there are (8 when all are digits) and their value.
struct LeadingDigits {
  int count;
  std::uint32_t value;
};

// Eight bytes are tested at once: a byte is a digit when its high half is 3
// and adding 6 leaves it so. A carry out of a byte only comes from one above
// 0xF9, not a digit, and reaches only the bytes after it, which do not count.
inline LeadingDigits leadingDigitsOfEight(const char* p) {
  std::uint64_t eight;
  std::memcpy(&eight, p, sizeof eight);
  constexpr std::uint64_t highHalves = 0xF0F0F0F0F0F0F0F0, threes = 0x3030303030303030;
  const std::uint64_t notDigits =
      ((eight & highHalves) ^ threes) | (((eight + 0x0606060606060606) & highHalves) ^ threes);
  if (notDigits == 0) return {8, 0};
  const int count = std::countr_zero(notDigits) / 8;
  if (count == 0) return {0, 0};
  // The digits' values, moved up so that zeros stand in front of them, then
  // added up in pairs, fours and eights.
  std::uint64_t v = (eight & 0x0F0F0F0F0F0F0F0F) << (8 * (8 - count));
  v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FF;
  v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFF;
  v = (v * 10000 + (v >> 32)) & 0xFFFFFFFF;
  return {count, static_cast<std::uint32_t>(v)};
}

inline unsigned digitAt(const char* p) { return static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0'; }

// Most numbers read are line numbers: up to nine digits after the blanks,
// with nothing after them that could go on with the number. Their value is
// counted up in an integer, exactly as the full reading counts it in a
// double (nine digits never round). A text where no digit, sign or point
// follows the blanks holds no number and is answered here too; anything
// else is left to the full reading. A line starts with its number, so the
// blank test comes after the first digit test.
inline std::optional<BasicValRead> read(std::string_view t) {
  const char* const begin = t.data();
  const char* const end = begin + t.size();
  const char* p = begin;
  if (p < end && digitAt(p) > 9)
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n')) ++p;
  const auto goesOn = [end](const char* q) {
    return q < end && (digitAt(q) <= 9 || *q == '.' || *q == 'E' || *q == 'D');
  };
  // No digit, sign or point after the blanks: no number at all.
  const auto noNumber = [end](const char* q) { return q == end || (*q != '+' && *q != '-' && *q != '.'); };
  constexpr BasicValRead none{0, 0};
  // Up to seven digits at once, where eight bytes can be read.
  if constexpr (std::endian::native == std::endian::little) {
    if (end - p >= 8) {
      const LeadingDigits digits = leadingDigitsOfEight(p);
      if (digits.count == 0) return noNumber(p) ? std::optional(none) : std::nullopt;
      if (digits.count < 8) {
        // The byte after the digits, no digit itself, was read with them.
        const char after = p[digits.count];
        if (after == '.' || after == 'E' || after == 'D') return std::nullopt;
        return BasicValRead{static_cast<Number>(digits.value), static_cast<int>(p - begin) + digits.count};
      }
    }
  }
  const char* const first = p;
  const char* const last = end - p > 9 ? p + 9 : end;
  std::uint32_t whole = 0;
  for (; p < last; ++p) {
    const unsigned d = digitAt(p);
    if (d > 9) break;
    whole = whole * 10 + d;
  }
  if (p == first) return noNumber(p) ? std::optional(none) : std::nullopt;
  if (goesOn(p)) return std::nullopt;
  return BasicValRead{static_cast<Number>(whole), static_cast<int>(p - begin)};
}

}  // namespace plainNumber

// Inline for the passes, which read a number on every line.
inline Number basicVal(std::string_view t) {
  if (const auto plain = plainNumber::read(t)) return plain->value;
  return basicValInFull(t);
}
// The number and how many bytes of t it took: the leading blanks and the
// number itself; length 0 when t begins with no number.
inline BasicValRead readBasicVal(std::string_view t) {
  if (const auto plain = plainNumber::read(t)) return *plain;
  return readBasicValInFull(t);
}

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
