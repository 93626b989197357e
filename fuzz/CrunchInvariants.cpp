// SPDX-License-Identifier: MIT
#include "CrunchInvariants.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <set>
#include <string_view>

#include "RewriteInvariants.h"
#include "basictext/BasicText.h"
#include "passes/LoadedLineNumber.h"

namespace gronch::checks {

namespace {

constexpr std::array<std::string_view, 8> keywords{"THEN",   "GOTO", "ELSE",    "GOSUB",
                                                   "RESUME", "RUN",  "RESTORE", "RETURN"};

bool digitAt(std::string_view line, size_t i) { return i < line.size() && line[i] >= '0' && line[i] <= '9'; }
bool letterAt(std::string_view line, size_t i) {
  return i < line.size() && ((line[i] >= 'A' && line[i] <= 'Z') || (line[i] >= 'a' && line[i] <= 'z'));
}
bool nameCharacterAt(std::string_view line, size_t i) {
  return letterAt(line, i) || digitAt(line, i) || (i < line.size() && line[i] == '.');
}
bool blankAt(std::string_view line, size_t i) {
  return i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\n');
}
bool comparisonAt(std::string_view line, size_t i) {
  return i < line.size() && (line[i] == '=' || line[i] == '<' || line[i] == '>');
}
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// The word stands at index i in any case.
bool wordAt(std::string_view line, size_t i, std::string_view word) {
  if (i > line.size() || line.size() - i < word.size()) return false;
  for (size_t j = 0; j < word.size(); ++j)
    if (upper(line[i + j]) != word[j]) return false;
  return true;
}

bool insideString(std::string_view line, size_t i) {
  return std::count(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(i), '"') % 2 == 1;
}

// Where the word (in upper case) stands as the interpreter reads a keyword:
// in any case outside strings; in upper case also inside them. Each find is
// searched after the last one taken.
std::vector<size_t> findsOf(std::string_view line, std::string_view word) {
  std::vector<size_t> finds;
  for (size_t i = 0; i + word.size() <= line.size();) {
    if (!wordAt(line, i, word) || (line.compare(i, word.size(), word) != 0 && insideString(line, i))) {
      ++i;
      continue;
    }
    finds.push_back(i);
    i += word.size();
  }
  return finds;
}

// The interpreter reads the word at i (of `length` bytes) as a keyword, not
// as part of a name, and outside strings.
bool readAsKeyword(std::string_view line, size_t i, size_t length) {
  size_t k = i;
  while (k > 0 && (digitAt(line, k - 1) || line[k - 1] == '.')) --k;
  return !(k > 0 && letterAt(line, k - 1)) && !nameCharacterAt(line, i + length) && !insideString(line, i);
}

// A line number written at index i after blanks, without a sign.
bool lineNumberAt(std::string_view line, size_t i, LineNumber& v) {
  while (blankAt(line, i)) ++i;
  if (!digitAt(line, i) && !(i < line.size() && line[i] == '.' && digitAt(line, i + 1))) return false;
  v = basicVal(line.substr(i));
  return true;
}

// A decimal constant at index i: digits with a point, an exponent, a type
// mark. Sets its value and the index after it. A second point begins
// another constant (35.5.5 is 35.5 and .5).
bool decimalAt(std::string_view line, size_t i, LineNumber& v, size_t& end) {
  size_t j = i;
  bool point = false;
  while (digitAt(line, j) || (j < line.size() && line[j] == '.' && !point)) point |= line[j++] == '.';
  std::string text(line.substr(i, j - i));
  if (text.find_first_of("0123456789") == std::string::npos) return false;
  if (j < line.size() && (upper(line[j]) == 'E' || upper(line[j]) == 'D')) {
    size_t k = j + 1;
    if (k < line.size() && (line[k] == '+' || line[k] == '-')) ++k;
    if (digitAt(line, k)) {
      while (digitAt(line, k)) ++k;
      text = upperAscii(line.substr(i, k - i));
      j = k;
    }
  }
  v = basicVal(text);
  if (j < line.size() && (line[j] == '!' || line[j] == '#' || line[j] == '%')) ++j;
  end = j;
  return true;
}

bool isWholeLineNumber(LineNumber v) { return v >= 0 && v <= 65529 && v == static_cast<LineNumber>(static_cast<long>(v)); }

bool arithmeticAt(std::string_view line, size_t i) {
  return i < line.size() && (std::string_view("+-*/\\^").find(line[i]) != std::string_view::npos ||
                             wordAt(line, i, "MOD"));
}

// What the ERL comparisons and uses of a program demand of a crunch.
struct ErlUses {
  std::set<LineNumber> thresholds;  // ERL compared by < or > with the number
  bool computed = false;            // ERL in arithmetic
};

// An operator of arithmetic stands last before index i, past blanks.
bool arithmeticBefore(std::string_view line, size_t i) {
  while (i > 0 && blankAt(line, i - 1)) --i;
  return (i > 0 && std::string_view("+-*/\\^").find(line[i - 1]) != std::string_view::npos) ||
         (i >= 3 && wordAt(line, i - 3, "MOD"));
}

// ERL compared with v: a line to keep when compared for (in)equality; by <
// or >, a threshold, whose own line is kept too.
void noteComparison(bool ordered, LineNumber v, std::set<LineNumber>& found, ErlUses& uses) {
  if (ordered) uses.thresholds.insert(v);
  if (isWholeLineNumber(v)) found.insert(v);
}

// ERL compared with a number, on either side: ERL = 30, 30 <> ERL, 4E4 > ERL.
// A number compared for (in)equality is a line to keep; one compared by <
// or > with nothing of arithmetic beside it parts the lines there.
void collectErl(std::string_view line, std::set<LineNumber>& found, ErlUses& uses) {
  for (size_t at : findsOf(line, "ERL")) {
    const bool readAsErl = readAsKeyword(line, at, 3);
    size_t i = at + 3;
    while (blankAt(line, i)) ++i;
    size_t j = i;
    while (comparisonAt(line, j) && j - i < 2) ++j;
    const std::string_view ops = line.substr(i, j - i);
    const bool ordered = (ops.find('<') != ops.npos) != (ops.find('>') != ops.npos);
    while (blankAt(line, j)) ++j;
    LineNumber v = 0;
    size_t end = 0;
    if (ops.empty()) {
      if (readAsErl && arithmeticAt(line, i)) uses.computed = true;
    } else if (decimalAt(line, j, v, end)) {
      size_t after = end;
      while (blankAt(line, after)) ++after;
      if (!ordered || !arithmeticAt(line, after)) noteComparison(ordered, v, found, uses);
    }

    size_t b = at;
    while (b > 0 && blankAt(line, b - 1)) --b;
    size_t c = b;
    while (c > 0 && comparisonAt(line, c - 1) && b - c < 2) --c;
    if (c == b) {
      if (readAsErl && arithmeticBefore(line, b)) uses.computed = true;
      continue;
    }
    const std::string_view leftOps = line.substr(c, b - c);
    const bool leftOrdered = (leftOps.find('<') != leftOps.npos) != (leftOps.find('>') != leftOps.npos);
    while (c > 0 && blankAt(line, c - 1)) --c;
    // The constant that ends at c: one that no name character, nor the
    // exponent of another constant, comes right before. After ! $ % @ ] _ `
    // { | } ~ and DEL, blanks between or not, the interpreter keeps digits
    // as characters (IF!4E4 = ERL and IF ! 4E4 = ERL compare ERL with no
    // number).
    const auto afterAsciiMark = [&](size_t d) {
      while (d > 0 && blankAt(line, d - 1)) --d;
      return d > 0 && std::string_view("!$%@]_`{|}~\x7F").find(line[d - 1]) != std::string_view::npos;
    };
    for (size_t d = 0; d < c; ++d) {
      if (d > 0 && (nameCharacterAt(line, d - 1) || line[d - 1] == '&' || afterAsciiMark(d))) continue;
      if (d >= 3 && (line[d - 1] == '+' || line[d - 1] == '-') && std::string_view("EeDd").find(line[d - 2]) != std::string_view::npos &&
          (digitAt(line, d - 3) || line[d - 3] == '.'))
        continue;
      if (!decimalAt(line, d, v, end) || end != c) continue;
      if (!leftOrdered || !arithmeticBefore(line, d)) noteComparison(leftOrdered, v, found, uses);
      break;
    }
  }
}

// Both ends of DELETE a-b, LIST a-b and EDIT a, and the line CHAIN starts
// the chained program at.
void collectRangesAndChain(std::string_view line, std::set<LineNumber>& found) {
  for (std::string_view word : {"DELETE", "LIST", "EDIT"})
    for (size_t at : findsOf(line, word)) {
      size_t i = at + word.size();
      LineNumber v = 0;
      if (lineNumberAt(line, i, v)) {
        found.insert(v);
        while (blankAt(line, i)) ++i;
        i += static_cast<size_t>(basicValLength(line.substr(i)));
      }
      while (blankAt(line, i)) ++i;
      if (i < line.size() && line[i] == '-' && lineNumberAt(line, i + 1, v)) found.insert(v);
    }
  for (size_t at : findsOf(line, "CHAIN")) {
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

// The number after a keyword at index `from` (0 is line 0; no digit is no
// number), then after each comma that comes before the next colon, for as
// long as the numbers are not negative.
void collectList(std::string_view line, size_t from, std::set<LineNumber>& found) {
  const int start = static_cast<int>(from) + 1;  // 1-based
  int at = start, searchFrom = start;
  for (;;) {
    const std::string_view rest = midText(line, at);
    if (basicValLength(rest) == 0) return;
    const LineNumber v = basicVal(rest);
    found.insert(v);
    if (v < 0) return;
    const int comma = instr(searchFrom, line, ",");
    const int colon = instr(searchFrom, line, ":");
    if (comma == 0 || (colon != 0 && colon < comma)) return;
    at = searchFrom = comma + 1;
  }
}

void collectLine(std::string_view line, std::set<LineNumber>& found, ErlUses& uses) {
  collectErl(line, found, uses);
  collectRangesAndChain(line, found);
  for (std::string_view word : keywords)
    for (size_t p : findsOf(line, word)) collectList(line, p + word.size(), found);
  // GO TO with any blanks, GO SUB with one.
  for (size_t p : findsOf(line, "GO ")) {
    size_t i = p + 2;
    if (wordAt(line, i + 1, "SUB")) {
      collectList(line, i + 4, found);
      continue;
    }
    while (i < line.size() && line[i] == ' ') ++i;
    if (wordAt(line, i, "TO")) collectList(line, i + 2, found);
  }
}

// MERGE or CHAIN MERGE as the interpreter reads it.
bool mergesLines(const std::vector<Text>& program) {
  for (const Text& line : program)
    for (size_t at : findsOf(line, "MERGE"))
      if (readAsKeyword(line, at, 5)) return true;
  return false;
}

// A program line whose statements no rule deletes: it holds a letter or a
// digit after its number and blanks, and no remark.
bool keepsStatements(std::string_view line) {
  size_t i = 0;
  while (blankAt(line, i)) ++i;
  if (!digitAt(line, i)) return false;
  while (digitAt(line, i)) ++i;
  const std::string_view rest = line.substr(i);
  if (rest.find('\'') != rest.npos || upperAscii(rest).find("REM") != Text::npos) return false;
  return std::any_of(rest.begin(), rest.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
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
  ErlUses uses;
  for (const Text& line : program) collectLine(line, found, uses);
  return {found.begin(), found.end()};
}

std::vector<std::string> crunchViolations(const std::vector<Text>& input,
                                          const std::vector<Text>& output,
                                          const std::vector<LineNumber>& protectedLines) {
  std::vector<std::string> faults;

  // Line numbers as BASIC's loader reads them (RewriteInvariants.h).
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
  // The number is read as the loader reads it (65530 is line 6553 and the
  // statement 0), and the loader stores control bytes and bytes above 127
  // as blanks.
  const auto onlyANumber = [](const Text& whole) {
    const std::string_view line = std::string_view(whole).substr(0, whole.find('\0'));
    const size_t after = loadedLineNumber(line).end;
    if (after == 0) return false;
    for (size_t i = after; i < line.size(); ++i)
      if (static_cast<unsigned char>(line[i]) > ' ' && static_cast<unsigned char>(line[i]) < 0x80) return false;
    return true;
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

  // ERL compared by < or > with T: no output line holds lines from both
  // sides of T, so a line past T that keeps statements is not joined behind
  // one up to T. Such a line lies below the first output line past T.
  // With ERL in arithmetic, or MERGE, no line is joined at all.
  std::set<LineNumber> found;
  ErlUses uses;
  for (const Text& line : input) collectLine(line, found, uses);
  const bool noJoins = uses.computed || mergesLines(input);
  for (const Text& line : input) {
    if (!keepsStatements(line)) continue;
    const LineNumber x = lineNumberOf(line);
    if (outputNumbers.count(x)) continue;
    if (noJoins) faults.push_back("line " + numberString(x) + " was joined, though no line may be");
    for (LineNumber t : uses.thresholds) {
      const auto next = outputNumbers.upper_bound(t);
      if (x > t && (next == outputNumbers.end() || x < *next))
        faults.push_back("line " + numberString(x) + " joined behind a line up to its ERL threshold " +
                         numberString(t));
    }
  }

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
