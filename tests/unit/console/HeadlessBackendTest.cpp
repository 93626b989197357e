// SPDX-License-Identifier: MIT
// The headless backend against real pipes: lines and keys from the input,
// the final screen as UTF-8 text, messages on the error output.
#include <gtest/gtest.h>

#include <optional>

#include "PipeFixture.h"
#include "ScreenProbe.h"

namespace gronch::testing {
namespace {

TEST(HeadlessBackend, ReadsLinesEndedByLfOrCrLfAndAFinalLineWithoutLf) {
  HeadlessPipes p("one\ntwo\r\n\nkeeps\rinner CR\nlast");
  auto b = p.backend();
  EXPECT_TRUE(b->headless());
  EXPECT_EQ(b->readWholeLine(), "one");
  EXPECT_EQ(b->readWholeLine(), "two");
  EXPECT_EQ(b->readWholeLine(), "");
  EXPECT_EQ(b->readWholeLine(), "keeps\rinner CR");
  EXPECT_EQ(b->readWholeLine(), "last");
  EXPECT_EQ(b->readWholeLine(), std::nullopt);
  EXPECT_EQ(b->readWholeLine(), std::nullopt);
}

TEST(HeadlessBackend, KeysAreFirstCharactersOfLinesAndNeverYAtTheEnd) {
  HeadlessPipes p("yes\n\nname\nN\r\n");
  auto b = p.backend();
  EXPECT_EQ(b->pollKey(), "y");
  EXPECT_EQ(b->pollKey(), "\r");  // an empty line is a key, and not Y
  EXPECT_EQ(b->readWholeLine(), "name");  // keys and lines share one input
  EXPECT_EQ(b->waitKey(), "N");
  for (int i = 0; i < 2; ++i) {
    const std::string key = b->pollKey();
    EXPECT_FALSE(key.empty());
    EXPECT_NE(key, "Y");
    EXPECT_NE(key, "y");
  }
}

TEST(HeadlessBackend, NoAnswerIsLostAcrossReadBoundaries) {
  // Lines of the longest answer, so many that reads end inside them.
  const std::string longLine(255, 'a');
  std::string input;
  for (int i = 0; i < 20; ++i) input += longLine + "\n";
  input += "b\n";
  for (int i = 0; i < 20; ++i) input += longLine + "\r\n";
  HeadlessPipes p(input + "c");
  auto b = p.backend();
  for (int i = 0; i < 20; ++i) EXPECT_EQ(b->readWholeLine(), longLine);
  EXPECT_EQ(b->pollKey(), "b");
  for (int i = 0; i < 20; ++i) EXPECT_EQ(b->readWholeLine(), longLine);
  EXPECT_EQ(b->readWholeLine(), "c");
}

TEST(HeadlessBackend, ALineOverTheLongestAnswerIsRefusedNotCut) {
  for (const std::string& input : {std::string(256, 'a') + "\n", std::string(256, 'a') + "\r\n",
                                   std::string(10000, 'a')}) {
    HeadlessPipes p(input);
    auto b = p.backend();
    EXPECT_THROW(b->readWholeLine(), AnswerTooLong) << input.size();
  }
}

TEST(HeadlessBackend, FinishPrintsTheScreenAsUtf8TextOnce) {
  HeadlessPipes p("");
  Screen s(p.backend());
  s.write("Hi   ");
  s.moveTo(3, 1);
  s.write(std::string("x\x01\xb0\xe9", 4));
  s.moveTo(3, 80);
  s.write(" ");  // a trailing blank that wrapped: row 4 stays empty
  s.finish();
  s.finish();
  EXPECT_EQ(p.out.drain(), "Hi\n\nx\u263A\u2591\u0398\n");
}

TEST(HeadlessBackend, EmptyScreenPrintsNothing) {
  HeadlessPipes p("");
  Screen s(p.backend());
  s.finish();
  EXPECT_EQ(p.out.drain(), "");
}

TEST(HeadlessBackend, MessagesGoToTheErrorOutputAsOneLine) {
  HeadlessPipes p("");
  Screen s(p.backend());
  s.noteMessage("Disk full, program terminated");
  EXPECT_EQ(p.err.drain(), "Disk full, program terminated\n");
  EXPECT_EQ(s.rowText(1), "");  // the screen itself is the trap's business
}

// Headless, a tone is silent: no bell or any other byte goes out, and the
// screen printed at the end is the same.
TEST(HeadlessBackend, TonesWriteNothing) {
  HeadlessPipes p("");
  Screen s(p.backend());
  s.write("Done");
  s.tone(1000, 6);
  s.tone(660, 5);
  s.finish();
  EXPECT_EQ(p.out.drain(), "Done\n");
  EXPECT_EQ(p.err.drain(), "");
}

}  // namespace
}  // namespace gronch::testing
