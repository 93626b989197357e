// SPDX-License-Identifier: MIT
// The bytes of typed keys as each kind of terminal sends them, decoded.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "console/KeyDecoder.h"

namespace gronch {
namespace {

// An editing or function key is two bytes, a NUL and then its scan code, which keeps it apart from
// the one-byte characters. The braces list both bytes; a plain C string would end at the NUL and
// come out empty.
std::string key(int scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }
const std::string none(2, '\0');  // a key the PC lacks

// Feeds all the bytes at once and then flushes, so that a sequence still open at the end is
// settled and a table row needs no step of its own for it.
std::vector<std::string> decode(std::string_view bytes, bool utf8 = true) {
  KeyDecoder d(utf8);
  std::deque<std::string> keys;
  d.feed(bytes, keys);
  d.flush(keys);
  return {keys.begin(), keys.end()};
}

TEST(KeyDecoder, EachTerminalsSequencesAreOneKey) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> keys;
  };
  using namespace scanCodes;
  // A literal is split where a letter that is also a hex digit follows an escape: "\x80" "a" is
  // two bytes, while "\x80a" would be one escape too large for a char.
  const Case cases[] = {
      {"characters", "aZ 1", {"a", "Z", " ", "1"}},
      {"Enter, Backspace, Ctrl-U", "\r\x7f\b\x15", {"\r", "\x7f", "\b", "\x15"}},
      {"cursor keys, normal mode", "\x1b[A\x1b[B\x1b[C\x1b[D", {key(up), key(down), key(right), key(left)}},
      {"cursor keys, application mode", "\x1bOA\x1bOD", {key(up), key(left)}},
      {"Home and End, xterm", "\x1b[H\x1b[F\x1bOH\x1bOF", {key(home), key(end), key(home), key(end)}},
      {"Home and End, VT220 and rxvt", "\x1b[1~\x1b[4~\x1b[7~\x1b[8~", {key(home), key(end), key(home), key(end)}},
      {"Insert, Delete, pages", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {key(insert), key(del), key(pageUp), key(pageDown)}},
      {"function keys", "\x1bOP\x1b[15~\x1b[24~\x1b[[A", {key(f1), key(f1 + 4), key(f12), key(f1)}},
      {"keypad in application mode", "\x1bOM\x1bOp\x1bOk", {"\r", "0", "+"}},
      {"modified keys are no editing keys", "\x1b[1;5D\x1b[3;2~", {none, none}},
      {"unknown sequences are one key each", "\x1b[99~\x1b[12;3x\x1bOz", {none, none, none}},
      {"Alt and a letter", "\x1bx", {none}},
      {"Esc alone, and Esc before a key", "\x1b\x1b[D", {"\x1b", key(left)}},
      {"the brackets of a paste are no keys", "\x1b[200~ab\x1b[201~", {"a", "b"}},
      {"answers to queries are no keys", "\x1b[?2026;2$y\x1b[?62;22c\x1b[>1;2c", {}},
      {"UTF-8 PC glyphs", "\xc3\xa9\xe2\x96\x88", {"\x82", "\xdb"}},
      {"characters the PC lacks", "\xe4\xb8\x80" "a", {"a"}},
      {"a broken character", "\xc3" "a", {"a"}},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.keys) << c.name;
}

// A terminal whose description gives other sequences (VT52 cursor keys).
TEST(KeyDecoder, TheTerminalsOwnSequencesComeFirst) {
  KeyDecoder d(true);
  // Added sequences join the built-in ones: ESC A is now the up key, and the x after it is a key
  // of its own.
  d.addSequence("\x1b" "A", key(scanCodes::up));
  d.addSequence("\x1b[[Z", key(scanCodes::end));
  // An empty sequence would match before any byte, so it must be ignored; no home key appears in
  // the expected list.
  d.addSequence("", key(scanCodes::home));  // a capability the terminal lacks
  std::deque<std::string> keys;
  d.feed("\x1b" "Ax\x1b[[", keys);
  EXPECT_TRUE(d.waiting());  // may still become the known "ESC [ [ Z"
  // ESC B was not added, so it still reads as Alt and a letter, which gives none.
  d.feed("Z\x1b[D\x1b" "B", keys);
  EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.end()),
            (std::vector<std::string>{key(scanCodes::up), "x", key(scanCodes::end), key(scanCodes::left), none}));
}

