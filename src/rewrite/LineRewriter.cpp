#include "rewrite/LineRewriter.h"

#include <algorithm>
#include <array>
#include <cstring>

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
constexpr bool needsNoBlankBesideCode(unsigned c) {
  return c == '^' || (c > ')' && c < '0' && c != '.') || (c > '9' && c < 'A');
}

// The blank tests, looked up at every blank: no blank is needed after the
// character before it, or before the character after it - which also holds
// for a quote or another blank.
constexpr auto byCode(bool (*test)(unsigned)) {
  std::array<bool, 256> table{};
  for (unsigned c = 0; c < table.size(); ++c) table[c] = test(c);
  return table;
}
constexpr auto noBlankNeededAfter = byCode(needsNoBlankBesideCode);
constexpr auto noBlankNeededBefore =
    byCode([](unsigned c) { return needsNoBlankBesideCode(c) || c == '"' || c == ' '; });

// Asked at every scanned character: the first letter is tested before the
// rest is compared, so most characters cost one comparison.
bool startsWith(std::string_view line, int position, std::string_view word) {
  const auto at = static_cast<size_t>(position - 1);
  if (line.size() - at < word.size()) return false;
  for (size_t j = 0; j < word.size(); ++j)
    if (line[at + j] != word[j]) return false;
  return true;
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
  // The first blank is a few digits in: a plain loop finds it soonest.
  size_t i = 0;
  while (i < line.size() && line[i] != ' ') ++i;
  if (i == line.size()) return 0;
  while (i < line.size() && line[i] == ' ') ++i;
  return static_cast<int>(i);
}

}  // namespace

// Characters that need more than a copy outside strings and DATA: a quote,
// a blank, the first letters of DATA and REM, and the remark mark.
constexpr auto plainTable = [] {
  std::array<bool, 256> plain{};
  plain.fill(true);
  for (unsigned char c : {'"', ' ', 'D', 'R', '\''}) plain[c] = false;
  return plain;
}();

