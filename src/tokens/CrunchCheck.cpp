#include "tokens/CrunchCheck.h"

#include <algorithm>

#include "tokens/LineScanner.h"
#include "tokens/Statements.h"

namespace gronch {

struct CrunchCheck::Pending {
  std::uint16_t number = 0;
  LineLoad load = LineLoad::blank;
  std::string text;  // as read
  std::string statements;
  LineFacts facts;
  bool protectedLine = false;
};

// The numbers the input refers to, and the line that first does.
struct CrunchCheck::References final : ReferenceCollector {
  void target(std::uint16_t line) override {
    if (!targets[line]) {
      targets[line] = true;
      if (from.empty()) from.resize(65536);
      from[line] = current;
    }
  }
  void endsLine(std::uint16_t line) override { ends[line] = true; }

  std::bitset<65536> targets, ends;
  std::vector<std::uint16_t> from;  // the first line naming each target
  std::uint16_t current = 0;
};

namespace {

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
  const size_t from = k > 0 ? k - 1 : 0;  // one lexeme of what stayed the same
  if (k >= f.size()) return quoted(e, from, k - from + shown) + " became " + quoted(f, from, k - from);
  if (k >= e.size()) return quoted(e, from, k - from) + " became " + quoted(f, from, k - from + shown);
  return quoted(e, from, k - from + shown) + " became " + quoted(f, from, k - from + shown);
}

}  // namespace

std::string CheckFailure::message() const {
  return "line " + std::to_string(line) + " does not read the same after crunching: " + detail;
}

CrunchCheck::CrunchCheck(CheckRules rules)
    : rules_(std::move(rules)), references_(std::make_unique<References>()) {}
CrunchCheck::~CrunchCheck() = default;

void CrunchCheck::fail(unsigned line, std::string detail) {
  if (!failure_) failure_ = CheckFailure{line, std::move(detail)};
}

CrunchCheck::Pending& CrunchCheck::front() { return *ring_[head_]; }

void CrunchCheck::popFront() {
  head_ = (head_ + 1) % ring_.size();
  --count_;
}

void CrunchCheck::vanish(const Pending& p) {
  vanished_[p.number] = true;
  if (firstVanished_ < 0) firstVanished_ = p.number;
}

CrunchCheck::Pending* CrunchCheck::nextPending() {
  if (failure_) return nullptr;
  if (count_ == ring_.size()) {
    // Grow the ring, keeping its order.
    std::vector<std::unique_ptr<Pending>> bigger;
    bigger.reserve(std::max<size_t>(4, 2 * ring_.size()));
    for (size_t k = 0; k < count_; ++k) bigger.push_back(std::move(ring_[(head_ + k) % ring_.size()]));
    while (bigger.size() < bigger.capacity()) bigger.push_back(std::make_unique<Pending>());
    ring_ = std::move(bigger);
    head_ = 0;
  }
  return ring_[(head_ + count_) % ring_.size()].get();
}

// Takes the line read into p into the ring.
void CrunchCheck::admit(Pending& p, std::string_view text) {
  if (p.load == LineLoad::blank) return;  // the loader skips it
  p.protectedLine = rules_.isProtected && rules_.isProtected(text);
  if (p.protectedLine) p.text.assign(text);
  if (numbered(p.load)) {
    if (static_cast<long>(p.number) <= lastNumber_) ascending_ = false;
    lastNumber_ = p.number;
  }
  ++count_;
}

void CrunchCheck::inputLine(std::string_view text) {
  Pending* p = nextPending();
  if (!p) return;
  references_->current = scanning::lineStartOf(text).number;  // for messages
  p->facts = readStatementsOfText(text, rules_.remarksMayGo, p->statements, references_.get(),
                                  p->number, p->load);
  admit(*p, text);
}

void CrunchCheck::inputTokens(const TokenizedLine& line) {
  Pending* p = nextPending();
  if (!p) return;
  references_->current = line.number;
  p->facts = readStatements(line.tokens, rules_.remarksMayGo, p->statements, references_.get());
  p->number = line.number;
  p->load = line.load;
  admit(*p, {});
}

