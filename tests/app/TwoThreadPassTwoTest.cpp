// Pass 2 on two threads against pass 2 on one: on generated programs of
// several batches, with and without a failure part-way, the observer must
// see the same calls with the same arguments - the counters at each line
// header included - the output the same lines, and the run end with the
// same counters and scan position, or with the same failure at the same
// point.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/Passes.h"
#include "app/RunState.h"
#include "basictext/BasicText.h"

namespace gronch::testing {
namespace {

enum class Numbers { ascending, descending, fractional };

// Lines of every form the rewriter treats apart; one in 20 is 255 bytes
// long, and the jumps go to lines of the program.
std::vector<std::string> generateProgram(Numbers numbers, int count, unsigned seed) {
  std::mt19937 random(seed);
  const auto number = [&](int i) {
    switch (numbers) {
      case Numbers::ascending: return std::to_string(10 * (i + 1));
      case Numbers::descending: return std::to_string(10 * (count - i));
      case Numbers::fractional: return std::to_string(i + 1) + ".5";
    }
    return std::string();
  };
  const auto target = [&] { return number(static_cast<int>(random() % static_cast<unsigned>(count))); };
  std::vector<std::string> program;
  for (int i = 0; i < count; ++i) {
    const std::string n = number(i) + (random() % 7 == 0 ? "   " : " ");
    std::string body;
    switch (random() % 11) {
      case 0: body = "PRINT \"A  B\" ,  X"; break;
      case 1: body = "X = 1 : REM set x"; break;
      case 2: body = "REM only a remark"; break;
      case 3: body = "' a note"; break;
      case 4: body = "IF A = 1 THEN GOTO " + target(); break;
      case 5: body = "GOSUB " + target() + " : RETURN"; break;
      case 6: body = "DATA 1 , 2 :  Y = 2"; break;
      case 7: body = "PRINT \"OPEN"; break;
      case 8: body = "ON K GOTO " + target() + " , " + target(); break;
      default: body = "A = B  +  C"; break;
    }
    if (i % 20 == 19) body = "PRINT \"" + std::string(255 - n.size() - 7, 'X');
    program.push_back(n + body);
  }
  return program;
}

// Where a run fails: the nth read, the nth write, or the check at the end
// of the input.
struct Fault {
  enum class Kind { none, read, write, atEnd } kind = Kind::none;
  int nth = 0;
};

// What one pass 2 did, written out so that a difference reads plainly.
struct Outcome {
  std::vector<std::string> calls;
  std::vector<std::string> output;
  std::string end;  // the counters and scan position, or the failure
};

std::string countersText(const RunCounters& c) {
  std::ostringstream s;
  s.precision(17);
  s << c.linesRead << ' ' << c.blanksDeleted << ' ' << c.references << ' ' << c.linesCombined << ' '
    << c.remarksDeleted;
  return s.str();
}

RewriteObserver recordingInto(std::vector<std::string>& calls) {
  RewriteObserver o;
  o.user = &calls;
  o.lineHeader = [](void* user, std::string_view line, LineNumber n, int prefix, const RunCounters& c) {
    std::ostringstream s;
    s.precision(17);
    s << "header [" << line << "] " << n << ' ' << prefix << " | " << countersText(c);
    static_cast<std::vector<std::string>*>(user)->push_back(s.str());
  };
  o.scanned = [](void* user, std::string_view line, int first, int last) {
    static_cast<std::vector<std::string>*>(user)->push_back(
        "scanned [" + std::string(line) + "] " + std::to_string(first) + " " + std::to_string(last));
  };
  return o;
}

Outcome passTwo(const std::vector<std::string>& program, const Options& options, bool twoThreads,
                const Fault& fault) {
  RunState run;
  run.options = options;
  for (size_t i = 96; i < program.size(); i += 97) run.protect.offer(basicVal(program[i]));
  {
    Passes pass1(run);
    for (const std::string& line : program) pass1.scanLine(line);
    pass1.orderSets();
  }
  Outcome o;
  Passes passes(run, {}, recordingInto(o.calls));
  int writes = 0;
  passes.beginPass2([&](std::string_view line) {
    if (fault.kind == Fault::Kind::write && ++writes == fault.nth) throw BasicError(errors::diskFull);
    o.output.emplace_back(line);
  });
  size_t next = 0;
  int reads = 0;
  const LineSource source{
      [&] {
        if (next < program.size()) return false;
        if (fault.kind == Fault::Kind::atEnd) throw BasicError(errors::inputChanged);
        return true;
      },
      [&]() -> std::string_view {
        if (fault.kind == Fault::Kind::read && ++reads == fault.nth) throw BasicError(errors::mediaError);
        return program[next++];
      }};
  try {
    if (twoThreads) {
      passes.rewriteAllLines(source);
    } else {
      while (!source.atEnd()) passes.rewriteLine(source.readLine());
    }
    passes.endPass2();
    o.end = countersText(run.counters) + " at " + std::to_string(run.lastScanPosition);
  } catch (const BasicError& e) {
    o.end = "error " + std::to_string(e.code()) + " with " + countersText(run.counters);
  }
  return o;
}

struct Case {
  const char* name;
  Numbers numbers;
  int lines;
  Options options;
  Fault fault;
};

TEST(TwoThreadPassTwo, ShowsAndWritesWhatOneThreadDoes) {
  const Options all{"Y", "Y", "Y", "Y"};
  const Case cases[] = {
      {"ascending", Numbers::ascending, 6000, all, {}},
      {"descending", Numbers::descending, 6000, all, {}},
      {"fractional", Numbers::fractional, 6000, all, {}},
      {"only blanks", Numbers::ascending, 3000, {"Y", "N", "N", "N"}, {}},
      {"only remarks and joining", Numbers::ascending, 3000, {"N", "Y", "Y", "N"}, {}},
      {"one line", Numbers::ascending, 1, all, {}},
      {"no lines", Numbers::ascending, 0, all, {}},
      {"a read fails part-way", Numbers::ascending, 6000, all, {Fault::Kind::read, 4321}},
      {"the first read fails", Numbers::ascending, 6000, all, {Fault::Kind::read, 1}},
      {"a write fails part-way", Numbers::ascending, 6000, all, {Fault::Kind::write, 1500}},
      {"the last write fails", Numbers::ascending, 20, {"N", "N", "N", "N"}, {Fault::Kind::write, 21}},
      {"the input changed at its end", Numbers::fractional, 6000, all, {Fault::Kind::atEnd}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> program = generateProgram(c.numbers, c.lines, 7);
    const Outcome one = passTwo(program, c.options, false, c.fault);
    const Outcome two = passTwo(program, c.options, true, c.fault);
    EXPECT_EQ(two.end, one.end);
    EXPECT_EQ(two.output, one.output);
    ASSERT_EQ(two.calls.size(), one.calls.size());
    for (size_t i = 0; i < one.calls.size(); ++i) ASSERT_EQ(two.calls[i], one.calls[i]) << "call " << i;
  }
}

}  // namespace
}  // namespace gronch::testing
