// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "RunGronch.h"
#include "posix/PathLookup.h"

namespace gronch {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::writeFile;

// A small tree, and the current directory moved into it for relative names.
class PathLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "examples" / "Sub");
    writeFile(dir_ / "examples" / "sample.bas", "10 END\r\n");
    writeFile(dir_ / "examples" / "Sub" / "deep.bas", "");
    // Three entries equal ignoring case: "OUT.bas" < "Out.BAS" < "out.bas" by byte.
    writeFile(dir_ / "out.bas", "");
    writeFile(dir_ / "Out.BAS", "");
    writeFile(dir_ / "OUT.bas", "");
    writeFile(dir_ / "exact.bas", "");
    writeFile(dir_ / "EXACT.BAS", "");
    writeFile(dir_ / "caf\xc3\xa9.bas", "");
    // Many variants, so that directory order alone rarely gives the first.
    for (const char* name : {"mAny.bas", "MANY.bas", "many.BAS", "Many.Bas", "maNY.bAs", "MaNy.bas", "manY.BaS"})
      writeFile(dir_ / name, "");
    saved_ = fs::current_path();
    fs::current_path(dir_.path());
  }
  void TearDown() override { fs::current_path(saved_); }

  TempDir dir_;
  fs::path saved_;
};

TEST_F(PathLookup, ResolvesEachComponentIgnoringAsciiCase) {
  struct Case {
    const char* typed;
    const char* resolved;
  };
  const Case cases[] = {
      {"EXAMPLES/SAMPLE.BAS", "examples/sample.bas"},
      {"examples/sample.bas", "examples/sample.bas"},
      {"EXAMPLES/SUB/DEEP.BAS", "examples/Sub/deep.bas"},
      {"EXACT.BAS", "EXACT.BAS"},  // an exact name wins over an earlier one
      {"exact.bas", "exact.bas"},
      {"Exact.Bas", "EXACT.BAS"},  // else the first in byte order
      {"OUT.BAS", "OUT.bas"},
      {"MANY.BAS", "MANY.bas"},
      {"out.bas", "out.bas"},
      {"NEW.BAS", "NEW.BAS"},      // nothing matches: kept as typed
      {"EXAMPLES/NEW/X.BAS", "examples/NEW/X.BAS"},
      {"NOWHERE/SAMPLE.BAS", "NOWHERE/SAMPLE.BAS"},  // the rest is not looked up
      {"CAF\xc3\xa9.BAS", "caf\xc3\xa9.bas"},        // bytes above 127 compare exactly
      {"CAF\xc3\x89.BAS", "CAF\xc3\x89.BAS"},
      {"./EXAMPLES/../EXAMPLES/SAMPLE.BAS", "./examples/../examples/sample.bas"},
      {"EXAMPLES//SUB/", "examples//Sub/"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(resolvePathCase(c.typed), c.resolved) << c.typed;
}

TEST_F(PathLookup, AbsolutePathsAreResolvedToo) {
  // The temporary directory's own components are already exact; upper-case
  // only the part below it.
  std::string base = dir_.path().string();
  EXPECT_EQ(resolvePathCase(base + "/EXAMPLES/SAMPLE.BAS"), base + "/examples/sample.bas");
  EXPECT_EQ(resolvePathCase("/"), "/");
  // The first component below the root is looked up as well.
  std::string top = fs::path(base).begin()->string() == "/" ? *std::next(fs::path(base).begin()) : "";
  ASSERT_FALSE(top.empty());
  std::string upper = top;
  for (char& ch : upper) ch = (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch;
  if (upper != top && !fs::exists("/" + upper)) {
    EXPECT_EQ(resolvePathCase("/" + upper + base.substr(top.size() + 1) + "/EXAMPLES/SAMPLE.BAS"),
              base + "/examples/sample.bas");
  }
}

}  // namespace
}  // namespace gronch
