// SPDX-License-Identifier: MIT
// A line's number as the interpreter's loader reads it. Before it, blanks,
// TABs and line feeds are skipped; between its digits, blanks and TABs (10 10
// REM is line 1010); it has at most five digits and is at most 65529, and
// the digit that would go past either begins the statement text (65530 END
// is line 6553, its text 0 END). A program as LIST writes it holds a plain
// number followed by a blank and no digit, which is read at once.
#pragma once

#include <cstddef>
#include <string_view>

#include "basictext/BasicText.h"
#include "basictext/Types.h"

namespace gronch {

struct LoadedLineNumber {
  LineNumber number;
  // The index after the number's last digit; 0 when the line begins with no
  // digit (after the skipped characters), and then the number is what VAL
  // reads there.
  std::size_t end;
};

constexpr unsigned highestLoadedLine = 65529;
constexpr int loadedLineDigits = 5;

// Around and between the digits of a line number the interpreter skips
// TABs as it skips blanks.
inline bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }
inline bool isBlankOrTabAt(std::string_view line, std::size_t i) {
  return i < line.size() && isBlankOrTab(line[i]);
}

LoadedLineNumber loadedLineNumberInFull(std::string_view line);

// Whether the plain number VAL read from `line`, `read` bytes of it, is
// what the loader reads there: at most five digits, at most 65529, and no
// digit after the blanks behind it.
inline bool readAsLoaded(std::string_view line, BasicValRead read) {
  const auto end = static_cast<std::size_t>(read.length);
  const auto isDigitAt = [line](std::size_t i) { return line[i] >= '0' && line[i] <= '9'; };
  if (read.value > highestLoadedLine) return false;
  if (end > static_cast<std::size_t>(loadedLineDigits) && isDigitAt(end - 1 - loadedLineDigits)) return false;
  // Most often a blank and a letter follow: a code above "9" is no blank,
  // TAB or digit.
  if (end + 1 < line.size() && line[end + 1] > '9') return true;
  if (!isBlankOrTabAt(line, end)) return true;
  std::size_t after = end + 1;
  while (isBlankOrTabAt(line, after)) ++after;
  return after == line.size() || !isDigitAt(after);
}

inline LoadedLineNumber loadedLineNumber(std::string_view line) {
  if (const auto plain = plainNumber::read(line)) {
    if (plain->length == 0) return {plain->value, 0};
    if (readAsLoaded(line, *plain)) return {plain->value, static_cast<std::size_t>(plain->length)};
  }
  return loadedLineNumberInFull(line);
}

}  // namespace gronch
