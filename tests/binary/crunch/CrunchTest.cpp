// SPDX-License-Identifier: MIT
// Whole runs of the real binary, headless: a program file goes in, the
// dialog is answered through standard input, and the output file must be
// exactly the checked-in expected program. cases/README.md says how each
// expected line follows from its input line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RunGronch.h"

namespace gronch::testing {
namespace {

const std::filesystem::path casesDir = std::filesystem::path(GRONCH_SOURCE_DIR) / "tests/binary/crunch/cases";

// The checked-in files end their lines with LF so that they read well in a
// review; program files on disk end them with CR LF.
std::string withCrLf(const std::string& lf) {
  std::string out;
  for (char c : lf) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

struct Totals {
  int lastPosition;
  int combined;
  int blanks;
  int remarks;
};

struct CrunchCase {
  const char* label;
  const char* program;   // cases/<program>.bas, saved as <PROGRAM>.BAS
  const char* expected;  // cases/<expected>
  std::vector<std::string> options;  // the four answers
  std::vector<std::string> protectedLines;
  Totals totals;
};

std::ostream& operator<<(std::ostream& os, const CrunchCase& c) { return os << c.label; }

class CrunchedProgram : public ::testing::TestWithParam<CrunchCase> {};

TEST_P(CrunchedProgram, IsTheExpectedFileAndTheScreenShowsItsTotals) {
  const CrunchCase& c = GetParam();
  TempDir dir;
  std::string upper = c.program;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  const std::string input = withCrLf(readFile(casesDir / (std::string(c.program) + ".bas")));
  writeFile(dir / (upper + ".BAS"), input);

  std::vector<std::string> typed{c.program, "out"};
  typed.insert(typed.end(), c.options.begin(), c.options.end());
  if (!c.protectedLines.empty()) {
    typed.insert(typed.end(), c.protectedLines.begin(), c.protectedLines.end());
    typed.push_back("0");
  }
  typed.push_back("N");  // no further program
  const RunResult r = runGronch(dir.path(), answers(typed));
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err;

  EXPECT_EQ(readFile(dir / "OUT.BAS"), withCrLf(readFile(casesDir / c.expected)));
  EXPECT_EQ(r.screenRow(8), "Scanning position: " + std::to_string(c.totals.lastPosition));
  EXPECT_EQ(r.screenRow(10), "Number of lines combined: " + std::to_string(c.totals.combined));
  EXPECT_EQ(r.screenRow(12), "Number of spaces deleted: " + std::to_string(c.totals.blanks));
  EXPECT_EQ(r.screenRow(14),
            "Number of REM statements deleted: " + std::to_string(c.totals.remarks));
  // The input is left as it was, and nothing else is created.
  EXPECT_EQ(readFile(dir / (upper + ".BAS")), input);
  EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{upper + ".BAS", "OUT.BAS"}));
}

const std::vector<std::string> featuresProtected{"5", "6", "140", "170", "310"};

INSTANTIATE_TEST_SUITE_P(
    Cases, CrunchedProgram,
    ::testing::Values(
        CrunchCase{"FeaturesSpaces", "features", "features.spaces.bas", {"Y", "N", "N", "N"}, {},
                   {8, 0, 40, 0}},
        CrunchCase{"FeaturesRemarks", "features", "features.remarks.bas", {"N", "Y", "N", "N"}, {},
                   {8, 0, 0, 4}},
        CrunchCase{"FeaturesCombine", "features", "features.combine.bas", {"N", "N", "Y", "N"}, {},
                   {8, 13, 0, 0}},
        CrunchCase{"FeaturesProtect", "features", "features.protect.bas", {"N", "N", "N", "Y"},
                   featuresProtected, {8, 0, 0, 0}},
        CrunchCase{"FeaturesAll", "features", "features.all.bas", {"Y", "Y", "Y", "Y"},
                   featuresProtected, {8, 11, 35, 4}},
        CrunchCase{"LunarAll", "lunar", "lunar.all.bas", {"y", "Y", "y", "Y"}, {"5", "330", "1130"},
                   {12, 39, 316, 21}}),
    [](const ::testing::TestParamInfo<CrunchCase>& p) { return std::string(p.param.label); });

}  // namespace
}  // namespace gronch::testing
