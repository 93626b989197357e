#include "rewrite/LineRewriter.h"

#include "basictext/BasicText.h"

namespace gronch {

namespace {

bool isLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Characters that may continue a name or a number: "." is part of both
// (A.B, .5), never an operator.
bool continuesWord(unsigned char c) { return isLetter(c) || isDigit(c) || c == '.'; }

// Characters next to which a blank is never needed: "^" and the operators
// and separators * + , - / and : ; < = > ? @ (the codes strictly between
// ")" and "0", and strictly between "9" and "A"), but not ".": A. B and
// A.B are different names.
bool needsNoBlankBeside(unsigned char c) {
  return c == '^' || (c > ')' && c < '0' && c != '.') || (c > '9' && c < 'A');
}

// Asked at every scanned character: the first letter is tested before the
// rest is compared, so most characters cost one comparison.
bool startsWith(std::string_view line, int position, std::string_view word) {
  const std::string_view rest = line.substr(static_cast<size_t>(position - 1));
  return !rest.empty() && rest[0] == word[0] && rest.starts_with(word);
}

// REM and DATA begin a statement only as words of their own. Directly after
// a letter they are part of a name (PREMIUM, NDATA). After digits and points
// it is what precedes them that counts: a name goes on (X1REM, A.REM), a
// number has ended (GOSUB 100REM).
bool beginsWord(std::string_view line, int p) {
  auto i = static_cast<size_t>(p - 1);
  while (i > 0 && (isDigit(static_cast<unsigned char>(line[i - 1])) || line[i - 1] == '.')) --i;
  return i == 0 || !isLetter(static_cast<unsigned char>(line[i - 1]));
}

// The word at p runs on into a longer name: REMAINDER, REM5, DATAX.
bool runsOn(std::string_view line, int p, std::string_view word) {
  const auto after = static_cast<size_t>(p - 1) + word.size();
  return after < line.size() && continuesWord(static_cast<unsigned char>(line[after]));
}

// A rewritten line that holds nothing but its number - blanks, digits,
// blanks (20'X with its remark deleted gives 20): BASIC stops loading a
// program at such a line.
bool onlyItsNumber(std::string_view prefix, std::string_view output) {
  size_t i = 0;
  const size_t n = prefix.size() + output.size();
  const auto at = [&](size_t k) { return k < prefix.size() ? prefix[k] : output[k - prefix.size()]; };
  while (i < n && at(i) == ' ') ++i;
  const size_t digits = i;
  while (i < n && isDigit(static_cast<unsigned char>(at(i)))) ++i;
  if (i == digits) return false;
  while (i < n && at(i) == ' ') ++i;
  return i == n;
}

// The line number and the blanks after it: up to the first blank and every
// blank that directly follows it; 0 when the line holds no blank.
int prefixLengthOf(std::string_view line) {
  int i = instr(line, " ");
  if (i == 0) return 0;
  while (i <= length(line) - 1 && line[static_cast<size_t>(i)] == ' ') ++i;
  return i;
}

LineDisposition writeAlone(Text text) {
  LineDisposition d;
  d.kind = LineDisposition::Kind::WriteAlone;
  d.text = std::move(text);
  return d;
}

}  // namespace

LineDisposition LineRewriter::rewrite(std::string_view line) {
  const LineNumber lineNumber = basicVal(line);
  const int prefixLength = prefixLengthOf(line);
  const std::string_view prefix = line.substr(0, static_cast<size_t>(prefixLength));
  const int lineLength = length(line);

  const RewriteObserver& observer = ctx_.observer;
  if (observer.lineHeader)
    observer.lineHeader(observer.user, line, lineNumber, prefixLength, ctx_.counters);

  const bool deleteSpaces = ctx_.options.deleteSpaces();
  const bool deleteRemarks = ctx_.options.deleteRemarks();
  bool inString = false;
  bool inData = false;
  // Protection is decided once per line, by lookup, at the first character
  // that gets past the string and DATA tests.
  bool protectionTested = false;
  output_.clear();

  auto withPrefix = [&](std::string_view tail) {
    Text t;
    t.reserve(prefix.size() + output_.size() + tail.size());
    t.append(prefix).append(output_).append(tail);
    return t;
  };
  // Something in the line that BASIC reads on to the end of the line.
  bool runsToLineEnd = false;
  // The rewritten line, which the combiner may join onto the one before.
  auto combinable = [&] {
    return LineDisposition{LineDisposition::Kind::Combine, withPrefix(""), lineNumber, prefixLength,
                           runsToLineEnd || ctx_.references.endsLine(lineNumber)};
  };

  for (int p = prefixLength + 1; p <= lineLength; ++p) {
    if (observer.scanned) observer.scanned(observer.user, line, p);
    const char c = line[static_cast<size_t>(p - 1)];
    bool keep = true;

    if (c == '"') inString = !inString;
    if (!inString) {
      if (startsWith(line, p, "DATA") && beginsWord(line, p) && !runsOn(line, p, "DATA"))
        inData = true;
      else if (c == ':')
        inData = false;
    }

    if (!inString && !inData) {
      if (c == ' ' && deleteSpaces) {
        // Before: what has been emitted. After: the input as read.
        if (!output_.empty() && needsNoBlankBeside(static_cast<unsigned char>(output_.back())))
          keep = false;
        const auto next =
            static_cast<unsigned char>(p < lineLength ? line[static_cast<size_t>(p)] : 'X');
        if (needsNoBlankBeside(next) || next == '"' || next == ' ') keep = false;
        if (!keep) ++ctx_.counters.blanksDeleted;
      }

      if (!protectionTested) {
        protectionTested = true;
        if (ctx_.protect.protectStep(lineNumber) == Protection::Protected) {
          lastScanPosition_ = p;
          return writeAlone(Text(line));
        }
      }

      bool remark = c == '\'';
      if (!remark && startsWith(line, p, "REM") && beginsWord(line, p)) {
        // REMAINDER, REM5, REM.X are names to the interpreter. Older BASICs
        // read a remark there, so nothing is joined behind such a line.
        remark = !runsOn(line, p, "REM");
        if (!remark) runsToLineEnd = true;
      }
      if (remark) {
        lastScanPosition_ = p;
        if (!deleteRemarks) {
          Text t = withPrefix(line.substr(static_cast<size_t>(p - 1)));
          if (length(t) > maxLineLength) t.resize(maxLineLength);
          return writeAlone(std::move(t));
        }
        ctx_.counters.remarksDeleted += 1;
        if (!output_.empty() && !onlyItsNumber(prefix, output_)) return combinable();
        // The line held only a remark. It survives as its number and a bare
        // remark when something jumps to it, and when the line numbers do
        // not rise: a line may then replace an earlier one of its number.
        if (ctx_.references.isReferenced(lineNumber) || !ctx_.linesAscend)
          return writeAlone(withPrefix("'"));
        return LineDisposition{};  // Drop
      }
    }

    if (keep) output_.push_back(c);
  }

  lastScanPosition_ = lineLength + 1;

  // A line lying wholly inside a string or DATA never reached the test in
  // the scan; it is as protected as any other line.
  if (!protectionTested && ctx_.protect.protectStep(lineNumber) == Protection::Protected)
    return writeAlone(Text(line));

  if (inString && inData) {
    // A quote opened inside DATA is part of the item (DATA 12" PIZZA), and
    // BASIC reads the item on to the end of the line: no quote is added,
    // and nothing may be joined behind the line.
    runsToLineEnd = true;
  } else if (inString && prefixLength + length(output_) + 1 <= maxLineLength) {
    // Close a literal left open at the end, so nothing joined behind it ends
    // up inside the string - unless the quote would make the line too long
    // for BASIC to load; so long a line gets nothing joined behind it anyway.
    output_.push_back('"');
  }

  return combinable();
}

}  // namespace gronch
