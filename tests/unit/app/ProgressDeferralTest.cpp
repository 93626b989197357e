// SPDX-License-Identifier: MIT
// The progress display stores the frequent reports and draws them only when
// the screen is read. Whenever it is read, the model must be what drawing
// every report at once leaves. Checked here side by side: the calls that the
// real passes make on a program go to a progress display that draws when
// read and to one that draws at once, and after every call the two screens -
// all 2,000 cells with their colours, the cursor and the current colour -
// must be equal.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "RunGronch.h"
#include "app/DisplayReports.h"
#include "app/ErrorTrap.h"
#include "console/ProgressDisplay.h"
#include "console/Screen.h"
#include "passes/Passes.h"
#include "passes/ReferenceScanner.h"

namespace gronch::testing {
namespace {

// A deferral that forgets what skipped lines leave behind: it keeps the
// last header and its scans and has only those drawn, at once. The check
// must catch it.
class ForgetfulDeferral {
 public:
  explicit ForgetfulDeferral(Screen& screen) : s_(screen), eager_(screen, ProgressDisplay::Drawing::atOnce) {}
  ~ForgetfulDeferral() { s_.settle(); }

  void showLineHeader(std::string_view line, LineNumber n, int prefixLength,
                      std::string_view inputName, std::string_view outputName,
                      const PassTotals& t) {
    header_ = Header{std::string(line), n, prefixLength, std::string(inputName),
                     std::string(outputName), t};
    positions_.clear();
    defer();
  }
  void showScanned(std::string_view, int first, int last) {
    for (int p = first; p <= last; ++p) positions_.push_back(p);
    defer();
  }
  // Everything else is drawn at once, after what is put off.
  void showPass1Frame(std::string_view name) { now().showPass1Frame(name); }
  void showLinesRead(long n) { now().showLinesRead(n); }
  void showReferenceCount(Number n) { now().showReferenceCount(n); }
  void showNotAscii(std::string_view name) { now().showNotAscii(name); }
  void showSorting() { now().showSorting(); }
  void showFinalTotals(int p, const PassTotals& t) { now().showFinalTotals(p, t); }
  void showCompletion() { now().showCompletion(); }

 private:
  struct Header {
    std::string line;
    LineNumber n;
    int prefixLength;
    std::string inputName, outputName;
    PassTotals totals;
  };
  void defer() {
    s_.deferDrawing([](void* self) { static_cast<ForgetfulDeferral*>(self)->draw(); }, this);
  }
  void draw() {
    if (header_) {
      const Header& h = *header_;
      line_ = h.line;
      eager_.showLineHeader(line_, h.n, h.prefixLength, h.inputName, h.outputName, h.totals);
      header_.reset();
    }
    for (int p : positions_) eager_.showScanned(line_, p);
    positions_.clear();
  }
  ProgressDisplay& now() {
    s_.settle();
    return eager_;
  }
  Screen& s_;
  ProgressDisplay eager_;
  std::optional<Header> header_;
  std::string line_;
  std::vector<int> positions_;
};

// The calls the passes make, for replaying. Lines are held apart, so that
// a header and the scans of its line see one and the same text, as in a run.
struct Call {
  enum class Kind {
    Clear, Pass1Frame, LinesRead, ReferenceCount, NotAscii, Sorting,
    Header, Scanned, FinalTotals, Completion, Error,
  };
  Call(Kind k, Number n = 0, int lineIndex = -1, int prefix = 0, PassTotals t = {})
      : kind(k), number(n), line(lineIndex), prefixLength(prefix), totals(t) {}
  Kind kind;
  Number number;  // a count, a line number, the first position scanned, an error code
  int line;       // index into Script::lines
  int prefixLength;  // of a header; the last position scanned
  PassTotals totals;
};

struct Script {
  std::string inputName = "IN.BAS";
  std::string outputName = "OUT.BAS";
  std::vector<std::string> lines;
  std::vector<Call> calls;
};

// Records what the passes report, as the dialog would show it.
struct Recorder {
  Script& script;

