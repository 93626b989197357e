// Typed answers: whole lines when headless, edited keys at a terminal, and
// the numeric prompt with its "?Redo from start".
#include <gtest/gtest.h>

#include "PipeFixture.h"
#include "ScreenProbe.h"

namespace gronch::testing {
namespace {

// Checks how typed answers turn into strings and numbers and what they leave on the screen. The
// headless tests feed whole lines through HeadlessPipes; the terminal tests put single keys into a
// BackendLog before scriptedScreen builds the screen. Calls on one screen draw on the same supply,
// so what is left over or used up decides what the next call does.
TEST(HeadlessInput, LineIsEchoedAfterThePromptAndEndsTheRow) {
  HeadlessPipes p("prog.bas\r\n");
  Screen s(p.backend());
  s.moveTo(4, 1);
  EXPECT_EQ(s.inputLine("Name: "), "prog.bas");
  EXPECT_EQ(s.rowText(4), "Name: prog.bas");
  EXPECT_EQ(cursorOf(s), (Cursor{5, 1}));
  EXPECT_THROW(s.inputLine("Again: "), InputEnded);
}

TEST(HeadlessInput, OverlongLineIsCutToBasicsLimit) {
  HeadlessPipes p(std::string(300, 'n') + "\n");
  Screen s(p.backend());
  EXPECT_EQ(s.inputLine(""), std::string(255, 'n'));
}

TEST(HeadlessInput, NumbersAreReadAsBasicReadsThem) {
  struct Case {
    const char* typed;
    Number value;
  };
  // Surrounding blanks do not count, D marks an exponent as E does (12D-1 is 12 times 0.1, so
  // 1.2), and an empty or blank line is 0.
  const Case cases[] = {{"100", 100},  {"  -7  ", -7}, {"2.5", 2.5},  {".5", 0.5},
                        {"+3", 3},     {"1E3", 1000},  {"12D-1", 1.2}, {"", 0},
                        {"   ", 0}};
  for (const Case& c : cases) {
    HeadlessPipes p(std::string(c.typed) + "\n");
    Screen s(p.backend());
    EXPECT_EQ(s.inputNumber("? "), c.value) << "typed «" << c.typed << "»";
    EXPECT_EQ(cursorOf(s), (Cursor{2, 1})) << c.typed;
  }
}

TEST(HeadlessInput, TextThatIsNotANumberIsAskedAgain) {
  HeadlessPipes p("abc\n12x\n1,2\n.\n-\n5E\n\n");
  Screen s(p.backend());
  EXPECT_EQ(s.inputNumber("Line? "), 0);
  // Six refused lines take two rows each, rows 1 to 12; the empty seventh line is accepted as 0
  // and leaves row 13 with the prompt alone, its trailing blank not reported by rowText.
  const char* rows[] = {"Line? abc", "?Redo from start", "Line? 12x", "?Redo from start",
                        "Line? 1,2", "?Redo from start", "Line? .",   "?Redo from start",
                        "Line? -",   "?Redo from start", "Line? 5E",  "?Redo from start",
                        "Line?"};
  for (int r = 0; r < 13; ++r) EXPECT_EQ(s.rowText(r + 1), rows[r]) << "row " << r + 1;
  EXPECT_THROW(s.inputNumber("Line? "), InputEnded);
}

// At a terminal the screen edits the line key by key.
struct TypedCase {
  const char* name;
  std::vector<std::string> keys;
  std::string result;
  std::string row;
};

TEST(TerminalInput, KeysAreEditedIntoTheLine) {
  // The length 2 is needed because these keys begin with a NUL byte, at which a plain literal
  // would end and give an empty string.
  const std::string f1("\0;", 2), up("\0H", 2);
  const TypedCase cases[] = {
      {"plain, Enter as CR", {"a", "b", "c", "\r"}, "abc", "P> abc"},
      {"Enter as LF", {"x", "\n"}, "x", "P> x"},
      {"backspace both ways", {"a", "b", "\b", "c", "d", "\x7f", "\r"}, "ac", "P> ac"},
      {"backspace stops at the prompt", {"a", "\b", "\b", "\x7f", "z", "\r"}, "z", "P> z"},
      {"special and control keys ignored", {f1, "a", up, "\x01", "\x1b", "\t", "b", "\r"},
       "ab", "P> ab"},
      {"high bytes are typed", {"\xe9", "\r"}, "\xe9", "P> \xe9"},
      {"only Enter", {"\r"}, "", "P>"},
  };
  for (const TypedCase& c : cases) {
    BackendLog log;
    log.keys.assign(c.keys.begin(), c.keys.end());
    auto s = scriptedScreen(log);
    EXPECT_EQ(s->inputLine("P> "), c.result) << c.name;
    EXPECT_EQ(s->rowText(1), c.row) << c.name;
    EXPECT_EQ(cursorOf(*s), (Cursor{2, 1})) << c.name;
  }
}

TEST(TerminalInput, BackspaceTakesBackACharacterAcrossARowEnd) {
  BackendLog log;
  // Prompt and keys make 2 + 78 = 80 characters; three erasures leave 75 q, and the ! makes row 1
  // 78 characters long.
  for (int i = 0; i < 78; ++i) log.keys.push_back("q");
  log.keys.insert(log.keys.end(), {"\b", "\b", "\b", "!", "\r"});
  auto s = scriptedScreen(log);
  EXPECT_EQ(s->inputLine("> "), std::string(75, 'q') + "!");
  EXPECT_EQ(s->rowText(1), "> " + std::string(75, 'q') + "!");
  EXPECT_EQ(s->rowText(2), "");
}

TEST(TerminalInput, TypedTextStopsAt255Bytes) {
  BackendLog log;
  for (int i = 0; i < 300; ++i) log.keys.push_back("k");
  // The 45 keys past the limit are dropped, yet Enter must still be taken to end the line.
  log.keys.push_back("\r");
  auto s = scriptedScreen(log);
  EXPECT_EQ(s->inputLine(""), std::string(255, 'k'));
}

TEST(TerminalInput, LostKeyboardEndsTheInput) {
  BackendLog log;
  log.keys = {"a"};
  auto s = scriptedScreen(log);
  EXPECT_THROW(s->inputLine("? "), InputEnded);
}

TEST(TerminalInput, PollKeyHandsOnTheBackendsKeys) {
  BackendLog log;
  const std::string f10("\0D", 2);
  log.keys = {f10, "y"};
  auto s = scriptedScreen(log);
  EXPECT_EQ(s->pollKey(), f10);
  EXPECT_EQ(s->pollKey(), "y");
  // An empty string means no key is waiting; inputLine, by contrast, throws when the keys run out.
  EXPECT_EQ(s->pollKey(), "");
  EXPECT_EQ(s->rowText(1), "");  // nothing is echoed
}

}  // namespace
}  // namespace gronch::testing
