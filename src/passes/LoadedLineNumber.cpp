// SPDX-License-Identifier: MIT
#include "passes/LoadedLineNumber.h"

namespace gronch {

LoadedLineNumber loadedLineNumberInFull(std::string_view line) {
  const std::size_t n = line.size();
  std::size_t i = 0;
  while (i < n && (line[i] == ' ' || line[i] == '\t' || line[i] == '\n')) ++i;
  const auto digitAt = [&](std::size_t k) { return k < n && line[k] >= '0' && line[k] <= '9'; };
  if (!digitAt(i)) return {basicValInFull(line), 0};
  unsigned value = 0;
  int digits = 0;
  std::size_t end = i;
  while (digitAt(i)) {
    const unsigned next = value * 10 + static_cast<unsigned>(line[i] - '0');
    // Leading zeros count towards the digits too: 000012 gives 1, and the 2 is left to the
    // statement text.
    if (digits == loadedLineDigits || next > highestLoadedLine) break;
    value = next;
    ++digits;
    // Only an accepted digit moves end, so blanks skipped after the last one stay outside the
    // number: 10 PRINT ends at 2, though i goes on to 3.
    end = ++i;
    while (isBlankOrTabAt(line, i)) ++i;
  }
  return {static_cast<LineNumber>(value), end};
}

}  // namespace gronch