  static Recorder& of(void* user) { return *static_cast<Recorder*>(user); }
  void add(Call c) { script.calls.push_back(c); }
  int lineIndex(std::string_view line) {
    if (script.lines.empty() || script.lines.back() != line) script.lines.emplace_back(line);
    return static_cast<int>(script.lines.size()) - 1;
  }
  ScanObserver scanObserver() {
    ScanObserver o;
    o.user = this;
    o.linesRead = [](void* u, long n) {
      of(u).add({Call::Kind::LinesRead, static_cast<Number>(n)});
    };
    o.referenceCount = [](void* u, Number n) { of(u).add({Call::Kind::ReferenceCount, n}); };
    o.notAscii = [](void* u) { of(u).add({Call::Kind::NotAscii}); };
    return o;
  }
  RewriteObserver rewriteObserver() {
    RewriteObserver o;
    o.user = this;
    o.lineHeader = [](void* u, std::string_view line, LineNumber n, int prefixLength,
                      const RunCounters& c) {
      Recorder& r = of(u);
      r.add({Call::Kind::Header, n, r.lineIndex(line), prefixLength, passTotals(c)});
    };
    o.scanned = [](void* u, std::string_view line, int first, int last) {
      Recorder& r = of(u);
      r.add({Call::Kind::Scanned, static_cast<Number>(first), r.lineIndex(line), last});
    };
    return o;
  }
};

// The calls of a whole dialog run on program, with all options on and the
// given lines protected, in the order the driver makes them.
Script scriptOf(const std::vector<std::string>& program, const std::string& outputName = "OUT.BAS",
                const std::vector<LineNumber>& protectedLines = {30}) {
  Script script;
  script.outputName = outputName;
  Recorder recorder{script};
  RunState run;
  run.inputName = script.inputName;
  run.options = Answers{"Y", "Y", "Y", "Y"};
  for (LineNumber v : protectedLines) run.protect.offer(v);

  recorder.add({Call::Kind::Clear});
  recorder.add({Call::Kind::Pass1Frame});
  try {
    Passes pass1(run, recorder.scanObserver());
    for (const std::string& line : program) pass1.scanLine(line);
  } catch (const NotAsciiProgram&) {
    return script;
  }
  recorder.add({Call::Kind::Sorting});
  Passes passes(run, {}, recorder.rewriteObserver());
  passes.orderSets();
  recorder.add({Call::Kind::Clear});
  const auto writeNothing = [](std::string_view) {};
  passes.beginPass2(writeNothing);
  for (const std::string& line : program) passes.rewriteLine(line);
  passes.endPass2();
  recorder.add({Call::Kind::FinalTotals, static_cast<Number>(run.lastScanPosition), -1, 0,
                passTotals(run.counters)});
  recorder.add({Call::Kind::Completion});
  return script;
}

template <typename Display>
void apply(const Script& script, const Call& c, Display& d, Screen& screen) {
  const auto line = [&] { return std::string_view(script.lines[static_cast<size_t>(c.line)]); };
  switch (c.kind) {
    case Call::Kind::Clear: screen.clear(); break;
    case Call::Kind::Pass1Frame: d.showPass1Frame(script.inputName); break;
    case Call::Kind::LinesRead: d.showLinesRead(static_cast<long>(c.number)); break;
    case Call::Kind::ReferenceCount: d.showReferenceCount(c.number); break;
    case Call::Kind::NotAscii: d.showNotAscii(script.inputName); break;
    case Call::Kind::Sorting: d.showSorting(); break;
    case Call::Kind::Header:
      d.showLineHeader(line(), c.number, c.prefixLength, script.inputName, script.outputName,
                       c.totals);
      break;
    case Call::Kind::Scanned: d.showScanned(line(), static_cast<int>(c.number), c.prefixLength); break;
    case Call::Kind::FinalTotals: d.showFinalTotals(static_cast<int>(c.number), c.totals); break;
    case Call::Kind::Completion: d.showCompletion(); break;
    case Call::Kind::Error: {
      ErrorTrap trap;
      trap.handle(static_cast<ErrorCode>(c.number), script.inputName, screen);
      break;
    }
  }
}

// The first difference between two models, or "" when they are equal.
std::string difference(const ScreenModel& expected, const ScreenModel& actual) {
  for (int r = 0; r < screenRows; ++r)
    for (int col = 0; col < screenColumns; ++col) {
      const Cell& e = expected.cells[r][col];
      const Cell& a = actual.cells[r][col];
      if (e != a)
        return "cell " + std::to_string(r + 1) + "," + std::to_string(col + 1) + ": '" +
               static_cast<char>(e.character) + "' " + std::to_string(e.colour.foreground) +
               " expected, '" + static_cast<char>(a.character) + "' " +
               std::to_string(a.colour.foreground) + " shown";
    }
  if (expected.cursorRow != actual.cursorRow || expected.cursorColumn != actual.cursorColumn)
    return "cursor " + std::to_string(actual.cursorRow) + "," +
           std::to_string(actual.cursorColumn) + " instead of " +
           std::to_string(expected.cursorRow) + "," + std::to_string(expected.cursorColumn);
  if (expected.colour != actual.colour) return "current colour";
  return "";
}

std::string describe(const Script& script, size_t i) {
  const Call& c = script.calls[i];
  std::string what = "after call " + std::to_string(i) + " (kind " +
                     std::to_string(static_cast<int>(c.kind)) + ", number " +
                     std::to_string(c.number) + ")";
  if (c.line >= 0) what += " on «" + script.lines[static_cast<size_t>(c.line)] + "»";
  return what;
}

// Replays the script on a display that draws at once and on Display. With readEvery 0
// the recording display is never read but at the end, so each prefix of the
// calls is replayed on a fresh one - a copy of it brought up to date after
// that call; otherwise one display is read after every readEvery calls, and
// catches up again and again. The first difference, or "".
template <typename Display>
std::string firstDifference(const Script& script, size_t readEvery) {
  std::vector<ScreenModel> eager;
  {
    Screen screen;
    ProgressDisplay d(screen, ProgressDisplay::Drawing::atOnce);
    for (const Call& c : script.calls) {
      apply(script, c, d, screen);
      eager.push_back(screen.model());
    }
  }
  if (readEvery == 0) {
    for (size_t n = 1; n <= script.calls.size(); ++n) {
      Screen screen;
      Display d(screen);
      for (size_t i = 0; i < n; ++i) apply(script, script.calls[i], d, screen);
      const std::string diff = difference(eager[n - 1], screen.model());
      if (!diff.empty()) return describe(script, n - 1) + ": " + diff;
    }
    return "";
  }
  Screen screen;
  Display d(screen);
  for (size_t i = 0; i < script.calls.size(); ++i) {
    apply(script, script.calls[i], d, screen);
    if ((i + 1) % readEvery != 0 && i + 1 != script.calls.size()) continue;
    const std::string diff = difference(eager[i], screen.model());
    if (!diff.empty()) return describe(script, i) + ": " + diff;
  }
  return "";
}

void expectEqualEverywhere(const Script& script, const std::string& name) {
  ASSERT_GT(script.calls.size(), 3u) << name;
  for (size_t readEvery : {size_t{0}, size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{100}})
    EXPECT_EQ(firstDifference<ProgressDisplay>(script, readEvery), "")
        << name << ", read every " << readEvery << " calls";
}

std::vector<std::string> programLines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  std::string text = readFile(file);
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] != '\x1a') lines.push_back(line);
    from = end + 1;
  }
  return lines;
}