void CrunchCheck::outputLine(std::string_view text) {
  if (failure_) return;
  std::uint16_t number;
  LineLoad load;
  readStatementsOfText(text, rules_.remarksMayGo, statements_, nullptr, number, load);
  if (load == LineLoad::blank) return;
  match(number, load, text, {});
}

void CrunchCheck::outputTokens(const TokenizedLine& line) {
  if (failure_ || line.load == LineLoad::blank) return;
  readStatements(line.tokens, rules_.remarksMayGo, statements_);
  match(line.number, line.load, {}, line.tokens);
}

void CrunchCheck::match(std::uint16_t outNumber, LineLoad outLoad, std::string_view ascii,
                        std::string_view tokens) {
  const std::string_view found = statements_;
  const auto starts = [&](const Pending& p) {
    return numbered(p.load) == numbered(outLoad) && (!numbered(outLoad) || p.number == outNumber);
  };
  // Lines with nothing left in them may go before the line that starts here.
  while (count_ > 0 && !starts(front())) {
    const Pending& p = front();
    if (p.load != LineLoad::loads || p.protectedLine || !p.statements.empty()) {
      fail(p.number, "it is missing from the output; the next output line is line " +
                              std::to_string(outNumber));
      return;
    }
    vanish(p);
    popFront();
  }
  if (count_ == 0) {
    fail(outNumber, "the output has this line, the input has none such here");
    return;
  }
  const Pending& first = front();
  if (first.protectedLine) {
    bool same = ascii == first.text;
    if (ascii.empty()) {
      tokenizeLine(first.text, scratch_);
      same = tokens == scratch_.tokens;
    }
    if (!same) fail(first.number, "it is protected, but it was changed");
    popFront();
    return;
  }
  if (outLoad != LineLoad::loads && outLoad != first.load) {
    fail(outNumber, whyNotLoading(outLoad));
    return;
  }
  const std::string_view expected = first.statements;
  if (found.substr(0, expected.size()) != expected) {
    fail(first.number, difference(expected, found));
    return;
  }
  size_t at = expected.size();
  std::uint16_t last = first.number;
  long blocker = first.facts.blocksJoining ? static_cast<long>(first.number) : -1;
  const bool joinable = first.load == LineLoad::loads;
  popFront();

  while (at < found.size()) {
    if (count_ == 0 || !joinable) {
      fail(last, difference(found.substr(0, at), found));
      return;
    }
    const Pending& next = front();
    const std::string expectedHere = std::string(found.substr(0, at)) + (at > 0 ? ":" : "") + next.statements;
    if (next.load != LineLoad::loads || next.protectedLine) {
      fail(last, difference(found.substr(0, at), found));
      return;
    }
    if (!next.statements.empty()) {
      if (blocker >= 0) {
        fail(next.number, "it was joined behind the IF, ELSE or RETURN of line " +
                                   std::to_string(blocker) + ", which may keep it from running");
        return;
      }
      if (found.substr(0, expectedHere.size()) != expectedHere) {
        fail(next.number, difference(expectedHere, found));
        return;
      }
      at = expectedHere.size();
      behind_[last] = true;
      if (next.facts.blocksJoining) blocker = next.number;
    }
    vanish(next);
    last = next.number;
    popFront();
  }
}

std::optional<CheckFailure> CrunchCheck::finish() {
  while (!failure_ && count_ > 0) {
    const Pending& p = front();
    if (p.load != LineLoad::loads || p.protectedLine || !p.statements.empty()) {
      fail(p.number, "it is missing from the output, at its end");
      break;
    }
    vanish(p);
    popFront();
  }
  if (failure_) return failure_;
  const References& r = *references_;
  const std::bitset<65536> lost = r.targets & vanished_;
  if (lost.any()) {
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
  if (!ascending_ && firstVanished_ >= 0)
    fail(static_cast<unsigned>(firstVanished_),
         "the line numbers do not rise, so the interpreter sorts the lines, but this one was "
         "joined or dropped");
  return failure_;
}

}  // namespace gronch
