// SPDX-License-Identifier: MIT
// The rewriter reads a line as a fast scanner does: it classifies sixteen
// bytes at a time into sets of places (quotes, colons, blanks, the letters
// that may begin REM or DATA), carries the scan's mode from run to run, and
// consumes the line in runs (passes/ScanRuns.h): each run copies up to the
// first place its mode stops at, and a switch on the character there decides
// what follows. Protection is decided once, before the scan; the
// end-of-line rules are applied once, where the scan ended.
#include "passes/LineRewriter.h"

#include <cstring>

#include "basictext/BasicText.h"
#include "basictext/ByteBlock.h"
#include "passes/LoadedLineNumber.h"
#include "passes/ScanRuns.h"
#include "passes/StatementText.h"

namespace gronch {

namespace {

using namespace rewriting;

// The padding the rewriter keeps behind the line and behind its output:
// a block read or copied at any place of the line stays within it. Behind
// the line it holds a byte that no test looks for: no blank, digit, letter,
// quote or zero byte.
constexpr size_t blockPadding = 2 * byteBlockSize;
constexpr char paddingByte = '\x01';

// The line number as BASIC's loader reads it (passes/LoadedLineNumber.h),
// and the length of the line-number prefix: what the loader skips before the
// number (blanks, TABs, line feeds), its digits with any blanks and TABs
// between them, and the blanks and TABs right after them (20<TAB>A$="X", as
// the interpreter saves a line typed with a TAB); 0 when the line does not
// begin with digits. The prefix ends where the statement text begins, so it
// never holds a keyword, a remark or a quote, however the line is typed
// (10PRINT"A  B"). The line in is followed by padding, which holds no blank
// and no digit.
struct NumberAndPrefix {
  LineNumber number;
  size_t prefixLength;
};
// The blanks and TABs from `from` on, a block at a time: where they end.
size_t blanksEnd(const char* in, size_t from) {
  for (size_t i = from;; i += byteBlockSize) {
    const ByteBlock block(in + i);
    const unsigned others = ~(block.equal(' ') | block.equal('\t')).bits() & 0xFFFFu;
    if (others != 0) return i + firstPlace(others);
  }
}

NumberAndPrefix numberAndPrefixOf(std::string_view line, const char* in) {
  // The usual line number, plain and short, followed by blanks and then no
  // digit, is read at once.
  if (const auto plain = plainNumber::read(line);
      plain && plain->length > 0 && plain->length <= loadedLineDigits && plain->value <= highestLoadedLine) {
    const auto digitsEnd = static_cast<size_t>(plain->length);
    const size_t prefixEnd = blanksEnd(in, digitsEnd);
    if (prefixEnd == digitsEnd || !isDigit(static_cast<unsigned char>(in[prefixEnd])))
      return {plain->value, prefixEnd};
  }
  const LoadedLineNumber read = loadedLineNumber(line);
  if (read.end == 0) return {read.number, 0};
  return {read.number, blanksEnd(in, read.end)};
}

// The line being rewritten and where its parts lie in the rewriter's buffers.
struct LineAtHand {
  std::string_view asRead;
  const char* in;   // a copy of the line, followed by padding
  const char* end;  // the end of the copy
  char* out;        // the output line: the prefix, then the statement text
  size_t prefixLength;
  LineNumber number;

