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

inline bool isBlankOrTabAt(std::string_view line, std::size_t i) {
  return i < line.size() && (line[i] == ' ' || line[i] == '\t');
}

LoadedLineNumber loadedLineNumberInFull(std::string_view line);

inline LoadedLineNumber loadedLineNumber(std::string_view line) {
  if (const auto plain = plainNumber::read(line)) {
    const auto end = static_cast<std::size_t>(plain->length);
    if (end == 0) return {plain->value, 0};
    // A digit after the blanks behind the number would go on with it.
    std::size_t after = end;
    while (isBlankOrTabAt(line, after)) ++after;
    const bool digitFollows = after > end && after < line.size() && line[after] >= '0' && line[after] <= '9';
    if (end <= static_cast<std::size_t>(loadedLineDigits) && plain->value <= highestLoadedLine && !digitFollows)
      return {plain->value, end};
  }
  return loadedLineNumberInFull(line);
}

}  // namespace gronch