// With utf8 false the byte 0xE9 is a key as it stands. In UTF-8 it would open a three-byte
// character, and the Esc after it would break that off.
TEST(KeyDecoder, EightBitTerminalsSendBytes) {
  EXPECT_EQ(decode("\xe9\x1b[D", false), (std::vector<std::string>{"\xe9", key(scanCodes::left)}));
}

// Bytes arrive as the terminal sends them, split anywhere.
TEST(KeyDecoder, SequencesSplitAcrossReadsStayWhole) {
  const std::string bytes = "x\x1b[3~\xc3\xa9\x1bOHy";
  // The text has 11 bytes, so there are 12 cuts, the first and last with one empty feed. A cut at
  // 2 parts Esc from its bracket, a cut at 6 parts the two bytes of the UTF-8 character. Nothing
  // is flushed, so feed alone must not settle a lone Esc.
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    KeyDecoder d(true);
    std::deque<std::string> keys;
    d.feed(std::string_view(bytes).substr(0, cut), keys);
    d.feed(std::string_view(bytes).substr(cut), keys);
    EXPECT_FALSE(d.waiting()) << "cut at " << cut;
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.end()),
              (std::vector<std::string>{"x", key(scanCodes::del), "\x82", key(scanCodes::home), "y"}))
        << "cut at " << cut;
  }
}

TEST(KeyDecoder, AnIncompleteSequenceWaitsAndIsDroppedWhole) {
  KeyDecoder d(true);
  std::deque<std::string> keys;
  d.feed("\x1b", keys);
  EXPECT_TRUE(d.waiting());
  EXPECT_TRUE(keys.empty());
  d.flush(keys);  // nothing followed: the Esc key
  EXPECT_EQ(keys, std::deque<std::string>{"\x1b"});
  keys.clear();
  d.feed("\x1b[1", keys);
  d.flush(keys);  // broken off: never typed as "[1"
  EXPECT_TRUE(keys.empty());
  // Makes 100 bytes: the Esc that replace leaves at index 0, a bracket and 98 digits. No flush
  // follows, so feed itself has to give the sequence up.
  d.feed(std::string(100, '\x1b').replace(1, 99, "[" + std::string(98, '1')), keys);
  EXPECT_FALSE(d.waiting());  // no key is that long
}

TEST(KeyDecoder, TheSynchronizedOutputAnswerIsNoted) {
  struct Case {
    const char* answer;
    // Empty means that no answer about mode 2026 has come, which differs from an answer that the
    // terminal lacks it.
    std::optional<bool> known;
  };
  // In these mode reports 1 is set and 2 is reset, so the mode can be switched; 0 is not
  // recognized and 4 is permanently reset, so it can't. Mode 25 is another mode and must leave the
  // answer unknown.
  const Case cases[] = {{"\x1b[?2026;1$y", true},
                        {"\x1b[?2026;2$y", true},
                        {"\x1b[?2026;0$y", false},
                        {"\x1b[?2026;4$y", false},
                        {"\x1b[?25;1$y", std::nullopt}};
  for (const Case& c : cases) {
    KeyDecoder d(true);
    std::deque<std::string> keys;
    d.feed(c.answer, keys);
    // The + 1 skips the Esc, so that a failure message doesn't send a live sequence to the
    // terminal it is printed on.
    EXPECT_EQ(d.synchronizedOutput(), c.known) << c.answer + 1;
    EXPECT_TRUE(keys.empty());
  }
}

}  // namespace
}  // namespace gronch
