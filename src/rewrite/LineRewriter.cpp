#include "rewrite/LineRewriter.h"

#include "basictext/BasicText.h"

namespace gronch {

namespace {

bool isLetterOrDigit(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Characters next to which a blank is never needed: "^" and the operators
// and separators * + , - . / and : ; < = > ? @ (the codes strictly between
// ")" and "0", and strictly between "9" and "A").
bool needsNoBlankBeside(unsigned char c) {
  return c == '^' || (c > ')' && c < '0') || (c > '9' && c < 'A');
}

// A "." followed by a digit begins a number written without its 0 (.5). The
// blank before it stays: STEP .5 would otherwise run into the name STEP.5.
bool beginsPointNumber(std::string_view line, int position) {
  const auto at = static_cast<size_t>(position - 1);
  return at + 1 < line.size() && line[at] == '.' && line[at + 1] >= '0' && line[at + 1] <= '9';
}

// Asked at every scanned character: the first letter is tested before the
// rest is compared, so most characters cost one comparison.
bool startsWith(std::string_view line, int position, std::string_view word) {
  const std::string_view rest = line.substr(static_cast<size_t>(position - 1));
  return !rest.empty() && rest[0] == word[0] && rest.starts_with(word);
}

// "REM" starts a remark only as a word of its own: after a letter, a digit
// or "." it is part of a name (PREMIUM, X1REM, A.REM).
bool remarkStartsAt(std::string_view line, int p) {
  if (line[static_cast<size_t>(p - 1)] == '\'') return true;
  if (!startsWith(line, p, "REM")) return false;
  if (p == 1) return true;
  const auto before = static_cast<unsigned char>(line[static_cast<size_t>(p - 2)]);
  return !(isLetterOrDigit(before) || before == '.');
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
  // The rewritten line, which the combiner may join onto the one before.
  auto combinable = [&] {
    return LineDisposition{LineDisposition::Kind::Combine, withPrefix(""), lineNumber, prefixLength};
  };

  for (int p = prefixLength + 1; p <= lineLength; ++p) {
    if (observer.scanned) observer.scanned(observer.user, line, p);
    const char c = line[static_cast<size_t>(p - 1)];
    bool keep = true;

    if (c == '"') inString = !inString;
    if (!inString) {
      if (startsWith(line, p, "DATA"))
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
        if ((needsNoBlankBeside(next) && !beginsPointNumber(line, p + 1)) || next == '"' ||
            next == ' ')
          keep = false;
        if (!keep) ++ctx_.counters.blanksDeleted;
      }

      if (!protectionTested) {
        protectionTested = true;
        if (ctx_.protect.protectStep(lineNumber) == Protection::Protected) {
          lastScanPosition_ = p;
          return writeAlone(Text(line));
        }
      }

      if (remarkStartsAt(line, p)) {
        lastScanPosition_ = p;
        if (!deleteRemarks) {
          Text t = withPrefix(line.substr(static_cast<size_t>(p - 1)));
          if (length(t) > maxLineLength) t.resize(maxLineLength);
          return writeAlone(std::move(t));
        }
        ctx_.counters.remarksDeleted += 1;
        // A line that something jumps to survives as a bare remark.
        if (ctx_.references.nextReferenced(lineNumber)) return writeAlone(withPrefix("'"));
        if (output_.empty()) return LineDisposition{};  // Drop: the line held only a remark
        return combinable();
      }
    }

    if (keep) output_.push_back(c);
  }

  lastScanPosition_ = lineLength + 1;

  // A line lying wholly inside a string or DATA never reached the test in
  // the scan; it is as protected as any other line.
  if (!protectionTested && ctx_.protect.protectStep(lineNumber) == Protection::Protected)
    return writeAlone(Text(line));

  // Close a literal left open at the end, so nothing joined behind it ends up
  // inside the string - unless the quote would make the line too long for
  // BASIC to load; so long a line gets nothing joined behind it anyway.
  if (inString && prefixLength + length(output_) + 1 <= maxLineLength) output_.push_back('"');

  return combinable();
}

}  // namespace gronch