  const char* statementText() const { return in + prefixLength; }
  int prefix() const { return static_cast<int>(prefixLength); }
};

// Sets the buffers up for a line. The line is scanned from a copy followed
// by padding, so that blocks may be read at any place of it; the padding,
// as the end of the line, lets no blank before it go. The output holds a
// blank, then the prefix, copied here, and the statement text. The
// statement text never outgrows what it was read from but for one byte, a
// closing quote or a bare remark; the padding takes the blocks copied past
// it. The buffers only grow: a resize to a greater length would fill the
// bytes it adds, line after line.
LineAtHand lineAtHand(std::string_view line, Text& input, Text& output) {
  const size_t end = line.size();
  if (input.size() < end + blockPadding) input.resize(end + blockPadding);
  char* const in = input.data();
  std::memcpy(in, line.data(), end);
  std::memset(in + end, paddingByte, blockPadding);
  const NumberAndPrefix head = numberAndPrefixOf(line, in);

  if (output.size() < 1 + end + 1 + blockPadding) output.resize(1 + end + 1 + blockPadding);
  output[0] = ' ';
  char* const out = output.data() + 1;
  for (size_t k = 0; k < head.prefixLength; k += byteBlockSize) copyByteBlock(out + k, in + k);
  return {line, in, in + end, out, head.prefixLength, head.number};
}

// A rewritten line that holds nothing but its number (20'X with its remark
// deleted gives 20): BASIC stops loading a program at such a line. The
// loader stores the control bytes and the bytes above 127 as blanks, so
// they count as blanks here (10 <01>REM X gives 10 <01>).
bool storedAsBlank(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code == ' ' || (code > 0 && code < 0x20) || code >= 0x80;
}
bool onlyItsNumber(std::string_view line) {
  const LoadedLineNumber read = loadedLineNumber(line);
  if (read.end == 0) return false;
  for (size_t i = read.end; i < line.size(); ++i)
    if (!storedAsBlank(line[i])) return false;
  return true;
}

// Where the scan of the statement text ends: at a remark, at a NUL byte
// (BASIC reads a line up to a NUL, if it holds one, and no further), or at
// the end of the line.
enum class Stop { Remark, Nul, LineEnd };

// REM or DATA right behind digits that the interpreter may read as a number
// or as characters, which the rewriter cannot tell apart: behind an E or D
// that follows digits (X=1E5REM is a number and a remark, PRINT X 1E5REM
// the characters 1 and a name, as digits after a name are characters), and
// DATA right behind digits (X=1DATA is 1D and ATA, GOSUB 100DATA a line
// number and DATA). Such a line is kept from there on as it stands. The
// statement text begins at `text`. The quick test of the character before
// comes first; the closer look is kept out of the scan's loop.
bool mayBeUnsure(const char* text, const char* at) {
  if (at == text) return false;
  const char before = static_cast<char>(at[-1] | caseBit);
  return isDigit(static_cast<unsigned char>(at[-1])) || at[-1] == '.' || before == 'e' || before == 'd';
}
[[gnu::noinline]] bool unsureBehindDigits(const char* text, const char* at) {
  const bool rem = wordAt(at, "rem") && !runsOn(at, 3);
  const bool data = wordAt(at, "data") && !runsOn(at, 4);
  if (!rem && !data) return false;
  const char* const p = digitsAndPointsBefore(text, at);
  if (data && p < at && nothingNameLikeBefore(text, at)) return true;
  if (p - text < 2 || !(isLetterInAnyCase(p[-1], 'e') || isLetterInAnyCase(p[-1], 'd'))) return false;
  if (!isDigit(static_cast<unsigned char>(p[-2])) && p[-2] != '.') return false;
  return nothingNameLikeBefore(text, p - 1);
}

struct ScanEnd {
  Stop stop;
  const char* at;  // the remark, the NUL, or the end of the line
  Mode mode;
  // A name that begins with REM was met: nothing may be joined behind the line.
  bool takesNothingBehind;
  // At a remark: one the interpreter may read otherwise, which is kept.
  bool unsure = false;
};

// Scans the statement text: each run copies what needs no closer look, and
// the character it stopped at is looked at here.
[[gnu::always_inline]] inline ScanEnd scanStatementText(Emitter& out, const LineAtHand& line,
                                                        bool blanksGo) {
  // Kept in locals: a store of a byte may alias the line's fields.
  const char* const in = line.in;
  const char* const lineEnd = line.end;
  const char* const text = line.statementText();
  Mode mode = Mode::Statement;
  bool nothingBehind = false;
  for (const char* at = text; at < lineEnd; ++at) {
    at = copyRun(out, text, at, lineEnd, mode, blanksGo);
    if (at == lineEnd) break;
    const char c = *at;
    switch (c) {
      case '\0': return {Stop::Nul, at, mode, nothingBehind};
      case '\'': return {Stop::Remark, at, mode, nothingBehind};
      case '"':
      case ':': break;
      default:  // R or D in a statement, in any case
        if (keywordAt(in, at, "rem")) {
          if (!runsOn(at, 3)) return {Stop::Remark, at, mode, nothingBehind};
          // REMAINDER, REM5, REM.X are names to the interpreter; the line
          // is still taken as one that may end in a remark, so nothing is
          // joined behind it.
          nothingBehind = true;
        } else if (mayBeUnsure(text, at) && unsureBehindDigits(text, at)) [[unlikely]] {
          return {Stop::Remark, at, mode, nothingBehind, true};
        }
    }
    mode = modeAfter(mode, in, at);
    out.put(c);
  }
  return {Stop::LineEnd, lineEnd, mode, nothingBehind};
}

// Where the scan of a protected line ends: at the first character of its
// statement text that lies outside strings and DATA and opens neither (the
// closing quote of a literal the text begins with, the colon after DATA),
// or where BASIC stops reading, at a NUL or the end of the line. The scan
// of any other line goes on past that place.
const char* protectionPoint(const LineAtHand& line) {
  Mode mode = Mode::Statement;
  const char* at = line.statementText();
  for (; at < line.end && *at != '\0'; ++at) {
    mode = modeAfter(mode, line.in, at);
    if (mode == Mode::Statement) break;
  }
  return at;
}

// The scan ended at `stop`: the blanks it deleted are counted, and the
// positions scanned, from the first after the prefix, are reported. Returns
// the scan position: stop's, length + 1 at the end of the line.
int endScan(const RewriteContext& ctx, const LineAtHand& line, const char* stop,
            long blanksDeleted) {
  ctx.counters.blanksDeleted += blanksDeleted;
  const int position = static_cast<int>(stop - line.in) + 1;
  const int lastScanned = stop < line.end ? position : position - 1;
  const RewriteObserver& observer = ctx.observer;
  if (observer.scanned && lastScanned > line.prefix())
    observer.scanned(observer.user, line.asRead, line.prefix() + 1, lastScanned);
  return position;
}

// A line the combiner may join onto the one before; and one that stands alone.
LineDisposition combinable(std::string_view text, const LineAtHand& line, bool nothingBehind) {
  return {LineDisposition::Kind::Combine, text, line.number, line.prefix(), nothingBehind};
}
LineDisposition alone(std::string_view text) {
  return {LineDisposition::Kind::WriteAlone, text, 0, 0, false};
}

// A remark deleted: what is left of the line may be joined onto the one
// before. A line that held only a remark survives as its number and a bare
// remark when something jumps to it, and when the line numbers do not
// rise: a line may then replace an earlier one of its number.
[[gnu::always_inline]] inline LineDisposition withoutTheRemark(const ScanEnd& end, Emitter& out,
                                                               const LineAtHand& line,
                                                               const RewriteContext& ctx) {
  ctx.counters.remarksDeleted += 1;
  if (out.textLength() > 0 && !onlyItsNumber(out.line()))
    return combinable(out.line(), line, end.takesNothingBehind);
  if (ctx.references.isReferenced(line.number) || !ctx.linesAscend) {
    out.put('\'');
    return alone(out.line());
  }
  return {LineDisposition::Kind::Drop, "", 0, 0, false};
}

// The end-of-line rules: what the line becomes where its scan ended.
[[gnu::always_inline]] inline LineDisposition endOfLine(const ScanEnd& end, Emitter& out,
                                                        const LineAtHand& line,
                                                        const RewriteContext& ctx,
                                                        bool deleteRemarks) {
  const std::string_view rest(end.at, static_cast<size_t>(line.end - end.at));
  switch (end.stop) {
    case Stop::Remark:
      // GO TO'X is GOTO; GO TO at the end of the line is not: such a remark
      // is kept.
      if (deleteRemarks && !end.unsure && !(end.mode == Mode::Statement && endsInGoBlankTo(out.line())))
        return withoutTheRemark(end, out, line, ctx);
      // The remark, or what may be one, is kept as it stands, and the line
      // stands alone.
      out.append(rest);
      return alone(out.line().substr(0, static_cast<size_t>(maxLineLength)));
    case Stop::Nul: {
      // The NUL and what follows it are copied as they are, and nothing may
      // be joined behind the line: BASIC would not read it. A line that
      // holds nothing but its number before the NUL is a bare number to
      // BASIC, which stops loading the program there: it stays, alone.
      const bool onlyTheNumber = out.textLength() == 0 || onlyItsNumber(out.line());
      out.append(rest);
      return onlyTheNumber ? alone(out.line()) : combinable(out.line(), line, true);
    }
    case Stop::LineEnd:
      break;
  }
  // A line of nothing but its number (20, 30 <01>) ends the loading of the
  // program: it stays, alone, and joins nothing onto the lines before it.
  const char first = out.textLength() == 0 ? ' ' : out.line()[static_cast<size_t>(line.prefix())];
  if (storedAsBlank(first) && onlyItsNumber(out.line())) [[unlikely]]
    return alone(out.line());
  // A quote opened inside DATA is part of the item (DATA 12" PIZZA), and
  // BASIC reads the item on to the end of the line: no quote is added, and
  // nothing may be joined behind the line.
  if (end.mode == Mode::StringInData) return combinable(out.line(), line, true);
  // Close a literal left open at the end, so nothing joined behind it ends
  // up inside the string - unless the quote would make the line too long
  // for BASIC to load; so long a line gets nothing joined behind it anyway.
  if (end.mode == Mode::String && out.line().size() + 1 <= static_cast<size_t>(maxLineLength))
    out.put('"');
  // GO TO at the end of the line would become GOTO behind it.
  const bool goAndTo = end.mode == Mode::Statement && endsInGoBlankTo(out.line());
  return combinable(out.line(), line, end.takesNothingBehind || goAndTo);
}

}  // namespace

const LineDisposition& LineRewriter::rewrite(std::string_view text) {
  const LineAtHand line = lineAtHand(text, input_, output_);
  const RewriteObserver& observer = ctx_.observer;
  if (observer.lineHeader)
    observer.lineHeader(observer.user, text, line.number, line.prefix(), ctx_.counters);

  // Protection is a lookup, made here once. A protected line is handed on
  // exactly as read, scanned up to its protection point.
  if (ctx_.protect.protectStep(line.number) == Protection::Protected) {
    lastScanPosition_ = endScan(ctx_, line, protectionPoint(line), 0);
    result_ = alone(std::string_view(line.in, text.size()));
    return result_;
  }

  Emitter out(line.out, line.prefixLength);
  const ScanEnd end = scanStatementText(out, line, deleteSpaces_);
  // Only blanks are left out of the statement text as it is scanned: the
  // blanks deleted are what was read less what was written.
  const auto read = static_cast<long>(end.at - line.statementText());
  lastScanPosition_ = endScan(ctx_, line, end.at, read - static_cast<long>(out.textLength()));
  result_ = endOfLine(end, out, line, ctx_, deleteRemarks_);
  return result_;
}

}  // namespace gronch