TEST(ProgressDeferral, EqualsTheEagerDrawingOnTheExamplePrograms) {
  const std::filesystem::path root = GRONCH_SOURCE_DIR;
  int programs = 0;
  for (const auto& dir : {root / "examples", root / "tests" / "binary" / "interpreter" / "programs"})
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      if (entry.path().extension() == ".bas") {
        expectEqualEverywhere(scriptOf(programLines(entry.path())), entry.path().string());
        ++programs;
      }
  EXPECT_GT(programs, 0);
}

// Lines that leave something behind for the next header: line numbers that
// fall, grow long or have fractions (row 1), three-digit positions before
// short lines (row 8), full 255-byte lines, lines scanned from their first
// digit and lines with nothing after the prefix.
std::vector<std::string> awkwardProgram() {
  const std::string filler = "PRINT \"" + std::string(200, 'x') + "\":A = B + 1 ";
  auto to255 = [](std::string s) {
    s.resize(255, 'Z');
    return s;
  };
  return {
      "65529 " + filler,
      "7 X = 1",
      "123456789 GOTO 7",
      "10.5 Y = 2 : REM half",
      "1E+12 PRINT 1",
      to255("300 A$ = \"" + std::string(100, ' ')),
      "5 ' only a remark",
      to255("30 PRINT " + std::string(60, ' ') + "Q"),  // protected: the scan stops at once
      "20PRINT",
      "40     ",
      to255("8 DATA 1, 2, 3 " + std::string(120, ' ') + ",9"),
      ".25 Z=1",
      "-3 Z = 2",
      "999 END",
  };
}

