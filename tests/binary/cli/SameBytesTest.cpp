// SPDX-License-Identifier: MIT
// The command line and the dialog are two ways to ask for the same crunch:
// for every example and test program and every combination of options, the
// command line's output file is byte for byte the headless dialog's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "RunGronch.h"

namespace gronch::testing {
namespace {

namespace fs = std::filesystem;
const fs::path sourceDir = GRONCH_SOURCE_DIR;

// The example programs, the programs run in the interpreter tests and the
// inputs of the crunch cases (their expected outputs hold a second dot).
std::vector<fs::path> programs() {
  std::vector<fs::path> found;
  for (const char* dir : {"examples", "tests/binary/interpreter/programs", "tests/binary/crunch/cases"})
    for (const auto& e : fs::directory_iterator(sourceDir / dir))
      if (e.path().extension() == ".bas" && e.path().stem().extension().empty())
        found.push_back(e.path());
  std::sort(found.begin(), found.end());
  return found;
}

// The line numbers of the program, in file order.
std::vector<long> lineNumbers(const std::string& program) {
  std::vector<long> numbers;
  std::istringstream in(program);
  for (std::string line; std::getline(in, line);) numbers.push_back(std::strtol(line.c_str(), nullptr, 10));
  return numbers;
}

// One protection for each program: two single lines and a range spanning a
// few lines. The dialog is given each number of the program within it.
struct Protection {
  std::string list;                  // for -p
  std::vector<std::string> entered;  // for the dialog's prompts
};

Protection protectionFor(const std::vector<long>& numbers) {
  Protection p;
  auto single = [&](size_t i) {
    if (i >= numbers.size() || numbers[i] <= 0) return;
    p.list += (p.list.empty() ? "" : ",") + std::to_string(numbers[i]);
    p.entered.push_back(std::to_string(numbers[i]));
  };
  single(1);
  single(4);
  if (numbers.size() > 9) {
    const long first = numbers[6], last = numbers[9];
    p.list += "," + std::to_string(first) + "-" + std::to_string(last);
    for (long n : std::set<long>(numbers.begin(), numbers.end()))
      if (n > 0 && n >= first && n <= last) p.entered.push_back(std::to_string(n));
  }
  return p;
}

struct Combination {
  std::vector<std::string> flags;
  std::vector<std::string> answers;  // spaces, remarks, combine
};

// Every subset of the three rewritings, spelled in the ways the options
// allow; no rewriting option means all three.
const Combination combinations[] = {
    {{}, {"Y", "Y", "Y"}},
    {{"-a"}, {"Y", "Y", "Y"}},
    {{"-src"}, {"Y", "Y", "Y"}},
    {{"-s"}, {"Y", "N", "N"}},
    {{"--remarks"}, {"N", "Y", "N"}},
    {{"-c"}, {"N", "N", "Y"}},
    {{"-sr"}, {"Y", "Y", "N"}},
    {{"-s", "--combine"}, {"Y", "N", "Y"}},
    {{"-rc"}, {"N", "Y", "Y"}},
};

class EveryProgram : public ::testing::TestWithParam<fs::path> {};

TEST_P(EveryProgram, CommandLineWritesTheDialogsBytesForEveryCombination) {
  TempDir dir;
  const std::string program = readFile(GetParam());
  writeFile(dir / "IN.BAS", program);
  const Protection protection = protectionFor(lineNumbers(program));
  ASSERT_FALSE(protection.entered.empty());

  for (const Combination& c : combinations) {
    for (bool protect : {false, true}) {
      std::vector<std::string> typed{"IN.BAS", "DIALOG.BAS"};
      typed.insert(typed.end(), c.answers.begin(), c.answers.end());
      typed.push_back(protect ? "Y" : "N");
      if (protect) {
        typed.insert(typed.end(), protection.entered.begin(), protection.entered.end());
        typed.push_back("0");
      }
      typed.push_back("N");
      const RunResult d = runGronch(dir.path(), answers(typed));
      ASSERT_EQ(d.status, 0) << d.err;

      std::vector<std::string> args = c.flags;
      if (protect) args.insert(args.end(), {"-p", protection.list});
      args.insert(args.end(), {"-q", "IN.BAS", "CLI.BAS"});
      const RunResult r = runGronch(dir.path(), "", args);
      const std::string label = ::testing::PrintToString(args);
      ASSERT_EQ(r.status, 0) << label << r.err;
      EXPECT_EQ(r.out, "") << label;
      EXPECT_EQ(r.err, "") << label;
      EXPECT_EQ(readFile(dir / "CLI.BAS"), readFile(dir / "DIALOG.BAS")) << label;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, EveryProgram, ::testing::ValuesIn(programs()),
                         [](const ::testing::TestParamInfo<fs::path>& p) { return p.param.stem().string(); });

}  // namespace
}  // namespace gronch::testing
