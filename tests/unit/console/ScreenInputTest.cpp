// SPDX-License-Identifier: MIT
// Typed answers: whole lines when headless, edited keys at a terminal, and
// the numeric prompt with its "?Redo from start".
#include <gtest/gtest.h>

#include <algorithm>

#include "PipeFixture.h"
#include "ScreenProbe.h"

namespace gronch::testing {
namespace {

// These tests feed Screen typed input in two ways and check the returned text, the row it leaves
// and the cursor. HeadlessPipes supplies whole lines on a pipe; for a terminal, a BackendLog holds
// a queue of keys that a scripted backend hands out one by one. The backend refers to the log
// instead of copying it, so keys may be queued before or after the screen is made, but the log
// must outlive the screen. When the lines or keys run out, input throws InputEnded, so no test
// hangs waiting for more.
TEST(HeadlessInput, LineIsEchoedAfterThePromptAndEndsTheRow) {
  HeadlessPipes p("prog.bas\r\n");
  Screen s(p.backend());
  s.moveTo(4, 1);
  EXPECT_EQ(s.inputLine("Name: "), "prog.bas");
  EXPECT_EQ(s.rowText(4), "Name: prog.bas");
  EXPECT_EQ(cursorOf(s), (Cursor{5, 1}));
  // The pipe held a single line. End of input must differ from an empty answer, so it is thrown,
  // not returned as "".
  EXPECT_THROW(s.inputLine("Again: "), InputEnded);
}

// A cut name may name another file: a line over BASIC's limit is refused.
TEST(HeadlessInput, OverlongLineIsRefusedNeverCut) {
  // 255 bytes is the longest answer allowed and must come back whole; the 300 of the second line
  // are over the limit.
  HeadlessPipes p(std::string(255, 'n') + "\n" + std::string(300, 'n') + "\n");
  Screen s(p.backend());
  EXPECT_EQ(s.inputLine(""), std::string(255, 'n'));
  EXPECT_THROW(s.inputLine(""), AnswerTooLong);
}

TEST(HeadlessInput, NumbersAreReadAsBasicReadsThem) {
  struct Case {
    const char* typed;
    Number value;
  };
  // D marks an exponent just as E does, so 12D-1 is 12 times 0.1, or 1.2. An empty or blank answer
  // counts as 0 and is not asked again.
  const Case cases[] = {{"100", 100},  {"  -7  ", -7}, {"2.5", 2.5},  {".5", 0.5},
                        {"+3", 3},     {"1E3", 1000},  {"12D-1", 1.2}, {"", 0},
                        {"   ", 0}};
  for (const Case& c : cases) {
    HeadlessPipes p(std::string(c.typed) + "\n");
    Screen s(p.backend());
    EXPECT_EQ(s.inputNumber("? "), c.value) << "typed «" << c.typed << "»";
    // Row 2 proves the answer was taken at once: a "?Redo from start" and a second prompt would
    // have pushed the cursor further down.
    EXPECT_EQ(cursorOf(s), (Cursor{2, 1})) << c.typed;
  }
}

TEST(HeadlessInput, TextThatIsNotANumberIsAskedAgain) {
  // Six answers that are refused, then an empty line that is accepted as 0. Each refusal takes two
  // rows, the echoed answer and the message, so the last prompt stands on row 6 * 2 + 1 = 13.
  HeadlessPipes p("abc\n12x\n1,2\n.\n-\n5E\n\n");
  Screen s(p.backend());
  EXPECT_EQ(s.inputNumber("Line? "), 0);
  const char* rows[] = {"Line? abc", "?Redo from start", "Line? 12x", "?Redo from start",
                        "Line? 1,2", "?Redo from start", "Line? .",   "?Redo from start",
                        "Line? -",   "?Redo from start", "Line? 5E",  "?Redo from start",
                        "Line?"};
  for (int r = 0; r < 13; ++r) EXPECT_EQ(s.rowText(r + 1), rows[r]) << "row " << r + 1;
  // End of input must leave the asking loop; if it were taken for one more bad answer, the prompt
  // would repeat for ever.
  EXPECT_THROW(s.inputNumber("Line? "), InputEnded);
}

// At a terminal the screen edits the line key by key.
struct TypedCase {
  const char* name;
  // One entry per key press: a single byte for a character or control key, two bytes starting with
  // NUL for a special key.
  std::vector<std::string> keys;
  std::string result;
  // Row 1 after Enter, prompt included. Trailing blanks are dropped by rowText, so an empty answer
  // leaves "P>" without its blank.
  std::string row;
};

TEST(TerminalInput, KeysAreEditedIntoTheLine) {
  // The length 2 is needed because the first byte is NUL: built from the bare literal, the string
  // would end there and be empty.
  const std::string f1("\0;", 2), up("\0H", 2);
  const std::string left("\0K", 2), right("\0M", 2), home("\0G", 2), end("\0O", 2);
  const std::string del("\0S", 2), ins("\0R", 2);
  // The insert case, traced: after "abc" and Home, Insert turns overwriting on, so X and Y replace
  // a and b; Insert again turns it off, so Z goes in before c and gives "XYZc".
  const TypedCase cases[] = {
      {"plain, Enter as CR", {"a", "b", "c", "\r"}, "abc", "P> abc"},
      {"Enter as LF", {"x", "\n"}, "x", "P> x"},
      {"backspace both ways", {"a", "b", "\b", "c", "d", "\x7f", "\r"}, "ac", "P> ac"},
      {"backspace stops at the prompt", {"a", "\b", "\b", "\x7f", "z", "\r"}, "z", "P> z"},
      {"special and control keys ignored", {f1, "a", up, "\x01", "\t", "b", "\r"}, "ab", "P> ab"},
      {"high bytes are typed", {"\xe9", "\r"}, "\xe9", "P> \xe9"},
      {"only Enter", {"\r"}, "", "P>"},
      {"left inserts before", {"a", "c", left, "b", "\r"}, "abc", "P> abc"},
      {"home and end", {"b", home, "a", end, "c", "\r"}, "abc", "P> abc"},
      {"left stops at the start, right at the end", {"b", left, left, "a", right, right, right, "c", "\r"},
       "abc", "P> abc"},
      {"delete takes the character under the cursor", {"a", "x", "b", left, left, del, "\r"}, "ab", "P> ab"},
      {"delete at the end does nothing", {"a", del, "\r"}, "a", "P> a"},
      {"backspace in the middle", {"a", "x", "b", left, "\b", "\r"}, "ab", "P> ab"},
      {"insert toggles overwrite", {"a", "b", "c", home, ins, "X", "Y", ins, "Z", "\r"}, "XYZc", "P> XYZc"},
      {"overwrite appends at the end", {"a", ins, "b", "\r"}, "ab", "P> ab"},
      {"Esc clears the line", {"a", "b", "c", "\x1b", "d", "\r"}, "d", "P> d"},
      {"Ctrl-U clears the line", {"a", "b", left, "\x15", "e", "\r"}, "e", "P> e"},
  };
  for (const TypedCase& c : cases) {
    BackendLog log;
    log.keys.assign(c.keys.begin(), c.keys.end());
    auto s = scriptedScreen(log);
    EXPECT_EQ(s->inputLine("P> "), c.result) << c.name;
    EXPECT_EQ(s->rowText(1), c.row) << c.name;
    // Enter ends the whole line wherever the edit cursor stands, even in the middle, and the
    // cursor goes to the start of the next row.
    EXPECT_EQ(cursorOf(*s), (Cursor{2, 1})) << c.name;
  }
}

// What the terminal shows while typing: the cursor where the next character
// goes, the text redrawn over two rows after an insertion at the front.
TEST(TerminalInput, CursorFollowsTheEditAcrossARowEnd) {
  BackendLog log;
  auto s = scriptedScreen(log);
  s->moveTo(1, 75);
  // The prompt takes columns 75 and 76, so four of the eight letters fit in 77 to 80 and four go
  // on to row 2. The "!" put in at the front pushes one more across, leaving five there.
  for (int i = 0; i < 8; ++i) log.keys.push_back("q");
  log.keys.insert(log.keys.end(), {std::string("\0G", 2), "!"});
  log.keys.push_back("\r");
  EXPECT_EQ(s->inputLine("> "), "!qqqqqqqq");
  EXPECT_EQ(textAt(*s, 1, 77, 4), "!qqq");
  EXPECT_EQ(s->rowText(2), "qqqqq");
  // The last frame is the one shown before the wait for Enter, so it still holds the editing
  // position, not the row after the answer.
  EXPECT_EQ(log.lastPresented.cursorRow, 1);
  EXPECT_EQ(log.lastPresented.cursorColumn, 78);  // right after the "!"
}

TEST(TerminalInput, BackspaceTakesBackACharacterAcrossARowEnd) {
  BackendLog log;
  // Prompt and letters fill row 1 exactly, 2 + 78 = 80, so the first backspace starts from the row
  // end. Three of them leave 75 letters.
  for (int i = 0; i < 78; ++i) log.keys.push_back("q");
  log.keys.insert(log.keys.end(), {"\b", "\b", "\b", "!", "\r"});
  auto s = scriptedScreen(log);
  EXPECT_EQ(s->inputLine("> "), std::string(75, 'q') + "!");
  EXPECT_EQ(s->rowText(1), "> " + std::string(75, 'q') + "!");
  EXPECT_EQ(s->rowText(2), "");
}

// Typing on the bottom row scrolls the screen; editing goes on in the
// scrolled text.
TEST(TerminalInput, EditingGoesOnAfterTheScreenScrolled) {
  BackendLog log;
  auto s = scriptedScreen(log);
  s->moveTo(25, 70);
  for (int i = 0; i < 15; ++i) log.keys.push_back("w");
  // Nine letters fit on the bottom row after the prompt and six wrap, which scrolls the start of
  // the answer up to row 24. Home has to follow it there, or Delete would take the wrong
  // character. 14 letters remain, 9 and 5.
  log.keys.insert(log.keys.end(), {std::string("\0G", 2), std::string("\0S", 2), "\r"});
  EXPECT_EQ(s->inputLine("? "), std::string(14, 'w'));
  // The line end after Enter scrolls once more.
  EXPECT_EQ(s->rowText(23), std::string(69, ' ') + "? " + std::string(9, 'w'));
  EXPECT_EQ(s->rowText(24), std::string(5, 'w'));
  EXPECT_EQ(cursorOf(*s), (Cursor{25, 1}));
}

TEST(TerminalInput, TypedTextStopsAt255BytesWithTheBell) {
  BackendLog log;
  for (int i = 0; i < 300; ++i) log.keys.push_back("k");
  // Home and Insert set up an overwrite at the front of a full line: "o" replaces a letter, the
  // length stays 255 and no bell sounds.
  log.keys.insert(log.keys.end(), {std::string("\0G", 2), std::string("\0R", 2), "o", "\r"});
  auto s = scriptedScreen(log);
  EXPECT_EQ(s->inputLine(""), "o" + std::string(254, 'k'));  // overwriting is never refused
  // One bell for each refused key: 300 - 255 = 45.
  EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "bell"), 45);
}

TEST(TerminalInput, LostKeyboardEndsTheInput) {
  BackendLog log;
  // After "a" the backend returns an empty key, which means the keyboard is gone. The half-typed
  // answer is dropped, not returned.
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
  // From pollKey an empty string only means that no key is waiting; it does not end the input as
  // it does for waitKey.
  EXPECT_EQ(s->pollKey(), "");
  EXPECT_EQ(s->rowText(1), "");  // nothing is echoed
}

}  // namespace
}  // namespace gronch::testing
