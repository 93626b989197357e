#include "CrunchInvariants.h"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>

#include "RewriteInvariants.h"
#include "basictext/BasicText.h"

namespace gronch::checks {

namespace {

constexpr std::array<std::string_view, 8> keywords{"THEN",   "GOTO", "ELSE",    "GOSUB",
                                                   "RESUME", "RUN",  "RESTORE", "RETURN"};

bool digitAt(std::string_view line, size_t i) { return i < line.size() && line[i] >= '0' && line[i] <= '9'; }
bool blankAt(std::string_view line, size_t i) {
  return i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\n');
}
bool comparisonAt(std::string_view line, size_t i) {
  return i < line.size() && (line[i] == '=' || line[i] == '<' || line[i] == '>');
}

// A line number written at index i after blanks, without a sign.
bool lineNumberAt(std::string_view line, size_t i, LineNumber& v) {
  while (blankAt(line, i)) ++i;
  if (!digitAt(line, i) && !(i < line.size() && line[i] == '.' && digitAt(line, i + 1))) return false;
  v = basicVal(line.substr(i));
  return true;
}

// ERL compared with a number, on either side: ERL = 30, 30 <> ERL.
void collectErl(std::string_view line, std::set<LineNumber>& found) {
  for (size_t at = line.find("ERL"); at != std::string_view::npos; at = line.find("ERL", at + 1)) {
    size_t i = at + 3;
    while (blankAt(line, i)) ++i;
    size_t j = i;
    while (comparisonAt(line, j) && j - i < 2) ++j;
    LineNumber v = 0;
    if (j > i && lineNumberAt(line, j, v)) found.insert(v);

    size_t b = at;
    while (b > 0 && blankAt(line, b - 1)) --b;
    size_t c = b;
    while (c > 0 && comparisonAt(line, c - 1) && b - c < 2) --c;
    if (c == b) continue;
    while (c > 0 && blankAt(line, c - 1)) --c;
    size_t d = c;
    while (d > 0 && (digitAt(line, d - 1) || line[d - 1] == '.')) --d;
    if (basicValLength(line.substr(d, c - d)) > 0) found.insert(basicVal(line.substr(d, c - d)));
  }
}

// Both ends of DELETE a-b, and the line CHAIN starts the chained program at.
void collectDeleteAndChain(std::string_view line, std::set<LineNumber>& found) {
  for (size_t at = line.find("DELETE"); at != std::string_view::npos;
       at = line.find("DELETE", at + 1)) {
    size_t i = at + 6;
    LineNumber v = 0;
    if (lineNumberAt(line, i, v)) {
      found.insert(v);
      while (blankAt(line, i)) ++i;
      i += static_cast<size_t>(basicValLength(line.substr(i)));
    }
    while (blankAt(line, i)) ++i;
    if (i < line.size() && line[i] == '-' && lineNumberAt(line, i + 1, v)) found.insert(v);
  }
  for (size_t at = line.find("CHAIN"); at != std::string_view::npos; at = line.find("CHAIN", at + 1)) {
    bool quoted = false;
    int depth = 0;
    for (size_t i = at + 5; i < line.size(); ++i) {
      if (line[i] == '"') quoted = !quoted;
      if (quoted) continue;
      if (line[i] == ':') break;
      depth += line[i] == '(' ? 1 : line[i] == ')' && depth > 0 ? -1 : 0;
      if (line[i] == ',' && depth == 0) {
        LineNumber v = 0;
        if (lineNumberAt(line, i + 1, v)) found.insert(v);
        break;
      }
    }
  }
}

void collectLine(std::string_view line, std::set<LineNumber>& found) {
  collectErl(line, found);
  collectDeleteAndChain(line, found);
  // Every occurrence of every keyword, each one searched after its last find.
  for (std::string_view word : keywords) {
    const int k = static_cast<int>(word.size());
    for (int p = instr(1, line, word); p > 0; p = instr(p + k, line, word)) {
      // The number right after the keyword (0 is line 0; no digit is no
      // number), then after each comma that comes before the next colon,
      // for as long as the numbers are not negative.
      int at = p + k;
      int from = p + k;
      for (;;) {
        const std::string_view rest = midText(line, at);
        if (basicValLength(rest) == 0) break;
        const LineNumber v = basicVal(rest);
        found.insert(v);
        if (v < 0) break;
        const int comma = instr(from, line, ",");
        const int colon = instr(from, line, ":");
        if (comma == 0 || (colon != 0 && colon < comma)) break;
        at = comma + 1;
        from = comma + 1;
      }
    }
  }
}

std::string numberString(LineNumber v) {
  std::string s = std::to_string(v);
  s.erase(s.find_last_not_of('0') + 1);
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

}  // namespace

std::vector<LineNumber> referencedNumbers(const std::vector<Text>& program) {
  std::set<LineNumber> found;
  for (const Text& line : program) collectLine(line, found);
  return {found.begin(), found.end()};
}

std::vector<std::string> crunchViolations(const std::vector<Text>& input,
                                          const std::vector<Text>& output,
                                          const std::vector<LineNumber>& protectedLines) {
  std::vector<std::string> faults;

  // Line numbers as BASIC reads them: the digits alone.
  std::set<LineNumber> inputNumbers, outputNumbers;
  // Only a line that begins with digits is a program line: not an empty
  // line at the end, nor a text such as " + 1" that BASIC reads as 0.
  for (const Text& line : input) {
    const size_t first = line.find_first_not_of(' ');
    if (first != Text::npos && digitAt(line, first)) inputNumbers.insert(lineNumberOf(line));
  }
  for (const Text& line : output)
    if (!line.empty()) outputNumbers.insert(lineNumberOf(line));

  // In any order of the lines: references are decided by membership.
  for (LineNumber v : referencedNumbers(input))
    if (inputNumbers.count(v) && !outputNumbers.count(v))
      faults.push_back("jump target " + numberString(v) + " no longer begins a line");

  // BASIC stops loading a program at a line that holds nothing but its
  // number, blanks and TABs up to its end or to a NUL, where BASIC stops
  // reading the line; only a line that was such a line in the input may be
  // one (its blanks may have been deleted).
  const auto onlyANumber = [](const Text& whole) {
    const std::string_view line = std::string_view(whole).substr(0, whole.find('\0'));
    const size_t first = line.find_first_not_of(" \t");
    if (first == Text::npos || !digitAt(line, first)) return false;
    const size_t after = line.find_first_not_of("0123456789", first);
    return after == Text::npos || line.find_first_not_of(" \t", after) == Text::npos;
  };
  std::set<LineNumber> bareInput;
  for (const Text& line : input)
    if (onlyANumber(line)) bareInput.insert(lineNumberOf(line));
  for (const Text& line : output)
    if (onlyANumber(line) && !bareInput.count(lineNumberOf(line)))
      faults.push_back("output line \"" + line + "\" holds nothing but its number");

  for (size_t i = 0; i < output.size(); ++i)
    if (output[i].size() > static_cast<size_t>(maxLineLength))
      faults.push_back("output line " + std::to_string(i + 1) + " has " +
                       std::to_string(output[i].size()) + " bytes");

  // The rewriter may add one closing quote to a line with an open literal;
  // everything else only removes text or trades a line prefix for a colon.
  size_t inputBytes = 0, outputBytes = 0, quotedLines = 0;
  for (const Text& line : input) {
    inputBytes += line.size();
    if (line.find('"') != Text::npos) ++quotedLines;
  }
  for (const Text& line : output) outputBytes += line.size();
  if (outputBytes > inputBytes + quotedLines)
    faults.push_back("output has " + std::to_string(outputBytes) + " bytes, input " +
                     std::to_string(inputBytes));
  if (output.size() > input.size() + 1)
    faults.push_back("output has " + std::to_string(output.size()) + " lines, input " +
                     std::to_string(input.size()));

  // A protected line is copied exactly as read, as a line of its own.
  const std::set<Text> outputLines(output.begin(), output.end());
  for (const Text& line : input)
    if (std::find(protectedLines.begin(), protectedLines.end(), lineNumberOf(line)) !=
            protectedLines.end() &&
        !outputLines.count(line))
      faults.push_back("protected line changed: " + line);

  for (std::string& fault : statementViolations(input, output)) faults.push_back(std::move(fault));
  return faults;
}

}  // namespace gronch::checks