TEST(ProgressDeferral, EqualsTheEagerDrawingOnLinesThatLeaveLeftovers) {
  expectEqualEverywhere(scriptOf(awkwardProgram()), "awkward program");
  // An output name that runs on into row 2 and over the line under scan.
  expectEqualEverywhere(scriptOf(awkwardProgram(), std::string(200, 'N') + ".BAS"),
                        "long output name");
}

TEST(ProgressDeferral, EqualsTheEagerDrawingWhenAFailureInterruptsPass2) {
  for (const std::vector<std::string>& program :
       {awkwardProgram(), programLines(std::filesystem::path(GRONCH_SOURCE_DIR) / "examples" /
                                       "sample.bas")}) {
    Script script = scriptOf(program);
    // Cut in the middle of the scan of the fourth pass-2 line, where the
    // disk fills up: the error trap writes at the cursor.
    size_t headers = 0, cut = 0;
    for (size_t i = 0; i < script.calls.size() && cut == 0; ++i)
      if (script.calls[i].kind == Call::Kind::Header && ++headers == 4) cut = i + 3;
    ASSERT_GT(cut, 0u);
    script.calls.erase(script.calls.begin() + static_cast<std::ptrdiff_t>(cut), script.calls.end());
    script.calls.push_back({Call::Kind::Error, static_cast<Number>(errors::diskFull)});
    expectEqualEverywhere(script, "disk full in pass 2");
  }
}

TEST(ProgressDeferral, EqualsTheEagerDrawingWhenPass1FindsNoProgram) {
  std::vector<std::string> program = awkwardProgram();
  program.insert(program.begin() + 3, "HELLO");
  const Script script = scriptOf(program);
  ASSERT_EQ(script.calls.back().kind, Call::Kind::NotAscii);
  expectEqualEverywhere(script, "not an ASCII file");
}

// Reports that the passes never make, which the display takes all the
// same: counts and totals that fall or are negative, a line longer than the
// blanked cells, and scans that do not run on from the last. Each fall
// follows a header that is put off, so that only it shows the longer text.
TEST(ProgressDeferral, EqualsTheEagerDrawingOnReportsThePassesNeverMake) {
  using K = Call::Kind;
  Script script;
  script.lines = {"10 PRINT " + std::string(300, 'L'), "20 X", "5 Y = 1"};
  script.calls = {{K::Clear},          {K::Pass1Frame},          {K::LinesRead, 1},
                  {K::LinesRead, 120}, {K::LinesRead, 7},        {K::ReferenceCount, -400},
                  {K::ReferenceCount, -3}, {K::LinesRead, 2},    {K::Sorting},
                  {K::Clear},          {K::Header, 10, 0, 3, {}}, {K::Scanned, 4, 0, 309},
                  {K::Header, 20, 1, 3, {}}};
  const auto header = [&](int line, PassTotals t) {
    script.calls.push_back({K::Header, line == 1 ? 20.0 : 5.0, line, line == 1 ? 3 : 2, t});
  };
  const PassTotals falls[][2] = {{{1000, 0, 0}, {7, 0, 0}},
                                 {{7, 1000, 0}, {7, 7, 0}},
                                 {{7, 7, 1000}, {7, 7, 7}},
                                 {{-100, 7, 7}, {-9, 7, 7}}};
  for (const auto& [before, after] : falls) {
    header(2, before);
    script.calls.push_back({K::Scanned, 3, 2, 7});
    header(1, after);
    script.calls.push_back({K::Scanned, 2, 1, 3});  // not after the prefix: drawn at once
  }
  script.calls.push_back({K::Scanned, -12, 1, -9});
  script.calls.push_back({K::Scanned, 9, 1, 6});
  // Line numbers whose texts grow shorter though the numbers grow.
  for (const LineNumber n : {-100.0, 5.0, 10.5, 11.0, 2.0})
    script.calls.push_back({K::Header, n, 2, 2, {}});
  script.calls.push_back({K::FinalTotals, 4, -1, 0, {2, 7, 1}});
  script.calls.push_back({K::Completion});
  expectEqualEverywhere(script, "reports the passes never make");
}

TEST(ProgressDeferral, TheCheckCatchesADeferralThatForgetsLeftovers) {
  const Script script = scriptOf(awkwardProgram());
  EXPECT_NE(firstDifference<ForgetfulDeferral>(script, 0), "");
  EXPECT_NE(firstDifference<ForgetfulDeferral>(script, 7), "");
  // Read after every call, it is eager, and nothing is left to forget.
  EXPECT_EQ(firstDifference<ForgetfulDeferral>(script, 1), "");
}

}  // namespace
}  // namespace gronch::testing
