// SPDX-License-Identifier: MIT
#include "basictext/Detokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "RunGronch.h"
#include "TokenizedFixtures.h"
#include "basictext/Types.h"

namespace gronch {
namespace {

using namespace std::string_literals;

// A tokenized program of (line number, tokens) records, linked the way the
// interpreter links them in its memory.
std::string recordFile(const std::vector<std::pair<unsigned, std::string>>& lines) {
  const auto word = [](unsigned v) { return std::string{char(v & 0xFF), char(v >> 8 & 0xFF)}; };
  std::string file = "\xff";
  for (const auto& [number, tokens] : lines) {
    const std::string record = word(number) + tokens + '\0';
    file += word(0x126D + file.size() + 2 + record.size()) + record;
  }
  return file + "\0\0\x1a"s;
}

std::vector<std::string> linesOf(const std::string& ascii) {
  std::vector<std::string> lines;
  for (size_t from = 0, end; (end = ascii.find("\r\n", from)) != std::string::npos; from = end + 2)
    lines.push_back(ascii.substr(from, end - from));
  return lines;
}

// The fixtures were made once with PC-BASIC, by tests/unit/basictext/tokenized/
// make-fixtures: forms.bas holds every keyword and the forms LIST writes
// specially, crafted.tok the forms only a file made elsewhere holds; each
// .asc is what `pcbasic --convert=A` writes for its .tok. gronch writes
// that, but for the constants it lists as another value.
TEST(Detokenizer, WritesWhatTheInterpretersAsciiSaveWrites) {
  for (const char* name : {"forms", "crafted"}) {
    const std::string tokenized = testing::readFile(testing::tokenizedFixtureDir() / (name + ".tok"s));
    const std::string expected = testing::gronchAsciiOf(name);
    const std::string got = detokenize(tokenized);
    const auto gotLines = linesOf(got), wantLines = linesOf(expected);
    ASSERT_EQ(gotLines.size(), wantLines.size()) << name;
    for (size_t i = 0; i < wantLines.size(); ++i) EXPECT_EQ(gotLines[i], wantLines[i]) << name;
    EXPECT_EQ(got, expected) << name << ": the framing differs";
  }
}

TEST(Detokenizer, AnEmptyProgramIsTheEndMarkAlone) {
  EXPECT_EQ(detokenize("\xff\0\0\x1a"s), "\x1a");
  EXPECT_EQ(detokenize("\xff\0\0"s), "\x1a");
  // Whatever follows the end of the program is not part of it.
  EXPECT_EQ(detokenize(recordFile({{10, "\x81"}}) + "\x91 junk"), "10 END\r\n\x1a");
}

// LIST takes a byte of 128 or more in unquoted DATA for a keyword, and the
// interpreter's ASCII save writes that keyword (DATA FOR for DATA followed by
// byte 130); but a running program reads the byte itself. It is copied.
TEST(Detokenizer, UnquotedDataKeepsItsBytes) {
  const std::string file = recordFile({{10, "\x84 \x82\xe0\x7f" "A,\"\x82\":\x91\x82"}});
  EXPECT_EQ(detokenize(file), "10 DATA \x82\xe0\x7f" "A,\"\x82\":PRINT FOR\r\n\x1a");
}

// The tokenizer stores ELSE as a colon and the ELSE keyword; LIST takes
// the colon back, and where the text before it ends in a word keyword, a
// name or a hexadecimal number, or is DATA, the two run together and read
// back as something else. There the colon stays; elsewhere the line is as
// listed, which the tokenizer splits again.
TEST(Detokenizer, ElseKeepsItsColonWhereTheListingWouldRunAWordIntoIt) {
  const std::pair<std::string, std::string> cases[] = {
      {"\x8b A \xcd \x91:\xa1 \x91", "IF A THEN PRINT:ELSE PRINT"},
      {"\x8b A \xcd \xc0:\xa1 \x12", "IF A THEN CLS:ELSE 1"},
      {"\xde:\xa1", "INKEY$:ELSE"},
      {"A1:\xa1", "A1:ELSE"},
      {"A.:\xa1", "A.:ELSE"},
      {"\x0c\xff\x00:\xa1"s, "&HFF:ELSE"},
      {"\x84 X:\xa1 \x91", "DATA X:ELSE PRINT"},
      // As listed: these read back as the colon and ELSE.
      {"\x91 \x12 :\xa1 \x91", "PRINT 1 ELSE PRINT"},
      {"\x12:\xa1", "1ELSE"},
      {"\x1d\x00\x00\x00\x81:\xa1"s, "1!ELSE"},
      {"X$:\xa1", "X$ELSE"},
      {"A(1):\xa1", "A(1)ELSE"},
      {"\"A\":\xa1", "\"A\"ELSE"},
      {"\xce:\xa1", "TAB(ELSE"},
      {"\xd0:\xa1", "USRELSE"},
      {"\xd1:\xa1", "FNELSE"},
      {"9.5:\xa1", "9.5ELSE"},  // stored as characters, as after some keywords
  };
  for (const auto& [tokens, line] : cases)
    EXPECT_EQ(detokenize(recordFile({{10, tokens}})), "10 " + line + "\r\n\x1a") << line;
}

TEST(Detokenizer, DamagedFilesSayWhatIsWrong) {
  const std::string good = recordFile({{10, "\x91 \x12"}, {20, "\x81"}});
  std::string pastTheEnd = good, elsewhere = good;
  pastTheEnd[10] = '\x7f';  // the high byte of line 20's link
  elsewhere[9] = static_cast<char>(elsewhere[9] - 1);
  struct Case {
    const char* what;
    std::string file;
    std::string message;
  };
  const Case cases[] = {
      {"only the mark", "\xff", "the file ends before the end of the program"},
      {"cut in a link", good.substr(0, 2), "the file ends before the end of the program"},
      {"cut after a link", good.substr(0, 3), "the file ends before the end of the program"},
      {"cut inside a line", good.substr(0, 14), "the file ends inside line 20"},
      {"cut before the end mark", good.substr(0, 15),
       "the file ends after line 20, before the end of the program"},
      {"cut inside a number", recordFile({{10, "\x91\x1d\0\0"s}}).substr(0, 9),
       "the file ends inside line 10"},
      {"cut after a prefix", recordFile({{10, "\xff"}}).substr(0, 6), "the file ends inside line 10"},
      {"a link past the end", pastTheEnd, "the link of line 20 points past the end of the file"},
      {"a link elsewhere", elsewhere, "the link of line 20 does not point to the next line"},
      {"an unknown byte", recordFile({{10, "\x91 \xe0"}}),
       "unknown token &HE0 in line 10 (file offset 7)"},
      {"an unknown low byte", recordFile({{10, "A=\x10"}}),
       "unknown token &H10 in line 10 (file offset 7)"},
      {"an unknown pair", recordFile({{10, "\xfe\xa4"}}),
       "unknown token &HFE &HA4 in line 10 (file offset 5)"},
  };
  for (const Case& c : cases) {
    try {
      detokenize(c.file);
      ADD_FAILURE() << c.what << ": decoded";
    } catch (const BasicError& e) {
      EXPECT_EQ(e.code(), errors::badFileMode) << c.what;
      EXPECT_EQ(e.message(), "Damaged tokenized program: " + c.message) << c.what;
    }
  }
}

TEST(Detokenizer, TheFirstByteTellsTheForm) {
  EXPECT_EQ(programFormOf("\xff\x1e\x12"), ProgramForm::tokenized);
  EXPECT_EQ(programFormOf("\xfe\x1e\x12"), ProgramForm::protectedProgram);
  EXPECT_EQ(programFormOf("10 PRINT"), ProgramForm::ascii);
  EXPECT_EQ(programFormOf("\xfd"), ProgramForm::ascii);
  EXPECT_EQ(programFormOf(""), ProgramForm::ascii);
}

}  // namespace
}  // namespace gronch
