#include "refs/ReferenceScanner.h"

#include <array>
#include <optional>

#include "basictext/BasicText.h"

namespace gronch {

namespace {

struct Keyword {
  std::string_view text;
  int skip;  // characters skipped after a find
};

// Searched in this order. RESTORE names a DATA line, which must stay a line
// start as much as any jump target, and RETURN may name the line it returns to.
constexpr std::array<Keyword, 8> keywords{{
    {"THEN", 4},
    {"GOTO", 4},
    {"ELSE", 4},
    {"GOSUB", 5},
    {"RESUME", 6},
    {"RUN", 3},
    {"RESTORE", 7},
    {"RETURN", 6},
}};

// A first character above ":" cannot begin a numbered program line.
constexpr int highestLineStartCode = 58;

// What BASIC skips before a number, as VAL and the loader do.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isComparison(char c) { return c == '=' || c == '<' || c == '>'; }

// The number written at 0-based index `at`, after blanks and without a sign;
// nothing when no digit stands there. A sign would read "DELETE -1010" as
// the number -1010, where it is the range up to line 1010.
struct Found {
  LineNumber value;
  size_t end;  // index after the number
};
std::optional<Found> unsignedNumberAt(std::string_view line, size_t at) {
  while (at < line.size() && isBlank(line[at])) ++at;
  if (at >= line.size() || line[at] == '+' || line[at] == '-') return std::nullopt;
  const std::string_view rest = line.substr(at);
  const int used = basicValLength(rest);
  if (used == 0) return std::nullopt;
  return Found{basicVal(rest), at + static_cast<size_t>(used)};
}

}  // namespace

void ReferenceScanner::showReferenceCount() {
  if (observer_.referenceCount) observer_.referenceCount(observer_.user, counters_.references);
}

void ReferenceScanner::record(LineNumber v) {
  if (!references_.contains(v)) {
    references_.add(v);
    counters_.references = static_cast<Number>(references_.count());
  }
  showReferenceCount();
}

void ReferenceScanner::scanLine(std::string_view line) {
  // An empty line fails here with BasicError 5.
  if (asciiOf(line) > highestLineStartCode) {
    if (observer_.notAscii) observer_.notAscii(observer_.user);
    throw NotAsciiProgram("**** '" + inputName_ + "' is not an ASCII file ****");
  }
  ++counters_.linesRead;
  if (observer_.linesRead) observer_.linesRead(observer_.user, counters_.linesRead);

  scanKeywords(line);
  scanErlComparisons(line);
  scanDeleteRanges(line);
  scanChainLines(line);
}

void ReferenceScanner::scanKeywords(std::string_view line) {
  // Each keyword step takes the first keyword of the table that is found,
  // each keyword searched from just after its own previous find. A keyword's
  // next find changes only when it was the one just taken, so it is kept
  // here (0 when there is none) and searched again only then.
  std::array<int, keywords.size()> nextFind;
  for (size_t i = 0; i < keywords.size(); ++i) nextFind[i] = instr(line, keywords[i].text);

  for (;;) {
    size_t i = 0;
    while (i < keywords.size() && nextFind[i] == 0) ++i;
    if (i == keywords.size()) return;
    int p = nextFind[i];
    int k = keywords[i].skip;
    nextFind[i] = instr(p + k, line, keywords[i].text);

    // Number step, repeated for each further number of a comma list. A
    // keyword with no number after it (RETURN, RESUME, RUN alone) records
    // nothing; a written 0 is line 0, and the list goes on after it.
    for (;;) {
      const std::string_view rest = midText(line, p + k);
      if (basicValLength(rest) == 0) {
        showReferenceCount();
        break;
      }
      const LineNumber v = basicVal(rest);
      record(v);
      if (v < 0) break;  // a negative value starts no list
      p += k;
      k = 1;
      const int comma = instr(p, line, ",");
      const int colon = instr(p, line, ":");
      // The list goes on only while the comma comes before the statement ends.
      if (comma > 0 && (colon == 0 || colon > comma)) {
        p = comma;
        continue;
      }
      break;
    }
  }
}

// ERL = 30, 30 <> ERL, ERL >= 100: the program tells the lines apart by their
// numbers, so such a line must begin a line of the output and have nothing
// joined behind it.
void ReferenceScanner::scanErlComparisons(std::string_view line) {
  for (size_t at = line.find("ERL"); at != std::string_view::npos; at = line.find("ERL", at + 3)) {
    // ERL, blanks, one or two comparison characters, then the number.
    size_t i = at + 3;
    while (i < line.size() && isBlank(line[i])) ++i;
    size_t ops = 0;
    while (i < line.size() && isComparison(line[i]) && ops < 2) ++i, ++ops;
    if (ops > 0)
      if (const auto n = unsignedNumberAt(line, i)) {
        record(n->value);
        references_.addLineEnd(n->value);
      }

    // The number, blanks, the comparison, blanks, then ERL.
    size_t j = at;
    while (j > 0 && isBlank(line[j - 1])) --j;
    ops = 0;
    while (j > 0 && isComparison(line[j - 1]) && ops < 2) --j, ++ops;
    if (ops == 0) continue;
    while (j > 0 && isBlank(line[j - 1])) --j;
    size_t start = j;
    while (start > 0 && (isDigit(line[start - 1]) || line[start - 1] == '.')) --start;
    if (start == j) continue;
    if (const auto n = unsignedNumberAt(line.substr(0, j), start)) {
      record(n->value);
      references_.addLineEnd(n->value);
    }
  }
}

// DELETE 1000-1010, DELETE -1010, DELETE 1000: both ends of the range. The
// last line of the range is deleted with whatever was joined behind it, so
// nothing may be.
void ReferenceScanner::scanDeleteRanges(std::string_view line) {
  for (size_t at = line.find("DELETE"); at != std::string_view::npos;
       at = line.find("DELETE", at + 6)) {
    size_t i = at + 6;
    std::optional<Found> last = unsignedNumberAt(line, i);
    if (last) {
      record(last->value);
      i = last->end;
    }
    while (i < line.size() && isBlank(line[i])) ++i;
    if (i < line.size() && line[i] == '-') {
      // DELETE 1000- runs to the end of the program: it has no last line.
      last = unsignedNumberAt(line, i + 1);
      if (last) record(last->value);
    }
    if (last) references_.addLineEnd(last->value);
  }
}

// CHAIN "OVL",1000 and CHAIN MERGE "OVL",1000,ALL: the line the chained
// program starts at, after the first comma of the statement that lies outside
// strings and parentheses.
void ReferenceScanner::scanChainLines(std::string_view line) {
  for (size_t at = line.find("CHAIN"); at != std::string_view::npos;
       at = line.find("CHAIN", at + 5)) {
    bool inString = false;
    int depth = 0;
    for (size_t i = at + 5; i < line.size(); ++i) {
      const char c = line[i];
      if (c == '"') inString = !inString;
      if (inString) continue;
      if (c == '(') ++depth;
      if (c == ')' && depth > 0) --depth;
      if (c == ':') break;
      if (c == ',' && depth == 0) {
        if (const auto n = unsignedNumberAt(line, i + 1)) record(n->value);
        break;
      }
    }
  }
}

}  // namespace gronch
