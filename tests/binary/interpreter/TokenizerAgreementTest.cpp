// SPDX-License-Identifier: MIT
// The tokenizer and the tokenized output against the interpreter itself
// (label "interpreter", skipped without pcbasic):
// - every test program and example, and random programs of tricky forms,
//   tokenize to exactly the bytes `pcbasic --convert=B` saves;
// - gronch -t without -s writes exactly what the interpreter saves of
//   gronch's ASCII output;
// - gronch -t with -s (compacted tokens) runs as the original does, and the
//   interpreter's LIST of it reads the same when loaded again.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>

#include "Crunching.h"
#include "PcBasic.h"
#include "RunGronch.h"
#include "tokens/ProgramImage.h"

namespace gronch::testing {
namespace {

const std::filesystem::path sourceDir(GRONCH_SOURCE_DIR);

struct Program {
  std::string name;
  std::vector<Text> lines;
  std::vector<std::string> keyboard;
};

void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

std::vector<Program> programs() {
  std::vector<Program> all;
  for (const std::string& name : testProgramNames()) {
    const TestProgram p = loadTestProgram(name);
    if (!p.files.empty()) continue;  // a program that chains to others runs with them only
    all.push_back({name, p.lines, p.keyboard});
  }
  for (const auto& e : std::filesystem::directory_iterator(sourceDir / "examples"))
    if (e.path().extension() == ".bas")
      all.push_back({"example_" + e.path().stem().string(), splitProgramFile(readFile(e.path())), {}});
  return all;
}

std::string tokenizedByGronch(const std::vector<Text>& lines) {
  ProgramImage image;
  for (const Text& l : lines) image.load(l);
  return image.file();
}

// What the interpreter saves of an ASCII program file.
std::string savedByInterpreter(const std::filesystem::path& pcbasic, const std::filesystem::path& dir,
                               const std::string& file) {
  writeFile(dir / "ASCII.BAS", file);
  std::filesystem::remove(dir / "SAVED.BAS");
  EXPECT_TRUE(convertWithPcBasic(pcbasic, dir, 'B', "ASCII.BAS", "SAVED.BAS"));
  return std::filesystem::exists(dir / "SAVED.BAS") ? readFile(dir / "SAVED.BAS") : "";
}

std::string keyboardOf(const std::vector<std::string>& answers) {
  std::string s;
  for (const auto& a : answers) s += a + "\r";
  return s;
}

class TokenizedForm : public ::testing::TestWithParam<Program> {};

TEST_P(TokenizedForm, IsWhatTheInterpreterSaves) {
  const auto pcbasic = findPcBasic();
  if (!pcbasic) GTEST_SKIP() << "pcbasic is not installed (Debian package python3-pcbasic)";
  const Program& p = GetParam();
  TempDir dir;
  const std::string original = programFile(p.lines);
  EXPECT_EQ(tokenizedByGronch(p.lines), savedByInterpreter(*pcbasic, dir.path(), original));

  // Without -s: what the interpreter saves of gronch's ASCII output.
  writeFile(dir / "PROG.BAS", original);
  ASSERT_EQ(runGronch(dir.path(), "", {"-q", "-rc", "PROG.BAS", "OUT.BAS"}).status, 0);
  ASSERT_EQ(runGronch(dir.path(), "", {"-q", "-t", "-rc", "PROG.BAS", "OUT.TOK"}).status, 0);
  EXPECT_EQ(readFile(dir / "OUT.TOK"), savedByInterpreter(*pcbasic, dir.path(), readFile(dir / "OUT.BAS")));
}

TEST_P(TokenizedForm, CompactedRunsAsTheOriginalAndListsBack) {
  const auto pcbasic = findPcBasic();
  if (!pcbasic) GTEST_SKIP() << "pcbasic is not installed (Debian package python3-pcbasic)";
  const Program& p = GetParam();
  TempDir dir;
  writeFile(dir / "PROG.BAS", programFile(p.lines));
  const RunResult r = runGronch(dir.path(), "", {"-t", "PROG.BAS", "SMALL.BAS"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("written tokenized"), std::string::npos) << r.err;
  const std::string compacted = readFile(dir / "SMALL.BAS");

  // The original as the interpreter loads it: what it says while it loads
  // (a line typed with only its number and a NUL deletes a line that is
  // not there) is no part of the program, and a tokenized file cannot say it.
  ASSERT_TRUE(convertWithPcBasic(*pcbasic, dir.path(), 'B', "PROG.BAS", "LOADED.BAS"));
  const auto results = runInPcBasic(*pcbasic, dir / "basic",
                                    {{readFile(dir / "LOADED.BAS"), keyboardOf(p.keyboard), {}, true},
                                     {compacted, keyboardOf(p.keyboard), {}, false}},
                                    2);
  EXPECT_EQ(maskMessageLines(results[1].printed), maskMessageLines(results[0].printed));

  // LIST writes back the blanks the tokens lost: loaded again, the listing
  // reads as the original.
  // A program whose own listing reads otherwise (ELSE right after ?, listed
  // as PRINTELSE) is held to that listing instead.
  ASSERT_TRUE(convertWithPcBasic(*pcbasic, dir.path(), 'A', "SMALL.BAS", "LISTED.BAS"));
  ASSERT_TRUE(convertWithPcBasic(*pcbasic, dir.path(), 'A', "PROG.BAS", "OWN-LISTING.BAS"));
  const bool listsBack = runGronch(dir.path(), "", {"-q", "--verify", "PROG.BAS", "OWN-LISTING.BAS"}).status == 0;
  const RunResult same = runGronch(dir.path(), "", {"-q", "--verify", "PROG.BAS", "LISTED.BAS"});
  if (listsBack) {
    EXPECT_EQ(same.status, 0) << same.err;
  }
  const RunResult asListed = runGronch(dir.path(), "", {"-q", "--verify", "OWN-LISTING.BAS", "LISTED.BAS"});
  EXPECT_EQ(asListed.status, 0) << asListed.err;
}

INSTANTIATE_TEST_SUITE_P(Programs, TokenizedForm, ::testing::ValuesIn(programs()),
                         [](const auto& param) { return param.param.name; });

// Random lines of the forms whose reading has rules: keywords in any case,
// names holding keywords, numbers with blanks, marks and exponents, &H and
// &O, GO TO and GO SUB, FN and USR, line numbers after their keywords,
// strings, remarks and DATA. Some constants are rounded, where the
// interpreter's steps of ten decide the last bit; scripts/measure-constants
// measures that rounding on many more.
class RandomLines {
 public:
  explicit RandomLines(unsigned seed) : random_(seed) {}

  std::string line(unsigned number) {
    std::string body;
    const int parts = pick(1, 7);
    for (int k = 0; k < parts; ++k) {
      body += piece();
      body += pickOf({"", "", " ", " ", "  ", "\t", ":"});
    }
    std::string l = std::to_string(number) + pickOf({" ", " ", "", "  "}) + body;
    return l.substr(0, 240);
  }

 private:
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
  const char* pickOf(std::initializer_list<const char*> options) {
    return *(options.begin() + pick(0, static_cast<int>(options.size()) - 1));
  }
  std::string anyCase(std::string s) {
    for (char& c : s)
      if (pick(0, 3) == 0 && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
  }
  std::string digits(int n) {
    std::string s;
    for (int k = 0; k < n; ++k) s += static_cast<char>('0' + pick(0, 9));
    return s;
  }
  std::string number() {
    switch (pick(0, 10)) {
      case 0: return digits(pick(1, 5));
      case 1: return digits(pick(1, 3)) + pickOf({".5", ".25", ".125", ".75"});
      case 2: return digits(pick(1, 3)) + "E" + std::to_string(pick(0, 6));  // exact while below 2^24
      case 3: return digits(pick(1, 6)) + pickOf({"!", "#", "%", " !", " %", "  %"});
      case 4: return digits(pick(1, 2)) + pickOf({" ", "  ", "\t"}) + digits(pick(1, 2));
      case 5: return std::string(pickOf({"&H", "&h"})) + pickOf({"1F", "ff", "0", "7FFF", "", "10G"});
      case 6: return std::string(pickOf({"&O", "&o", "&"})) + pickOf({"17", "0", "777", "", "8"});
      case 7: return digits(pick(1, 2)) + pickOf({"ELSE", "EQV", "END", "DX", "E", "D"});
      case 8: return pickOf({".", "0.", ".0", "0", "0E0"});
      case 9: {  // rounded, a single or a double
        std::string d = digits(pick(1, 16));
        d.insert(static_cast<size_t>(pick(0, static_cast<int>(d.size()))), ".");
        return d + pickOf({"E", "D", "e"}) + pickOf({"", "-", "+"}) + std::to_string(pick(0, 39));
      }
      default: return digits(pick(8, 12)) + "#";  // a double holds them exactly
    }
  }
  std::string name() {
    std::string n(1, static_cast<char>('A' + pick(0, 25)));
    const int more = pick(0, 4);
    for (int k = 0; k < more; ++k) n += "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789."[pick(0, 36)];
    if (pick(0, 4) == 0) n += pickOf({"PRINT", "TO", "OR", "FN", "REM", "DATA", "GOTO"});
    if (pick(0, 3) == 0) n += pickOf({"$", "%", "!", "#"});
    return anyCase(n);
  }
  std::string piece() {
    switch (pick(0, 14)) {
      case 0: case 1: case 2:
        return anyCase(pickOf({"PRINT", "FOR", "TO", "STEP", "NEXT", "IF", "THEN", "AND", "OR",
                               "LEFT$(", "MID$", "INKEY$", "TAB(", "SPC(", "WHILE", "WEND",
                               "INPUT", "LEN", "CHR$(", "NOT", "MOD", "DIM", "ON", "ERROR"}));
      case 3: case 4: return name();
      case 5: case 6: return number();
      case 7: return std::string(1, "+-*/^\\=<>(),;#?!$%@[]_`{|}~&"[pick(0, 28)]);
      case 8:
        return "\"" + std::string(pickOf({"", "A B", "X:Y", "REM", "'"})) +
               std::string(pickOf({"\"", "\"", ""}));
      case 9: return anyCase(pickOf({"GO TO", "GO  TO", "GO SUB", "GO TOX", "GO SUBX"}));
      case 10: return anyCase(pickOf({"FN", "USR"})) + name();
      case 11:
        return anyCase(pickOf({"GOTO", "GOSUB", "THEN", "ELSE", "RESTORE", "RUN", "ERL=", "RETURN"})) +
               " " + std::to_string(pick(0, 70000)) + pickOf({"", ",", "-", ", ", ".", " "}) +
               std::to_string(pick(0, 999));
      case 12:
        return anyCase(pickOf({"REM", "DATA", "'"})) +
               std::string(pickOf({"", " a b", ":X", " 1,\"2:3\"", "\"X"}));
      case 13: return std::string(pickOf({"\x01", "\x08", "\x7f", "\x80", "\xe9", "\xff"}));
      default: return name();
    }
  }
  std::mt19937 random_;
};

TEST(RandomPrograms, TokenizeAsTheInterpreterSavesThem) {
  const auto pcbasic = findPcBasic();
  if (!pcbasic) GTEST_SKIP() << "pcbasic is not installed (Debian package python3-pcbasic)";
  TempDir dir;
  RandomLines random(19);
  // A program must fit the interpreter's memory of 64 KB: 400 lines do.
  for (int batch = 0; batch < 6; ++batch) {
    std::vector<Text> lines;
    for (unsigned n = 1; n <= 400; ++n) lines.push_back(random.line(10 * n));
    const std::string saved = savedByInterpreter(*pcbasic, dir.path(), programFile(lines));
    const std::string ours = tokenizedByGronch(lines);
    if (saved == ours) continue;
    // The first line that differs.
    std::vector<TokenizedLine> a, b;
    readTokenizedProgram(saved, a);
    readTokenizedProgram(ours, b);
    for (size_t k = 0; k < std::min(a.size(), b.size()); ++k)
      if (a[k].number != b[k].number || a[k].tokens != b[k].tokens) {
        ADD_FAILURE() << "batch " << batch << ": line " << a[k].number << " reads differently";
        break;
      }
    EXPECT_EQ(a.size(), b.size()) << "batch " << batch;
  }
}

}  // namespace
}  // namespace gronch::testing
