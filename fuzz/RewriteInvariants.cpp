// SPDX-License-Identifier: MIT
#include "RewriteInvariants.h"

#include <algorithm>
#include <string_view>

#include "basictext/BasicText.h"
#include "passes/LoadedLineNumber.h"

namespace gronch::checks {

namespace {

bool blankOrTab(char c) { return c == ' ' || c == '\t'; }
bool digit(char c) { return c >= '0' && c <= '9'; }
bool letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool wordChar(char c) { return letter(c) || digit(c) || c == '.'; }

// The word, given in lower case, at line[i] in any case.
bool wordAt(std::string_view line, size_t i, std::string_view lower) {
  if (line.size() - i < lower.size()) return false;
  for (size_t j = 0; j < lower.size(); ++j)
    if (!letter(line[i + j]) || (line[i + j] | 0x20) != lower[j]) return false;
  return true;
}

// Where the statements begin: after the number as the loader reads it
// (blanks and TABs before it and between its digits) and the blanks and
// TABs after it; 0 when the line does not begin with a number.
size_t statementsStart(std::string_view line) {
  size_t i = loadedLineNumber(line).end;
  if (i == 0) return 0;
  while (i < line.size() && blankOrTab(line[i])) ++i;
  return i;
}

// Where the part of an input line ends that no remark can hide, read
// widely: at the first ' or the letters REM in any case outside strings
// (also in PREMIUM or in DATA), or at a NUL, where BASIC stops reading.
size_t unremarkedEnd(std::string_view line) {
  bool quoted = false;
  for (size_t i = statementsStart(line); i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\0') return i;
    if (c == '"')
      quoted = !quoted;
    else if (!quoted && (c == '\'' || wordAt(line, i, "rem")))
      return i;
  }
  return line.size();
}

// The string literals of that part, quotes and all; one left open runs to
// its end.
std::vector<std::string_view> literalsOf(std::string_view line) {
  std::vector<std::string_view> literals;
  const size_t end = unremarkedEnd(line);
  size_t open = std::string_view::npos;
  for (size_t i = statementsStart(line); i < end; ++i) {
    if (line[i] != '"') continue;
    if (open == std::string_view::npos) {
      open = i;
    } else {
      literals.push_back(line.substr(open, i + 1 - open));
      open = std::string_view::npos;
    }
  }
  if (open != std::string_view::npos) literals.push_back(line.substr(open, end - open));
  return literals;
}

// Whether that part holds IF, ELSE or RETURN in any case outside strings, or
// ends at a NUL: then no line may be joined behind the line.
bool takesNothingBehind(std::string_view line) {
  const size_t end = unremarkedEnd(line);
  if (end < line.size() && line[end] == '\0') return true;
  const std::string_view part = line.substr(0, end);
  bool quoted = false;
  for (size_t i = statementsStart(line); i < end; ++i) {
    if (part[i] == '"')
      quoted = !quoted;
    else if (!quoted &&
             (wordAt(part, i, "if") || wordAt(part, i, "else") || wordAt(part, i, "return")))
      return true;
  }
  return false;
}

// A line whose statements are a remark: it leaves nothing to join. Before
// it may stand bytes that the loader stores as blanks: control bytes and
// those above 127.
bool onlyARemark(std::string_view line) {
  size_t i = statementsStart(line);
  if (i == 0) return false;
  while (i < line.size() && line[i] != '\0' &&
         (static_cast<unsigned char>(line[i]) <= ' ' || static_cast<unsigned char>(line[i]) >= 0x80))
    ++i;
  if (i == line.size()) return false;
  return line[i] == '\'' ||
         (wordAt(line, i, "rem") && (i + 3 == line.size() || !wordChar(line[i + 3])));
}

bool beginsWithANumber(std::string_view line) {
  const size_t first = line.find_first_not_of(" \t");
  return first != std::string_view::npos && digit(line[first]);
}


// String literals that no remark can hide are in the output as they were,
// in the order of the input.
void checkLiterals(const std::vector<Text>& input, const std::vector<Text>& output,
                   std::vector<std::string>& faults) {
  std::string all;
  for (const Text& line : output) all += line + '\n';
  size_t from = 0;
  for (const Text& line : input)
    for (std::string_view literal : literalsOf(line)) {
      const size_t at = all.find(literal, from);
      if (at == std::string::npos) {
        faults.push_back("string literal " + std::string(literal) + " of line \"" + line +
                         "\" is not in the output as it was");
        return;
      }
      from = at + literal.size();
    }
}

// A remark in an output line, read narrowly: a ' or a REM that is a word of
// its own and follows no $, outside strings, before any DATA and any NUL. What follows it is
// the rest of one input line, or a bare '.
void checkKeptRemarks(const std::vector<Text>& input, const std::vector<Text>& output,
                      std::vector<std::string>& faults) {
  for (const Text& line : output) {
    const size_t start = statementsStart(line);
    bool quoted = false;
    size_t mark = Text::npos;
    for (size_t i = start; i < line.size() && line[i] != '\0'; ++i) {
      const char c = line[i];
      if (c == '"') {
        quoted = !quoted;
        continue;
      }
      if (quoted) continue;
      if (wordAt(line, i, "data")) break;
      // After a $ REM may be part of a name (CHR$REM): not read as a remark.
      const bool remWord = wordAt(line, i, "rem") &&
                           (i == start || (!wordChar(line[i - 1]) && line[i - 1] != '$')) &&
                           (i + 3 == line.size() || !wordChar(line[i + 3]));
      if (c == '\'' || remWord) {
        mark = i;
        break;
      }
    }
    if (mark == Text::npos) continue;
    const std::string_view remark = std::string_view(line).substr(mark);
    if (remark == "'") continue;
    const bool fromOneLine = std::any_of(input.begin(), input.end(), [&](const Text& in) {
      return std::string_view(in).ends_with(remark);
    });
    if (!fromOneLine) faults.push_back("remark of output line \"" + line + "\" holds joined text");
  }
}

// With the input's line numbers rising, the input lines between two output
// line starts were joined into the first of them (or dropped). None of them
// follows a line that takes nothing behind it, but for remark-only lines,
// which leave nothing.
void checkJoins(const std::vector<Text>& input, const std::vector<Text>& output,
                std::vector<std::string>& faults) {
  std::vector<LineNumber> numbers;
  for (const Text& line : input) {
    if (!beginsWithANumber(line)) return;
    numbers.push_back(lineNumberOf(line));
    if (numbers.size() > 1 && !(numbers.back() > numbers[numbers.size() - 2])) return;
  }
  std::vector<LineNumber> starts;
  for (const Text& line : output) {
    if (line.empty()) continue;
    if (!beginsWithANumber(line)) return;
    starts.push_back(lineNumberOf(line));
  }
  std::vector<size_t> group(input.size());
  size_t j = 0;
  for (size_t k = 0; k < input.size(); ++k) {
    while (j + 1 < starts.size() && starts[j + 1] <= numbers[k]) ++j;
    group[k] = j;
  }
  for (size_t k = 0; k < input.size(); ++k) {
    if (!takesNothingBehind(input[k])) continue;
    for (size_t m = k + 1; m < input.size() && group[m] == group[k]; ++m)
      if (!onlyARemark(input[m])) {
        faults.push_back("line \"" + input[m] + "\" is joined behind \"" + input[k] +
                         "\", which takes nothing behind it");
        break;
      }
  }
}

}  // namespace

LineNumber lineNumberOf(std::string_view line) {
  const LoadedLineNumber read = loadedLineNumber(line);
  if (read.end != 0) return read.number;
  const size_t first = line.find_first_not_of(" \t");
  const size_t after =
      first == std::string_view::npos ? first : line.find_first_not_of("0123456789", first);
  return basicVal(line.substr(0, after));
}

std::vector<std::string> statementViolations(const std::vector<Text>& input,
                                             const std::vector<Text>& output) {
  std::vector<std::string> faults;
  checkLiterals(input, output, faults);
  checkKeptRemarks(input, output, faults);
  checkJoins(input, output, faults);
  return faults;
}

}  // namespace gronch::checks
