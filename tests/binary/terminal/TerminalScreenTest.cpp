// SPDX-License-Identifier: MIT
// What a person at the terminal sees beyond the layouts: whole frames, the
// cursor only where a prompt waits, the line editor, a terminal without
// cursor addressing, and a terminal that is too small for a while.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "PtyTerminal.h"
#include "RunGronch.h"
#include "TerminalDialog.h"

namespace gronch::testing {
namespace {

const std::string syncBegin = "\x1b[?2026h";
const std::string syncEnd = "\x1b[?2026l";

int occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A terminfo entry for xterm-256color that also advertises synchronized
// output, compiled into a directory of its own.
class SyncTerminfo {
 public:
  SyncTerminfo() {
    writeFile(dir_ / "entry", "gronch-sync|xterm-256color with synchronized output,\n"
                              "\tSync=\\E[?2026%?%p1%{1}%-%tl%eh%;, use=xterm-256color,\n");
    const std::string command = "tic -x -o " + dir_.path().string() + " " + (dir_ / "entry").string();
    if (std::system(command.c_str()) != 0) throw std::runtime_error("tic failed");
  }
  std::string setting() const { return "TERMINFO=" + dir_.path().string(); }

 private:
  TempDir dir_;
};

struct FrameCase {
  const char* name;
  bool viaTerminfo;  // Sync in terminfo, else the terminal's answer to the query
};

class WholeFrames : public ::testing::TestWithParam<FrameCase> {};

// Every frame of a run - the dialog, pass 1 held on the screen line by
// line, pass 2, the completion - arrives in one write, wrapped in
// synchronized output; nothing else that addresses the cursor is written.
TEST_P(WholeFrames, EachFrameIsOneWriteInSynchronizedOutput) {
  const bool viaTerminfo = GetParam().viaTerminfo;
  SyncTerminfo terminfo;
  TempDir dir;
  FifoInput fifo(dir / "prog.bas");
  TerminalSetup setup;
  setup.logWrites = true;
  if (viaTerminfo) {
    setup.term = "gronch-sync";
    setup.environment = {terminfo.setting()};
  } else {
    setup.synchronizedOutput = true;
  }
  PtyTerminal t(dir.path(), setup);
  ANSWER_DIALOG(t, "prog\r", "out\r", "YYNN");
  ASSERT_TRUE(fifo.open(t)) << t.dump();
  for (int n = 1; n <= 5; ++n) {
    fifo.write(std::to_string(10 * n) + " PRINT " + std::string(40 * n, 'x') + "\r\n");
    const std::string count = "Number of lines input: " + std::to_string(n);
    ASSERT_TRUE(t.waitFor([&] { return t.rowText(4) == count; })) << t.dump();
  }
  fifo.close();
  WAIT_FOR_TEXT(t, completion);
  t.type("n");
  ASSERT_EQ(t.waitExit(), 0) << t.dump();

  const std::regex cursorAddress("\x1b\\[[0-9]+;[0-9]+H");
  const std::vector<std::string> writes = t.writes();
  int frames = 0;
  bool synchronizing = viaTerminfo;  // else from the terminal's answer on
  for (std::size_t i = 0; i < writes.size(); ++i) {
    const std::string& w = writes[i];
    if (w.find(syncBegin) != std::string::npos) synchronizing = true;
    if (!synchronizing || !std::regex_search(w, cursorAddress)) continue;
    ++frames;
    EXPECT_EQ(w.rfind(syncBegin, 0), 0u) << "write " << i << " does not begin a frame";
    EXPECT_TRUE(w.size() >= syncEnd.size() && w.compare(w.size() - syncEnd.size(), syncEnd.size(), syncEnd) == 0)
        << "write " << i << " does not end its frame";
    EXPECT_EQ(occurrences(w, syncBegin), 1) << "write " << i;
    EXPECT_EQ(occurrences(w, syncEnd), 1) << "write " << i;
  }
  EXPECT_GE(frames, 8);
}

INSTANTIATE_TEST_SUITE_P(Sources, WholeFrames,
                         ::testing::Values(FrameCase{"Terminfo", true}, FrameCase{"Query", false}),
                         [](const ::testing::TestParamInfo<FrameCase>& p) { return std::string(p.param.name); });

// A terminal that says nothing of synchronized output gets none.
TEST(SynchronizedOutput, NoneWhereTheTerminalLacksIt) {
  TempDir dir;
  writeFile(dir / "prog.bas", sampleProgram);
  PtyTerminal t(dir.path(), {.logWrites = true});
  ANSWER_DIALOG(t, "prog\r", "out\r", "YYYN");
  WAIT_FOR_TEXT(t, completion);
  t.type("n");
  ASSERT_EQ(t.waitExit(), 0) << t.dump();
  for (const std::string& w : t.writes()) EXPECT_EQ(w.find(syncBegin), std::string::npos);
}

// The cursor shows where a prompt waits for typing, and nowhere else: not
// while pass 1 waits for its input, in no frame of pass 2.
TEST(Cursor, HiddenDuringThePassesAndShownAtThePrompts) {
  TempDir dir;
  FifoInput fifo(dir / "prog.bas");
  PtyTerminal t(dir.path(), {.logWrites = true});
  WAIT_FOR_TEXT(t, inputPrompt);
  EXPECT_TRUE(t.cursorVisible());
  EXPECT_EQ(t.cursor(), std::pair(1, static_cast<int>(std::string(inputPrompt).size()) + 2));
  ANSWER_DIALOG(t, "prog\r", "out\r", "YYNN");
  ASSERT_TRUE(fifo.open(t)) << t.dump();
  fifo.write("10 PRINT 1\r\n");
  ASSERT_TRUE(t.waitFor([&] { return t.rowText(4) == "Number of lines input: 1"; })) << t.dump();
  EXPECT_FALSE(t.cursorVisible());
  for (int n = 2; n <= 300; ++n) fifo.write(std::to_string(10 * n) + " PRINT " + std::to_string(n) + "\r\n");
  fifo.close();
  WAIT_FOR_TEXT(t, completion);
  EXPECT_FALSE(t.cursorVisible());
  t.type("n");
  EXPECT_EQ(t.waitExit(), 0) << t.dump();
  EXPECT_TRUE(t.cursorVisible());  // given back

  // From the first frame of pass 2 to the end, no frame shows the cursor.
  const std::string showCursor = "\x1b[?25h";
  const std::vector<std::string> writes = t.writes();
  std::size_t first = 0;
  while (first < writes.size() && writes[first].find("Scanning line:") == std::string::npos) ++first;
  ASSERT_LT(first, writes.size());
  for (std::size_t i = first; i + 1 < writes.size(); ++i)
    EXPECT_EQ(writes[i].find(showCursor), std::string::npos) << "write " << i << " shows the cursor";
  EXPECT_NE(writes.back().find(showCursor), std::string::npos);  // the terminal given back
}

// Home, End, Left and Delete edit the name as xterm sends them; unknown
// sequences and Alt-keys leave no trace.
TEST(LineEditor, EditsANameWithTheTerminalsKeys) {
  TempDir dir;
  writeFile(dir / "prog.bas", sampleProgram);
  PtyTerminal t(dir.path());
  WAIT_FOR_TEXT(t, inputPrompt);
  const std::string home = "\x1b[1~", end = "\x1bOF", left = "\x1b[D", del = "\x1b[3~";
  t.type("rogx" + home + "p" + end + left + del + "\x1b[99~" + "\x1b[1;5C" + "\x1bx");
  const std::string shown = std::string(inputPrompt) + " prog";
  ASSERT_TRUE(t.waitFor([&] { return t.rowText(1) == shown; })) << t.dump();
  EXPECT_EQ(t.cursor(), std::pair(1, static_cast<int>(shown.size()) + 1)) << t.dump();
  t.type(left + left);
  ASSERT_TRUE(t.waitFor([&] { return t.cursor().second == static_cast<int>(shown.size()) - 1; })) << t.dump();
  t.type("\r");
  WAIT_FOR_TEXT(t, outputPrompt);
  EXPECT_EQ(t.rowText(1), shown) << t.dump();
  // Esc clears what was typed, Ctrl-U too.
  t.type("junk\x1b" "o\x15" "out\r");
  ANSWER_QUESTIONS(t, "YYYN");
  WAIT_FOR_TEXT(t, completion);
  EXPECT_EQ(t.rowText(1).substr(37, 8), "PROG.BAS") << t.dump();
  EXPECT_EQ(t.rowText(1).substr(65, 7), "OUT.BAS") << t.dump();
  t.type("n");
  EXPECT_EQ(t.waitExit(), 0) << t.dump();
  EXPECT_TRUE(std::filesystem::exists(dir / "OUT.BAS"));
}

// The 256th character is refused with the bell: what is seen is what is used.
TEST(LineEditor, RefusesThe256thCharacterWithTheBell) {
  TempDir dir;
  PtyTerminal t(dir.path());
  WAIT_FOR_TEXT(t, inputPrompt);
  t.type(std::string(250, 'a') + "bcdefgh");
  const std::string typed = std::string(250, 'a') + "bcdef";  // 255 characters
  const std::string shown = std::string(inputPrompt) + " " + typed;
  ASSERT_TRUE(t.waitFor([&] { return t.bells() == 2; })) << t.bells() << " bells\n" << t.dump();
  std::string rows;
  for (int r = 1; r <= 4; ++r) rows += t.rowText(r);
  EXPECT_EQ(rows, shown) << t.dump();
  EXPECT_EQ(t.rowText(5), "");
}

struct LineCase {
  const char* name;
  const char* term;  // "" for none
};

class LineByLine : public ::testing::TestWithParam<LineCase> {};

// Without cursor addressing each prompt and message is printed once, in
// order, with the typed answer after it; the final screen is shown at the
// question, which a single key answers.
TEST_P(LineByLine, ShowsEveryPromptOnceAndTakesTheLastAnswerAsAKey) {
  TempDir dir;
  writeFile(dir / "prog.bas", sampleProgram);
  PtyTerminal t(dir.path(), TerminalSetup{60, 80, GetParam().term, "C.UTF-8"});
  // A missing file first: its message, then the dialog again.
  const std::vector<std::pair<std::string, std::string>> dialog = {
      {inputPrompt, "nothere"}, {outputPrompt, "out"}, {questions[0], "Y"}, {questions[1], "Y"},
      {questions[2], "Y"},      {questions[3], "N"},   {"", ""},            {inputPrompt, "prog"},
      {outputPrompt, "out"},    {questions[0], "Y"},   {questions[1], "Y"}, {questions[2], "Y"},
      {questions[3], "Y"},      {protectPrompt, "x"},  {"", ""},            {protectPrompt, "20"},
      {protectPrompt, "0"}};
  const std::vector<std::string> messages = {"File NOTHERE.BAS not found, reenter.", "?Redo from start"};
  WAIT_FOR_TEXT(t, inputPrompt);
  const int first = t.findRow(inputPrompt);
  std::vector<std::string> transcript;
  std::size_t message = 0;
  for (const auto& [prompt, answer] : dialog) {
    const int row = first + static_cast<int>(transcript.size());
    if (prompt.empty()) {
      transcript.push_back(messages[message++]);
      continue;
    }
    ASSERT_TRUE(t.waitFor([&, row = row, prompt = prompt] { return t.rowText(row) == prompt; }))
        << "waiting for \"" << prompt << "\" on row " << row << "\n" << t.dump();
    t.type(answer + "\r");
    transcript.push_back(prompt + " " + answer);
  }
  WAIT_FOR_TEXT(t, completion);
  for (std::size_t i = 0; i < transcript.size(); ++i)
    EXPECT_EQ(t.rowText(first + static_cast<int>(i)), transcript[i]) << t.dump();
  EXPECT_EQ(t.rowText(first + static_cast<int>(transcript.size())).rfind("Scanning line:", 0), 0u) << t.dump();
  t.type("n");  // no Enter
  EXPECT_EQ(t.waitExit(), 0) << t.dump();
  // The screen was printed once, at the question.
  int screens = 0;
  for (int r = 1; r <= t.rows(); ++r) screens += t.rowText(r).rfind("Number of lines combined:", 0) == 0;
  EXPECT_EQ(screens, 1) << t.dump();
  EXPECT_TRUE(std::filesystem::exists(dir / "OUT.BAS"));
  const termios modes = t.modes();
  EXPECT_TRUE(modes.c_lflag & ICANON);
  EXPECT_TRUE(modes.c_lflag & ECHO);
}

// Answers typed ahead all at once, as soon as the first prompt shows: the
// notice fits 79 columns, each answer stands on its own prompt's line, and
// the completion question is printed last, with the key after it.
TEST_P(LineByLine, AnswersTypedAheadStandOnTheirOwnPromptsLines) {
  TempDir dir;
  writeFile(dir / "prog.bas", sampleProgram);
  PtyTerminal t(dir.path(), TerminalSetup{60, 80, GetParam().term, "C.UTF-8"});
  WAIT_FOR_TEXT(t, inputPrompt);
  const std::vector<std::pair<std::string, std::string>> dialog = {
      {inputPrompt, "prog"},   {outputPrompt, "out"},  {questions[0], "Y"},    {questions[1], "Y"},
      {questions[2], "Y"},     {questions[3], "Y"},    {protectPrompt, "20"},  {protectPrompt, "0"}};
  std::string typed;
  for (const auto& [prompt, answer] : dialog) typed += answer + "\r";
  t.type(typed);
  WAIT_FOR_TEXT(t, completion);
  const int first = t.findRow(inputPrompt);
  ASSERT_EQ(first, 2) << t.dump();
  EXPECT_EQ(t.rowText(1).rfind("gronch: ", 0), 0u) << t.dump();
  EXPECT_LE(t.rowText(1).size(), 79u) << t.dump();
  for (std::size_t i = 0; i < dialog.size(); ++i)
    EXPECT_EQ(t.rowText(first + static_cast<int>(i)), dialog[i].first + " " + dialog[i].second) << t.dump();
  // Nothing after the question, and the cursor waits after its blank.
  const int question = t.findRow(completion);
  for (int r = question + 1; r <= t.rows(); ++r) EXPECT_EQ(t.rowText(r), "") << t.dump();
  EXPECT_EQ(t.cursor(), (std::pair<int, int>{question, static_cast<int>(std::string(completion).size()) + 2}))
      << t.dump();
  EXPECT_LT(t.findRow("Number of REM statements deleted:"), question) << t.dump();
  t.type("n");
  EXPECT_EQ(t.waitExit(), 0) << t.dump();
  EXPECT_EQ(t.rowText(question), std::string(completion) + " n") << t.dump();
}

INSTANTIATE_TEST_SUITE_P(Terminals, LineByLine,
                         ::testing::Values(LineCase{"Dumb", "dumb"}, LineCase{"Unset", ""}),
                         [](const ::testing::TestParamInfo<LineCase>& p) { return std::string(p.param.name); });

// A 60x20 terminal shows only its notice; keys typed meanwhile wait, and
// answer the prompt once the terminal is large enough to show it.
TEST(SmallTerminal, NoticeStaysAndKeysWaitUntilTheTerminalIsLargeEnough) {
  TempDir dir;
  writeFile(dir / "prog.bas", sampleProgram);
  PtyTerminal t(dir.path(), TerminalSetup{20, 60});
  ASSERT_TRUE(t.waitFor([&] { return t.rowText(1).find("at least 80 columns") != std::string::npos; })) << t.dump();
  t.type("prog\rout\r");
  t.resize(30, 79);  // taller, still too narrow
  ASSERT_TRUE(t.waitFor([&] { return t.rows() == 30 && t.rowText(1).find("at least 80 columns") != std::string::npos; }))
      << t.dump();
  EXPECT_FALSE(t.showsText("GRONCHED")) << t.dump();
  t.resize(25, 80);
  ASSERT_TRUE(t.waitFor([&] { return t.showsText(questions[0]); })) << t.dump();
  EXPECT_EQ(t.rowText(1), std::string(inputPrompt) + " prog") << t.dump();
  EXPECT_EQ(t.rowText(3), std::string(outputPrompt) + " out") << t.dump();
  EXPECT_FALSE(t.showsText("at least 80")) << t.dump();
  ANSWER_QUESTIONS(t, "YYYN");
  WAIT_FOR_TEXT(t, completion);
  t.type("n");
  EXPECT_EQ(t.waitExit(), 0) << t.dump();
}

}  // namespace
}  // namespace gronch::testing
