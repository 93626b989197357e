// SPDX-License-Identifier: MIT
// Tokenized programs, made by the interpreter itself: every test program and
// example is saved tokenized with `pcbasic --convert=B` and that file saved
// again as ASCII with `pcbasic --convert=A`. gronch on the tokenized file
// must write exactly what it writes for the ASCII one, and show the same
// final screen, under every combination of the answers. Labelled
// "interpreter": it needs pcbasic and is skipped without it.
#include <gtest/gtest.h>

#include <ostream>
#include <set>

#include "Crunching.h"
#include "PcBasic.h"
#include "RunGronch.h"

namespace gronch::testing {
namespace {

const std::filesystem::path sourceDir(GRONCH_SOURCE_DIR);

struct Program {
  std::string name;
  std::string bytes;
  std::vector<LineNumber> protect;
};

void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

// Programs whose interpreter's ASCII save reads back as another program:
// gronch's text of their tokenized form differs from that save on purpose.
// InterpreterTest runs their tokenized form. elsejoin: ?ELSE is listed as
// PRINTELSE, which reads back as a name.
const std::set<std::string> listingChangesProgram{"elsejoin"};

std::vector<Program> programs() {
  std::vector<Program> all;
  for (const std::string& name : testProgramNames()) {
    if (listingChangesProgram.contains(name)) continue;
    const TestProgram p = loadTestProgram(name);
    all.push_back({name, programFile(p.lines), p.protect});
  }
  for (const auto& e : std::filesystem::directory_iterator(sourceDir / "examples"))
    if (e.path().extension() == ".bas")
      all.push_back({"example_" + e.path().stem().string(), readFile(e.path()), {}});
  return all;
}

struct Crunched {
  RunResult run;
  std::string output;  // the output file, empty when none was written
};

// Runs the dialog on `file` saved as PROG.BAS in dir.
Crunched crunch(const std::filesystem::path& dir, const std::string& file, const Answers& a,
                const std::vector<LineNumber>& protect) {
  std::filesystem::remove(dir / "OUT.BAS");
  writeFile(dir / "PROG.BAS", file);
  const auto yn = [](bool on) { return std::string(on ? "Y" : "N"); };
  std::vector<std::string> typed{"prog", "out", yn(a.spaces), yn(a.remarks), yn(a.combine),
                                 yn(a.protect)};
  if (a.protect) {
    for (LineNumber v : acceptedProtectList(protect)) typed.push_back(std::to_string(long(v)));
    typed.push_back("0");
  }
  typed.push_back("N");
  Crunched c{runGronch(dir, answers(typed)), ""};
  if (std::filesystem::exists(dir / "OUT.BAS")) c.output = readFile(dir / "OUT.BAS");
  return c;
}

class TokenizedProgram : public ::testing::TestWithParam<Program> {};

TEST_P(TokenizedProgram, CrunchesExactlyAsTheInterpretersAsciiForm) {
  const auto pcbasic = findPcBasic();
  if (!pcbasic) GTEST_SKIP() << "pcbasic is not installed (Debian package python3-pcbasic)";
  const Program& p = GetParam();
  TempDir dir;
  writeFile(dir / "SOURCE.BAS", p.bytes);
  ASSERT_TRUE(convertWithPcBasic(*pcbasic, dir.path(), 'B', "SOURCE.BAS", "TOKENS.BAS"));
  ASSERT_TRUE(convertWithPcBasic(*pcbasic, dir.path(), 'A', "TOKENS.BAS", "ASCII.BAS"));
  const std::string tokenized = readFile(dir / "TOKENS.BAS");
  const std::string ascii = readFile(dir / "ASCII.BAS");
  ASSERT_FALSE(tokenized.empty());
  ASSERT_EQ(tokenized[0], '\xff') << "not saved tokenized";

  // Each in a directory of its own, so that the screens name the same files.
  std::filesystem::create_directories(dir / "t");
  std::filesystem::create_directories(dir / "a");
  for (const Answers& a : everyCombination()) {
    const Crunched fromTokens = crunch(dir / "t", tokenized, a, p.protect);
    const Crunched fromAscii = crunch(dir / "a", ascii, a, p.protect);
    EXPECT_EQ(fromTokens.run.status, fromAscii.run.status) << a.label() << fromTokens.run.err;
    EXPECT_EQ(fromTokens.run.err, fromAscii.run.err) << a.label();
    EXPECT_EQ(fromTokens.output, fromAscii.output) << a.label();
    EXPECT_EQ(fromTokens.run.out, fromAscii.run.out) << a.label() << ": the final screens differ";
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, TokenizedProgram, ::testing::ValuesIn(programs()),
                         [](const auto& param) { return param.param.name; });

// The interpreter's ASCII save writes a byte of 128 or more in unquoted DATA
// as a keyword, here FOR for byte 130; the program it saved reads FOR where
// the tokenized one read the byte. gronch keeps the byte, so its output
// reads what the tokenized program reads.
TEST(TokenizedData, KeepsTheBytesTheRunningProgramReads) {
  const auto pcbasic = findPcBasic();
  if (!pcbasic) GTEST_SKIP() << "pcbasic is not installed (Debian package python3-pcbasic)";
  TempDir dir;
  writeFile(dir / "SOURCE.BAS", "10 READ A$:PRINT A$\r\n20 DATA \x82\xe0x\r\n");
  ASSERT_TRUE(convertWithPcBasic(*pcbasic, dir.path(), 'B', "SOURCE.BAS", "TOKENS.BAS"));
  ASSERT_TRUE(convertWithPcBasic(*pcbasic, dir.path(), 'A', "TOKENS.BAS", "ASCII.BAS"));
  const Crunched c = crunch(dir.path(), readFile(dir / "TOKENS.BAS"), {true, true, true, false}, {});
  ASSERT_EQ(c.run.status, 0) << c.run.err;

  const auto results = runInPcBasic(*pcbasic, dir / "basic",
                                    {{readFile(dir / "TOKENS.BAS"), "", {}},
                                     {c.output, "", {}},
                                     {readFile(dir / "ASCII.BAS"), "", {}}},
                                    3);
  EXPECT_EQ(results[0].printed, "\x82\xe0x\r\n");
  EXPECT_EQ(results[1].printed, results[0].printed) << c.output;
  EXPECT_EQ(results[2].printed, "FOR \xe0x\r\n");
}

}  // namespace
}  // namespace gronch::testing
