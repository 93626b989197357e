// SPDX-License-Identifier: MIT
#include "tokens/CrunchCheck.h"

#include <algorithm>
#include <cstring>

#include <xxhash.h>

#include "tokens/LineScanner.h"
#include "tokens/Statements.h"

namespace gronch {

// What pass 1 keeps of an input line.
struct CrunchCheck::Record {
  std::uint64_t hash = 0;      // of its statements
  std::uint16_t number = 0;
  std::uint16_t length = 0;    // of its statements
  LineLoad load = LineLoad::blank;
  bool blocksJoining = false;  // an IF, ELSE or RETURN among its statements
  bool protectedLine = false;
};
// The numbers the input refers to, and the line that first does.
struct CrunchCheck::References {
  void target(std::uint16_t line) {
    if (!targets[line]) {
      targets[line] = true;
      // Allocated at the first target only, so a program that refers to no line does without the
      // table. A 16-bit line number always fits its 65536 entries.
      if (from.empty()) from.resize(65536);
      from[line] = current;
    }
  }

  // ends holds the lines nothing may be joined behind. Both sets are only compared with vanished_
  // and behind_ in finish(), so a reference may come before or after the line it names.
  std::bitset<65536> targets, ends;
  std::vector<std::uint16_t> from;  // the first line naming each target
  std::uint16_t current = 0;
};

namespace {

std::uint64_t hashOf(std::string_view bytes) { return XXH3_64bits(bytes.data(), bytes.size()); }

// The references a line's statements name, as a list.
struct ReferenceList final : ReferenceCollector {
  // Appends to the caller's list and keeps only a reference to it, so the list must outlive the
  // collector.
  explicit ReferenceList(std::vector<LineReference>& list) : to(list) {}
  void target(std::uint16_t line) override { to.push_back({line, false}); }
  void endsLine(std::uint16_t line) override { to.push_back({line, true}); }
  std::vector<LineReference>& to;
};

// A line has a number the loader reads unless it has no number at all.
bool numbered(LineLoad load) { return load != LineLoad::noNumber && load != LineLoad::blank; }

const char* whyNotLoading(LineLoad load) {
  switch (load) {
    case LineLoad::noNumber: return "it would not load: it has no line number";
    case LineLoad::onlyNumber: return "it would not load: it holds nothing but its number";
    case LineLoad::tooLong: return "it would not load: it is longer than 255 bytes";
    case LineLoad::overflow: return "it would not load: a &H or &O number in it is above 65535";
    case LineLoad::unreadable: return "it would not load: an octal number in it has a blank inside";
    default: return "it would not load";
  }
}

// Shows at most count lexemes from index from on, and " ..." when more follow. With six lexemes,
// from 1 and count 4, it shows those at 1 to 4 and then the dots.
std::string quoted(const std::vector<std::string_view>& lexemes, size_t from, size_t count) {
  std::string s = "\xC2\xAB";  // «
  for (size_t k = from; k < std::min(lexemes.size(), from + count); ++k) {
    if (k > from) s.push_back(' ');
    s.append(lexemeInWords(lexemes[k]));
  }
  if (from + count < lexemes.size()) s.append(" ...");
  return s.append("\xC2\xBB");  // »
}

// The first lexemes in which found differs from expected, in words.
std::string difference(std::string_view expected, std::string_view found) {
  const std::vector<std::string_view> e = lexemesOf(expected), f = lexemesOf(found);
  size_t k = 0;
  while (k < e.size() && k < f.size() && e[k] == f[k]) ++k;
  // A blank between two names or numbers parts them: where only that
  // differs, the lexemes at k differ in length.
  constexpr size_t shown = 3;
  // If the lexemes at 0 and 1 agree and those at 2 differ, k is 2, from is 1 and the count is 2 -
  // 1 + 3 = 4: one shared lexeme and three from the difference on.
  const size_t from = k > 0 ? k - 1 : 0;  // one lexeme of what stayed the same
  // found ran out first, so only the shared lexeme is shown of it, and nothing between the marks
  // when k is 0.
  if (k >= f.size()) return quoted(e, from, k - from + shown) + " became " + quoted(f, from, k - from);
  if (k >= e.size()) return quoted(e, from, k - from) + " became " + quoted(f, from, k - from + shown);
  return quoted(e, from, k - from + shown) + " became " + quoted(f, from, k - from + shown);
}

}  // namespace

std::string CheckFailure::message() const {
  return "line " + std::to_string(line) + " does not read the same after crunching: " + detail;
}

InputReading CheckReader::input(std::string_view text, std::vector<LineReference>& references,
                               TextRoom room) {
  InputReading r;
  ReferenceList list(references);
  char statements[statementsBufferSize];
  std::size_t length;
  const LineFacts facts =
      readStatementsOfText(text, rules_.remarksMayGo, statements, length, &list, r.number, r.load, room);
  r.hash = hashOf(std::string_view(statements, length));
  r.length = static_cast<std::uint16_t>(length);
  r.blocksJoining = facts.blocksJoining;
  // isProtected may be an empty function, which must not be called.
  r.protectedLine = r.load != LineLoad::blank && rules_.isProtected && rules_.isProtected(text);
  // Whether the output will be ASCII or tokenized is not known here, so both forms are hashed and
  // match() picks the one it needs. scratch_ is overwritten by each such line, which is why a
  // reader cannot be shared between threads.
  if (r.protectedLine) {
    tokenizeLine(text, scratch_);
    r.textHash = hashOf(text);
    r.tokensHash = hashOf(scratch_.tokens);
  }
  return r;
}

OutputReading CheckReader::output(std::string_view text, char* statements, TextRoom room) {
  OutputReading r;
  readStatementsOfText(text, rules_.remarksMayGo, statements, r.length, nullptr, r.number, r.load, room);
  return r;
}

OutputReading CheckReader::output(const TokenizedLine& line, char* statements) {
  OutputReading r{line.number, line.load, 0};
  // Nothing is written to statements for a blank line; the length of 0 tells the caller so.
  if (line.load == LineLoad::blank) return r;
  std::string s;
  readStatements(line.tokens, rules_.remarksMayGo, s);
  std::memcpy(statements, s.data(), s.size());
  r.length = s.size();
  return r;
}

// The reader keeps a reference to the rules it is given, so it must get the member rules_, not the
// parameter that was moved from. rules_ is declared before reader_ and is therefore ready by then.
CrunchCheck::CrunchCheck(CheckRules rules)
    : rules_(std::move(rules)), references_(std::make_unique<References>()), reader_(rules_) {}
// Defined here, where References is a complete type, as its unique_ptr needs to delete it.
CrunchCheck::~CrunchCheck() = default;

// Only the first failure is kept. The methods that take lines return early once it is set, since
// the records and the output may no longer be in step.
void CrunchCheck::fail(unsigned line, std::string detail) {
  if (!failure_) failure_ = CheckFailure{line, std::move(detail)};
}

// Called for joined and for dropped lines alike, as either way the number no longer starts an
// output line. firstVanished_ is the first in input order, not the lowest number.
void CrunchCheck::vanish(const Record& r) {
  vanished_[r.number] = true;
  if (firstVanished_ < 0) firstVanished_ = r.number;
}

// A length of 0 means that reading left no statement, as with a line holding just a remark when
// remarks may go.
bool CrunchCheck::droppable(const Record& r) const {
  return r.load == LineLoad::loads && !r.protectedLine && r.length == 0;
}

void CrunchCheck::record(const InputReading& line) {
  if (line.load == LineLoad::blank) return;  // the loader skips it
  Record r;
  r.hash = line.hash;
  r.length = line.length;
  r.number = line.number;
  r.load = line.load;
  r.blocksJoining = line.blocksJoining;
  r.protectedLine = line.protectedLine;
  // records_.size() is the index this record is about to get, so this must come before the
  // push_back below.
  if (r.protectedLine) protected_.push_back({records_.size(), line.textHash, line.tokensHash});
  if (numbered(line.load)) {
    if (static_cast<long>(line.number) <= lastNumber_) ascending_ = false;
    lastNumber_ = line.number;
  }
  records_.push_back(r);
}

void CrunchCheck::input(const InputReading& line, const LineReference* references, std::size_t count,
                        std::string_view text) {
  if (failure_) return;
  take(line, references, count);
  // Blank lines are left out here as in record(), so that the k-th pending text stays that of the
  // k-th pending record.
  if (!rules_.inputComesTwice && line.load != LineLoad::blank) keepText(text);
}

void CrunchCheck::take(const InputReading& line, const LineReference* references, std::size_t count) {
  References& refs = *references_;
  // target() notes current as the line that refers, so it must be set before the loop.
  refs.current = line.number;
  for (std::size_t k = 0; k < count; ++k) {
    if (references[k].endsLine) refs.ends[references[k].line] = true;
    else refs.target(references[k].line);
  }
  record(line);
}

void CrunchCheck::inputLine(std::string_view text) {
  if (failure_) return;
  lineReferences_.clear();
  const InputReading r = reader_.input(text, lineReferences_);
  input(r, lineReferences_.data(), lineReferences_.size(), text);
}

void CrunchCheck::inputTokens(const TokenizedLine& line) {
  if (failure_ || line.load == LineLoad::blank) return;
  lineReferences_.clear();
  ReferenceList list(lineReferences_);
  const LineFacts facts = readStatements(line.tokens, rules_.remarksMayGo, statements_, &list);
  InputReading r;
  r.hash = hashOf(statements_);
  r.length = static_cast<std::uint16_t>(statements_.size());
  r.number = line.number;
  r.load = line.load;
  r.blocksJoining = facts.blocksJoining;
  take(r, lineReferences_.data(), lineReferences_.size());
  // The text is kept whatever inputComesTwice says, because a line read tokenized is handed over
  // just once.
  keepText(line.tokens, true);
}

namespace {

// A line of nothing but blanks and TABs, which the loader skips.
bool isBlankLine(std::string_view text) {
  for (char c : text)
    if (c != ' ' && c != '\t') return false;
  return true;
}

}  // namespace

void CrunchCheck::rereadInputLine(std::string_view text, bool lent) {
  // record() made no record of a blank line. Keeping its text would shift the later texts against
  // their records.
  if (failure_ || isBlankLine(text)) return;
  keepText(text, false, lent);
}

// The texts still needed, copied one after the other from the first.
void CrunchCheck::keepLentLines() {
  // Once this returns, no entry points into the caller's memory any more, so the caller may reuse
  // it.
  if (!someLent_) return;
  someLent_ = false;
  std::string bytes;
  for (std::size_t k = textsHead_; k < texts_.size(); ++k) {
    Text& t = texts_[k];
    // The view must be taken before from and lent are changed, since textOf() reads both. It may
    // point into textBytes_, so the copies gather in a separate string.
    const std::string_view text = textOf(k);
    t.from = bytes.size();
    t.lent = nullptr;
    bytes.append(text);
  }
  textBytes_ = std::move(bytes);
  // Matched entries have no bytes in the new buffer, so they go, and the first pending text starts
  // at offset 0.
  texts_.erase(texts_.begin(), texts_.begin() + static_cast<std::ptrdiff_t>(textsHead_));
  textsHead_ = 0;
}

std::string_view CrunchCheck::textOf(std::size_t k) const {
  const Text& t = texts_[k];
  return t.lent ? std::string_view(t.lent, t.size) : std::string_view(textBytes_).substr(t.from, t.size);
}

// The texts are kept one after the other, from the first not yet matched;
// those matched go once they are most of what is kept. A text lent is not
// copied: its place in textBytes_ is where the next would go.
void CrunchCheck::keepText(std::string_view text, bool tokens, bool lent) {
  // With everything matched, the lists are emptied without moving any bytes.
  if (textsHead_ == texts_.size()) {
    texts_.clear();
    textBytes_.clear();
    textsHead_ = 0;
  } else if (textsHead_ >= 64 && 2 * textsHead_ >= texts_.size()) {
    // With 64 texts matched, 100 entries are trimmed now, but 200 wait until 100 are matched; this
    // keeps the moving of bytes rare. The offset is right even when the first pending text is
    // lent, as a lent entry also records the size of textBytes_ at its time.
    const std::size_t from = texts_[textsHead_].from;
    texts_.erase(texts_.begin(), texts_.begin() + static_cast<std::ptrdiff_t>(textsHead_));
    for (Text& t : texts_) t.from -= from;
    textBytes_.erase(0, from);
    textsHead_ = 0;
  }
  texts_.push_back({textBytes_.size(), text.size(), tokens, lent ? text.data() : nullptr});
  if (lent) someLent_ = true;
  else textBytes_.append(text);
}

// Reads the kept text again, because a record holds only the hash of the statements. It is used
// for messages alone, and returns an empty string when the text has not been handed over.
std::string CrunchCheck::statementsOfPending(size_t k) {
  std::string s;
  if (textsHead_ + k >= texts_.size()) return s;
  const Text& t = texts_[textsHead_ + k];
  const std::string_view bytes = textOf(textsHead_ + k);
  if (t.tokens) {
    readStatements(bytes, rules_.remarksMayGo, s);
  } else {
    std::uint16_t number;
    LineLoad load;
    readStatementsOfText(bytes, rules_.remarksMayGo, s, nullptr, number, load);
  }
  return s;
}

void CrunchCheck::consume() {
  ++next_;
  // A record whose text was not handed over still counts as matched, but the head must not run
  // past the end of texts_.
  if (textsHead_ < texts_.size()) ++textsHead_;
}

void CrunchCheck::output(const OutputReading& line, std::string_view statements, std::string_view ascii,
                         std::string_view tokens) {
  if (failure_ || line.load == LineLoad::blank) return;
  match(line.number, line.load, statements, ascii, tokens);
}

void CrunchCheck::outputLine(std::string_view text) {
  if (failure_) return;
  char statements[statementsBufferSize];
  const OutputReading r = reader_.output(text, statements);
  // The empty last argument matters: match() tells an ASCII line from a tokenized one by whether
  // ascii is empty.
  output(r, std::string_view(statements, r.length), text, {});
}

void CrunchCheck::outputTokens(const TokenizedLine& line) {
  if (failure_ || line.load == LineLoad::blank) return;
  readStatements(line.tokens, rules_.remarksMayGo, statements_);
  output({line.number, line.load, statements_.size()}, statements_, {}, line.tokens);
}

// Works through the pending records in order: it drops the empty ones before the line that starts
// here, checks that line's statements, then walks along found, consuming one record for each line
// joined on. It returns at the first failure. The input lines an output line is made of must have
// been recorded before this call.
void CrunchCheck::match(std::uint16_t outNumber, LineLoad outLoad, std::string_view found,
                        std::string_view ascii, std::string_view tokens) {
  const auto pending = [&] { return records_.size() - next_; };
  // Two lines without a number count as the same start, as there is no number to compare.
  const auto starts = [&](const Record& r) {
    return numbered(r.load) == numbered(outLoad) && (!numbered(outLoad) || r.number == outNumber);
  };
  // Lines with nothing left in them may go before the line that starts here.
  while (pending() > 0 && !starts(records_[next_])) {
    const Record& r = records_[next_];
    if (!droppable(r)) {
      fail(r.number, "it is missing from the output; the next output line is line " +
                         std::to_string(outNumber));
      return;
    }
    // The line may go, but its number is noted, so that finish() can still report a reference to
    // it.
    vanish(r);
    consume();
  }
  if (pending() == 0) {
    fail(outNumber, "the output has this line, the input has none such here");
    return;
  }
  const Record& first = records_[next_];
  if (first.protectedLine) {
    while (nextProtected_ < protected_.size() && protected_[nextProtected_].record < next_) ++nextProtected_;
    // Both lists are in input order, so nextProtected_ only moves forward. record() made an entry
    // for each protected record, so the search ends on the one for next_.
    const Protected& p = protected_[nextProtected_];
    const bool same = ascii.empty() ? hashOf(tokens) == p.tokens : hashOf(ascii) == p.text;
    if (!same) fail(first.number, "it is protected, but it was changed");
    consume();
    return;
  }
  if (outLoad != LineLoad::loads && outLoad != first.load) {
    fail(outNumber, whyNotLoading(outLoad));
    return;
  }
  // Each input line's statements stand in the output line where the last
  // ended, after a ":" when any stood before them.
  const auto standsAt = [&](const Record& r, size_t at) {
    // The length is tested first, since substr throws when at lies past the end of found, and a
    // shorter rest could not match anyway.
    return at + r.length <= found.size() && hashOf(found.substr(at, r.length)) == r.hash;
  };
  if (!standsAt(first, 0)) {
    fail(first.number, difference(statementsOfPending(0), found));
    return;
  }
  size_t at = first.length;
  std::uint16_t last = first.number;
  long blocker = first.blocksJoining ? static_cast<long>(first.number) : -1;
  const bool joinable = first.load == LineLoad::loads;
  consume();

  // With 3 bytes for the first line, 3 for the next and 7 in found, at is 3, found[3] must be ":",
  // the next statements start at 4, and at becomes 7, which ends the loop. Empty lines that follow
  // stay pending for the next output line or finish().
  while (at < found.size()) {
    // found holds more than the input accounts for; the message sets the part matched so far
    // against the whole.
    if (pending() == 0 || !joinable) {
      fail(last, difference(found.substr(0, at), found));
      return;
    }
    const Record& next = records_[next_];
    if (next.protectedLine) {
      fail(next.number, "it is protected, but it was joined onto line " + std::to_string(first.number));
      return;
    }
    if (next.load != LineLoad::loads) {
      fail(last, difference(found.substr(0, at), found));
      return;
    }
    // A line without statements leaves no trace in found, so it needs no ":" and passes even
    // behind an IF.
    if (next.length > 0) {
      if (blocker >= 0) {
        fail(next.number, "it was joined behind the IF, ELSE or RETURN of line " +
                              std::to_string(blocker) + ", which may keep it from running");
        return;
      }
      // at is still 0 when the lines before had no statements; then no ":" stands in front.
      const size_t from = at > 0 ? at + 1 : 0;
      if ((at > 0 && found[at] != ':') || !standsAt(next, from)) {
        // The expected side is put together from the part already matched and the next line's own
        // statements, so the message shows the place where they part.
        fail(next.number, difference(std::string(found.substr(0, at)) + (at > 0 ? ":" : "") +
                                         statementsOfPending(0),
                                     found));
        return;
      }
      at = from + next.length;
      behind_[last] = true;
      // Holds for the rest of this output line: the next line with statements fails above.
      if (next.blocksJoining) blocker = next.number;
    }
    vanish(next);
    last = next.number;
    consume();
  }
}

// Settles the lines still pending first, because vanish() adds to the sets compared afterwards.
// What concerns the whole program can be judged only here, when every reference and every join is
// known.
std::optional<CheckFailure> CrunchCheck::finish() {
  while (!failure_ && next_ < records_.size()) {
    const Record& r = records_[next_];
    if (!droppable(r)) {
      fail(r.number, "it is missing from the output, at its end");
      break;
    }
    vanish(r);
    consume();
  }
  if (failure_) return failure_;
  const References& r = *references_;
  // A reference to a number the input never had is no failure, as only lines that were there can
  // vanish.
  const std::bitset<65536> lost = r.targets & vanished_;
  if (lost.any()) {
    // Ends because a bit is set, and finds the lowest such line. from[n] is filled, since target()
    // sets it along with the bit.
    unsigned n = 0;
    while (!lost[n]) ++n;
    fail(n, "line " + std::to_string(r.from[n]) +
                " refers to it, but it no longer starts a line of its own");
    return failure_;
  }
  const std::bitset<65536> joinedBehind = r.ends & behind_;
  if (joinedBehind.any()) {
    unsigned n = 0;
    while (!joinedBehind[n]) ++n;
    fail(n, "the program tells it apart by its number (ERL or DELETE), but a line was joined "
            "behind it");
    return failure_;
  }
  // Numbers that do not rise do no harm by themselves; it takes a line joined or dropped as well,
  // and firstVanished_ stays -1 without one.
  if (!ascending_ && firstVanished_ >= 0)
    fail(static_cast<unsigned>(firstVanished_),
         "the line numbers do not rise, so the interpreter sorts the lines, but this one was "
         "joined or dropped");
  return failure_;
}

}  // namespace gronch
