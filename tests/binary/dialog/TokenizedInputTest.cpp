// SPDX-License-Identifier: MIT
// Programs saved tokenized, through the real binary on real files: the
// dialog and the command line read them as their ASCII form, a protected
// program ends with its message, and a damaged one ends through the error
// trap with nothing written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GronchRun.h"
#include "TokenizedFixtures.h"

namespace gronch::testing {
namespace {

const std::filesystem::path& fixtures = tokenizedFixtureDir();

using TokenizedInput = GronchRun;

// The fixture holds every keyword token and number form; its ASCII form is
// the interpreter's own ASCII save of it, with the constants that save
// lists as another value written exactly.
TEST_F(TokenizedInput, CrunchesAsItsAsciiFormWithTheSameScreens) {
  const std::string tokenized = readFile(fixtures / "forms.tok");
  const std::string ascii = gronchAsciiOf("forms");
  for (const auto& options : std::vector<std::vector<std::string>>{
           passThrough, {"Y", "Y", "Y", "N"}, {"Y", "N", "Y", "Y"}}) {
    SCOPED_TRACE(options[0] + options[1] + options[2] + options[3]);
    const std::vector<std::string> more =
        options[3] == "Y" ? std::vector<std::string>{"310", "0", "N"} : std::vector<std::string>{"N"};
    writeFile(dir / "PROG.BAS", ascii);
    const RunResult fromAscii = dialog("prog", "out", options, more);
    const std::string expected = readFile(dir / "OUT.BAS");
    writeFile(dir / "PROG.BAS", tokenized);
    const RunResult fromTokens = dialog("prog", "out", options, more);
    ASSERT_EQ(fromAscii.status, 0) << fromAscii.err;
    ASSERT_EQ(fromTokens.status, 0) << fromTokens.err;
    EXPECT_EQ(readFile(dir / "OUT.BAS"), expected);
    EXPECT_EQ(fromTokens.out, fromAscii.out);  // the final screen with its totals
  }
}

TEST_F(TokenizedInput, AProtectedProgramEndsWithItsMessageBelowTheFrame) {
  writeFile(dir / "IN.BAS", "\xfe\x12\x34\x56 encrypted");
  writeFile(dir / "OUT.BAS", "old output\r\n");
  const RunResult r = dialog("in", "out");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "**** 'IN.BAS' is a protected program ****\n");
  EXPECT_EQ(r.screenRow(2).rfind("Reading in IN.BAS", 0), 0u) << r.out;
  EXPECT_EQ(r.screenRow(3), "**** 'IN.BAS' is a protected program ****");
  EXPECT_EQ(readFile(dir / "OUT.BAS"), "old output\r\n");
  EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"IN.BAS", "OUT.BAS"}));
}

TEST_F(TokenizedInput, ADamagedProgramEndsThroughTheTrapWithNothingWritten) {
  const std::string good = readFile(fixtures / "forms.tok");
  std::string unknown = good;
  unknown[5] = '\xe0';  // the first token of line 0
  const std::pair<std::string, std::string> cases[] = {
      {good.substr(0, good.size() / 2),
       "Damaged tokenized program: the file ends inside line 360"},
      {good.substr(0, good.size() - 3),
       "Damaged tokenized program: the file ends after line 65529, before the end of the program"},
      {unknown, "Damaged tokenized program: unknown token &HE0 in line 0 (file offset 5)"},
  };
  for (const auto& [file, message] : cases) {
    SCOPED_TRACE(message);
    writeFile(dir / "IN.BAS", file);
    writeFile(dir / "OUT.BAS", "old output\r\n");
    const RunResult r = dialog("in", "out", {"Y", "Y", "Y", "N"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, message + "\n");
    // Failing as the input is opened, at the top of the cleared screen.
    EXPECT_GE(r.screenRow(1).size(), 40u) << r.out;
    EXPECT_EQ(message.rfind(r.screenRow(1), 0), 0u) << r.out;
    EXPECT_EQ(readFile(dir / "OUT.BAS"), "old output\r\n");
    EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"IN.BAS", "OUT.BAS"}));
  }
}

