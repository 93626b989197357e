#include "CrunchInvariants.h"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>

#include "basictext/BasicText.h"

namespace gronch::checks {

namespace {

constexpr std::array<std::string_view, 7> keywords{"THEN",   "GOTO", "ELSE",   "GOSUB",
                                                   "RESUME", "RUN",  "RESTORE"};

void collectLine(std::string_view line, std::set<LineNumber>& found) {
  // Every occurrence of every keyword, each one searched after its last find.
  for (std::string_view word : keywords) {
    const int k = static_cast<int>(word.size());
    for (int p = instr(1, line, word); p > 0; p = instr(p + k, line, word)) {
      // The number right after the keyword, then after each comma that comes
      // before the next colon, for as long as the numbers are positive.
      int at = p + k;
      int from = p + k;
      for (;;) {
        const LineNumber v = basicVal(midText(line, at));
        if (v != 0) found.insert(v);
        if (!(v > 0)) break;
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

bool ascendingLineNumbers(const std::vector<Text>& program) {
  for (size_t i = 1; i < program.size(); ++i)
    if (!(basicVal(program[i - 1]) < basicVal(program[i]))) return false;
  return true;
}

std::vector<std::string> crunchViolations(const std::vector<Text>& input,
                                          const std::vector<Text>& output,
                                          const std::vector<LineNumber>& protectedLines) {
  std::vector<std::string> faults;

  std::set<LineNumber> inputNumbers, outputNumbers;
  for (const Text& line : input) inputNumbers.insert(basicVal(line));
  for (const Text& line : output)
    if (!line.empty()) outputNumbers.insert(basicVal(line));

  if (ascendingLineNumbers(input))
    for (LineNumber v : referencedNumbers(input))
      if (inputNumbers.count(v) && !outputNumbers.count(v))
        faults.push_back("jump target " + numberString(v) + " no longer begins a line");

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
    if (std::find(protectedLines.begin(), protectedLines.end(), basicVal(line)) !=
            protectedLines.end() &&
        !outputLines.count(line))
      faults.push_back("protected line changed: " + line);

  return faults;
}

}  // namespace gronch::checks
