#include "refs/ReferenceScanner.h"

#include <array>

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

}  // namespace

void ReferenceScanner::scanLine(std::string_view line) {
  // An empty line fails here with BasicError 5.
  if (asciiOf(line) > highestLineStartCode) {
    if (observer_.notAscii) observer_.notAscii(observer_.user);
    throw NotAsciiProgram("**** '" + inputName_ + "' is not an ASCII file ****");
  }
  ++counters_.linesRead;
  if (observer_.linesRead) observer_.linesRead(observer_.user, counters_.linesRead);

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

    // Number step, repeated for each further number of a comma list.
    for (;;) {
      const LineNumber v = basicVal(midText(line, p + k));
      if (v != 0 && !references_.contains(v)) {
        references_.add(v);
        counters_.references = static_cast<Number>(references_.count());
      }
      if (observer_.referenceCount) observer_.referenceCount(observer_.user, counters_.references);
      if (!(v > 0)) break;  // 0 and negative values start no list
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

}  // namespace gronch