// A tokenized program of (line number, tokens) records, linked as the
// interpreter links them.
std::string tokenizedFile(const std::vector<std::pair<unsigned, std::string>>& lines) {
  const auto word = [](unsigned v) { return std::string{char(v & 0xFF), char(v >> 8 & 0xFF)}; };
  std::string file = "\xff";
  for (const auto& [number, tokens] : lines) {
    const std::string record = word(number) + tokens + '\0';
    file += word(0x126D + file.size() + 2 + record.size()) + record;
  }
  return file + std::string("\0\0\x1a", 3);
}

// An ASCII line ends at a line feed, so no ASCII form keeps one inside a
// line (nor a carriage return or Ctrl-Z in DATA, which is copied as
// stored): the run ends through the error trap, naming the line, and
// nothing is written, in the dialog, on the command line and in place.
TEST_F(TokenizedInput, ALineThatNoAsciiLineHoldsEndsTheRunWithNothingWritten) {
  const std::pair<std::string, std::string> cases[] = {
      {"\x91 \"A\nB\"", "a line feed"},  // PRINT "A<LF>B"
      {"\x8f X\nY", "a line feed"},      // REM X<LF>Y
      {"\x84 1\r2", "a carriage return"},  // DATA 1<CR>2
      {"\x84 1\x1a" "2", "a Ctrl-Z"},
  };
  for (const auto& [tokens, what] : cases) {
    SCOPED_TRACE(what);
    const std::string file = tokenizedFile({{10, "\x91 \x12"}, {20, tokens}, {30, "\x81"}});
    const std::string message = "Tokenized line 20 holds " + what + ", which its ASCII form cannot keep";
    writeFile(dir / "IN.BAS", file);
    writeFile(dir / "OUT.BAS", "old output\r\n");

    RunResult r = dialog("in", "out", {"Y", "Y", "Y", "N"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, message + "\n");
    EXPECT_EQ(message.rfind(r.screenRow(1), 0), 0u) << r.out;

    r = runGronch(dir.path(), "", {"IN.BAS", "NEW.BAS"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "gronch: IN.BAS: " + message + " (BASIC error 54)\n");

    r = runGronch(dir.path(), "", {"-i", "IN.BAS"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "gronch: IN.BAS: " + message + " (BASIC error 54)\n");

    EXPECT_EQ(readFile(dir / "IN.BAS"), file);
    EXPECT_EQ(readFile(dir / "OUT.BAS"), "old output\r\n");
    EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"IN.BAS", "OUT.BAS"}));
  }
}

// The command line reads through the same files, and reports in its own form.
// (The fixture merges an overlay, so nothing is joined.) Its summary
// compares the ASCII form (2319 bytes) with the output, as for
// the ASCII file, and names the tokenized size (1600 bytes) beside it.
TEST_F(TokenizedInput, TheCommandLineReadsThemToo) {
  const std::string tokenized = readFile(fixtures / "forms.tok");
  writeFile(dir / "forms.tok", tokenized);
  writeFile(dir / "forms.asc", gronchAsciiOf("forms"));
  const std::string counts = ": 43 lines read, 0 combined (it uses MERGE), 19 blanks deleted, 5 remarks deleted, 2319";
  const std::string saved = " -> 2148 bytes (7.4% saved)\n";
  RunResult r = runGronch(dir.path(), "", {"forms.tok", "a.bas"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "gronch: forms.tok" + counts + " (1600 tokenized)" + saved);
  r = runGronch(dir.path(), "", {"forms.asc", "b.bas"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "gronch: forms.asc" + counts + saved);
  EXPECT_EQ(readFile(dir / "a.bas"), readFile(dir / "b.bas"));
  r = runGronch(dir.path(), tokenized, {"-", "c.bas"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "gronch: (standard input)" + counts + " (1600 tokenized)" + saved);
  EXPECT_EQ(readFile(dir / "c.bas"), readFile(dir / "b.bas"));

  writeFile(dir / "locked.bas", "\xfe\x01\x02");
  writeFile(dir / "cut.bas", readFile(fixtures / "forms.tok").substr(0, 40));
  r = runGronch(dir.path(), "", {"locked.bas", "d.bas"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "gronch: locked.bas: A protected program\n");
  r = runGronch(dir.path(), "", {"cut.bas", "d.bas"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "gronch: cut.bas: Damaged tokenized program: the file ends inside line 10 (BASIC error 54)\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "d.bas"));
}

}  // namespace
}  // namespace gronch::testing
