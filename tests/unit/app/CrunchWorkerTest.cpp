// SPDX-License-Identifier: MIT
// The crunch worker on real files and in memory: the order of what it
// reports, and the side each failure is blamed on, with the files left as
// they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "RunGronch.h"
#include "app/Crunch.h"

namespace gronch::testing {
namespace {

namespace fs = std::filesystem;

const std::string program = "10 GOTO 30\r\n20 PRINT 1\r\n30 PRINT 2\r\n";

CrunchSettings everyRewriting() {
  CrunchSettings settings;
  settings.answers = Answers{"Y", "Y", "Y", "N"};
  return settings;
}

// Notes each kind of report once for every run of it.
struct Steps {
  std::string seen;
  static void note(void* user, const char* step) {
    std::string& seen = static_cast<Steps*>(user)->seen;
    // Only a direct repeat is dropped: three scan reports in a row leave one " scan", but a step
    // that comes back after another is added again, so a wrong order still shows in the string.
    if (!seen.ends_with(step)) seen += step;
  }
  // The callbacks capture nothing and reach this object through their user pointer, so it must
  // stay alive and in place until the crunch has returned.
  CrunchObserver observer() {
    CrunchObserver o;
    // The scan and rewrite observers carry user pointers of their own; note() casts whichever one
    // it is handed, so all three must point here.
    o.user = o.scan.user = o.rewrite.user = this;
    o.inputOpened = [](void* u) { note(u, " opened"); };
    o.scan.linesRead = [](void* u, long) { note(u, " scan"); };
    o.passOneEnded = [](void* u) { note(u, " ended"); };
    o.passTwoBegins = [](void* u) { note(u, " begins"); };
    o.rewrite.lineHeader = [](void* u, std::string_view, LineNumber, int, const RunCounters&) {
      note(u, " rewrite");
    };
    o.finished = [](void* u, const CrunchOutcome&) { note(u, " finished"); };
    return o;
  }
};

TEST(CrunchWorker, ReportsEachStepInTheOrderTheDialogShowsThem) {
  TempDir dir;
  writeFile(dir / "IN.BAS", program);
  const std::vector<Text> lines = {"10 GOTO 30", "20 PRINT 1", "30 PRINT 2"};
  // Files and memory must give the same sequence of reports. Only the file run writes OUT.BAS,
  // which is read back after the loop.
  for (const bool inMemory : {false, true}) {
    Steps steps;
    const CrunchOutcome r =
        inMemory ? crunch(Source::memory(lines, "IN.BAS"), Sink::memory("OUT.BAS"), everyRewriting(),
                          steps.observer())
                 : crunch(Source::file(dir / "IN.BAS"), Sink::file(dir / "OUT.BAS"), everyRewriting(),
                          steps.observer());
    ASSERT_FALSE(r.failure) << inMemory;
    EXPECT_EQ(steps.seen, " opened scan ended begins rewrite finished") << inMemory;
    EXPECT_EQ(r.counters.linesRead, 3);
  }
  EXPECT_EQ(readFile(dir / "OUT.BAS"), "10 GOTO 30:PRINT 1\r\n30 PRINT 2\r\n");
}

// Saves the input again under its name, as an editor does.
void saveInputAgain(void* dir) {
  // The cast relies on the test setting the observer's user to an fs::path, not to a string or a
  // TempDir.
  const fs::path& d = *static_cast<const fs::path*>(dir);
  // Renaming a new file over IN.BAS swaps the file behind the name instead of changing the old
  // one's bytes, and leaves no NEW.TMP to upset the directory listing.
  writeFile(d / "NEW.TMP", "10 PRINT 3\r\n");
  fs::rename(d / "NEW.TMP", d / "IN.BAS");
}

TEST(CrunchWorker, BlamesEachFailureOnItsSideAndWritesNothing) {
  const std::vector<Text> emptyLine = {"10 A=1", "", "20 B=2"};
  const std::vector<Text> text = {"Dear reader,", "10 A=1"};
  const struct {
    const char* what;
    std::string input;  // the bytes of IN.BAS
    // When set, the run uses memory for both ends, and output and duringPassTwo have no effect.
    const std::vector<Text>* lines;  // in memory instead, when given
    std::string output;  // a name in the directory
    void (*duringPassTwo)(void* dir);
    Failure::Kind kind;
    Side side;
    ErrorCode code;
  } cases[] = {
      {"missing input", "", nullptr, "OUT.BAS", nullptr, Failure::Kind::basicError, Side::input, 53},
      {"output in a missing folder", program, nullptr, "none/OUT.BAS", nullptr,
       Failure::Kind::basicError, Side::output, 76},
      {"input saved again before the rename", program, nullptr, "OUT.BAS", saveInputAgain,
       Failure::Kind::basicError, Side::input, 55},
      {"damaged tokenized program", "\xff\x01", nullptr, "OUT.BAS", nullptr,
       Failure::Kind::basicError, Side::input, 54},
      {"protected program", "\xfe\x01\x02", nullptr, "OUT.BAS", nullptr,
       Failure::Kind::protectedProgram, Side::input, 0},
      {"empty line", "", &emptyLine, "", nullptr, Failure::Kind::emptyLine, Side::input, 5},
      {"no program text", "", &text, "", nullptr, Failure::Kind::notAscii, Side::input, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // An empty input creates no file at all, which is what makes the first case a missing input.
    if (!c.input.empty()) writeFile(dir / "IN.BAS", c.input);
    fs::path path = dir.path();
    CrunchObserver observer;
    observer.user = &path;
    // Null except in the case that replaces the input, where the call comes after pass 1 has ended
    // and before the first line is rewritten.
    observer.passTwoBegins = c.duringPassTwo;
    const CrunchOutcome r =
        c.lines ? crunch(Source::memory(*c.lines, "IN.BAS"), Sink::memory("OUT.BAS"), everyRewriting())
                : crunch(Source::file(dir / "IN.BAS"), Sink::file(dir / c.output), everyRewriting(),
                         observer);
    // Fatal, because the checks below dereference the failure.
    ASSERT_TRUE(r.failure);
    EXPECT_EQ(r.failure->kind, c.kind);
    EXPECT_EQ(r.failure->side, c.side);
    EXPECT_EQ(r.failure->code, c.code);
    EXPECT_TRUE(r.failure->cause);
    // Exactly the input may remain, so a partial output or a leftover temporary file fails the
    // case too.
    const std::vector<std::string> left =
        c.input.empty() ? std::vector<std::string>{} : std::vector<std::string>{"IN.BAS"};
    EXPECT_EQ(listDir(dir.path()), left);
  }
}

}  // namespace
}  // namespace gronch::testing