const LineDisposition& LineRewriter::rewrite(std::string_view line) {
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
  long blanksDeleted = 0;

  // The prefix and then the statement text emitted so far, in a buffer of
  // at least the line's length and one more byte for a closing quote or a
  // bare remark: the statement text never outgrows what it was read from.
  // The buffer only grows: a resize to a greater length would fill the
  // bytes it adds, line after line.
  if (output_.size() < line.size() + 1) output_.resize(line.size() + 1);
  std::memcpy(output_.data(), prefix.data(), prefix.size());
  char* const out = output_.data() + prefix.size();
  size_t emitted = 0;
  const auto emittedText = [&] { return std::string_view(out, emitted); };

  // The disposition is kept from line to line, so its text reuses its
  // storage rather than being allocated anew.
  const auto dispose = [this](LineDisposition::Kind kind, std::string_view text, LineNumber n,
                              int prefixLen, bool nothingBehind) -> const LineDisposition& {
    result_.kind = kind;
    result_.text.assign(text);
    result_.lineNumber = n;
    result_.prefixLength = prefixLen;
    result_.takesNothingBehind = nothingBehind;
    return result_;
  };
  const auto writeAlone = [&](std::string_view text) -> const LineDisposition& {
    return dispose(LineDisposition::Kind::WriteAlone, text, 0, 0, false);
  };

  const char* const s = line.data();
  const size_t end = line.size();
  // The scan is over at position p: the counters, the scan position and
  // the positions scanned are handed on.
  const auto scanEndsAt = [&](int p, int lastScanned) {
    ctx_.counters.blanksDeleted += blanksDeleted;
    lastScanPosition_ = p;
    if (observer.scanned && lastScanned > prefixLength)
      observer.scanned(observer.user, line, prefixLength + 1, lastScanned);
  };

  // The prefix, the emitted text and tail, in the buffer: tail is no longer
  // than what is left of the line, and at most one byte beyond it.
  auto withPrefix = [&](std::string_view tail) {
    std::memcpy(out + emitted, tail.data(), tail.size());
    return std::string_view(output_.data(), prefix.size() + emitted + tail.size());
  };
  // Something in the line that BASIC reads on to the end of the line.
  bool runsToLineEnd = false;
  // The rewritten line, which the combiner may join onto the one before.
  auto combinable = [&]() -> const LineDisposition& {
    return dispose(LineDisposition::Kind::Combine, withPrefix(""), lineNumber, prefixLength,
                   runsToLineEnd || ctx_.references.endsLine(lineNumber));
  };
  // Copies s[i..stop) to the output as it stands.
  const auto copyRun = [&](size_t i, size_t stop) {
    std::memcpy(out + emitted, s + i, stop - i);
    emitted += stop - i;
  };

  // Whether the blank at s[i] can go. Before it: what has been emitted.
  // After it: the input as read.
  const auto blankIsNeedless = [&](size_t i, size_t emittedSoFar) {
    const auto next = static_cast<unsigned char>(i + 1 < end ? s[i + 1] : 'X');
    return (emittedSoFar > 0 && noBlankNeededAfter[static_cast<unsigned char>(out[emittedSoFar - 1])]) ||
           noBlankNeededBefore[next];
  };
  // Outside strings and DATA, with protection decided: plain characters
  // are copied and blanks kept or deleted, one by one, up to a character
  // that needs the closer look below. No word starts with a blank, and it
  // is no remark. Returns where it stopped.
  const auto copyPlainAndBlanks = [&](size_t i) {
    // The counts are kept in locals here: a store of a char may alias any
    // variable whose address is taken, so the captured ones would be read
    // again after every character.
    size_t e = emitted;
    long deleted = 0;
    for (; i < end; ++i) {
      const auto c = static_cast<unsigned char>(s[i]);
      if (plainTable[c]) {
        out[e++] = static_cast<char>(c);
      } else if (c != ' ') {
        break;
      } else if (deleteSpaces && blankIsNeedless(i, e)) {
        ++deleted;
      } else {
        out[e++] = ' ';
      }
    }
    emitted = e;
    blanksDeleted += deleted;
    return i;
  };

  size_t i = static_cast<size_t>(prefixLength);
  while (i < end) {
    // Runs that need no closer look: the inside of a string up to its
    // closing quote, DATA up to a quote or the colon that ends it, and
    // outside both - once protection is decided - everything but the few
    // characters that may begin a string, DATA or a remark.
    if (inString || inData) {
      size_t stop = i;
      if (inString) {
        const void* quote = std::memchr(s + i, '"', end - i);
        stop = quote ? static_cast<size_t>(static_cast<const char*>(quote) - s) : end;
      } else {
        while (stop < end && s[stop] != '"' && s[stop] != ':') ++stop;
      }
      copyRun(i, stop);
      i = stop;
    } else if (protectionTested) {
      i = copyPlainAndBlanks(i);
    }
    if (i == end) break;

    const int p = static_cast<int>(i) + 1;
    const char c = s[i];
    bool keep = true;

    if (c == '"') inString = !inString;
    if (!inString) {
      if (startsWith(line, p, "DATA") && beginsWord(line, p) && !runsOn(line, p, "DATA"))
        inData = true;
      else if (c == ':')
        inData = false;
    }

    if (!inString && !inData) {
      if (c == ' ' && deleteSpaces && blankIsNeedless(i, emitted)) {
        keep = false;
        ++blanksDeleted;
      }

      if (!protectionTested) {
        protectionTested = true;
        if (ctx_.protect.protectStep(lineNumber) == Protection::Protected) {
          scanEndsAt(p, p);
          return writeAlone(line);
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
        scanEndsAt(p, p);
        if (!deleteRemarks) {
          const std::string_view t = withPrefix(line.substr(i));
          return writeAlone(t.substr(0, std::min(t.size(), static_cast<size_t>(maxLineLength))));
        }
        ctx_.counters.remarksDeleted += 1;
        if (emitted > 0 && !onlyItsNumber(prefix, emittedText())) return combinable();
        // The line held only a remark. It survives as its number and a bare
        // remark when something jumps to it, and when the line numbers do
        // not rise: a line may then replace an earlier one of its number.
        if (ctx_.references.isReferenced(lineNumber) || !ctx_.linesAscend)
          return writeAlone(withPrefix("'"));
        return dispose(LineDisposition::Kind::Drop, "", 0, 0, false);
      }
    }

    if (keep) out[emitted++] = c;
    ++i;
  }

  scanEndsAt(lineLength + 1, lineLength);

  // A line lying wholly inside a string or DATA never reached the test in
  // the scan; it is as protected as any other line.
  if (!protectionTested && ctx_.protect.protectStep(lineNumber) == Protection::Protected)
    return writeAlone(line);

  if (inString && inData) {
    // A quote opened inside DATA is part of the item (DATA 12" PIZZA), and
    // BASIC reads the item on to the end of the line: no quote is added,
    // and nothing may be joined behind the line.
    runsToLineEnd = true;
  } else if (inString && prefixLength + static_cast<int>(emitted) + 1 <= maxLineLength) {
    // Close a literal left open at the end, so nothing joined behind it ends
    // up inside the string - unless the quote would make the line too long
    // for BASIC to load; so long a line gets nothing joined behind it anyway.
    out[emitted++] = '"';
  }

  return combinable();
}

}  // namespace gronch
