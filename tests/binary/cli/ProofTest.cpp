// SPDX-License-Identifier: MIT
// The proof of a crunch on the command line, with the real binary on real
// files: --verify on pairs of programs, ASCII and tokenized, the summary
// of -t, and that every crunch of the test programs is proven. A crunch that
// gronch makes wrongly cannot be had from this gronch: scripts/plant-faults
// builds copies with faults planted and shows each refused in every mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RunGronch.h"

namespace gronch::testing {
namespace {

std::string crlf(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

const std::string original =
    crlf({"10 FOR I = 1 TO 3", "20 PRINT A B ; \"X  Y\"", "30 NEXT I : REM X", "40 GOTO 20"});

TEST(Verify, AcceptsWhatReadsTheSameAndNamesTheFirstDifference) {
  struct Case {
    const char* name;
    std::string crunched;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"by hand", crlf({"10 FOR I=1 TO 3", "20 PRINT A B;\"X  Y\":NEXT I:GOTO 20"}), 0, "reads the same"},
      {"two names joined", crlf({"10 FOR I=1 TO 3", "20 PRINT AB;\"X  Y\":NEXT I:GOTO 20"}), 1,
       "CRUNCHED.BAS: line 20 does not read the same after crunching: "
       "\xC2\xAB" "PRINT A B ; ...\xC2\xBB became \xC2\xAB" "PRINT AB ; \"X  Y\" ...\xC2\xBB"},
      {"a string cut", crlf({"10 FOR I=1 TO 3", "20 PRINT A B;\"X Y\":NEXT I:GOTO 20"}), 1, "line 20"},
      {"the jump target joined", crlf({"10 FOR I=1 TO 3:PRINT A B;\"X  Y\":NEXT I:GOTO 20"}), 1,
       "line 20 does not read the same after crunching: line 40 refers to it"},
  };
  TempDir dir;
  writeFile(dir / "ORIGINAL.BAS", original);
  for (const Case& c : cases) {
    writeFile(dir / "CRUNCHED.BAS", c.crunched);
    const RunResult r = runGronch(dir.path(), "", {"--verify", "ORIGINAL.BAS", "CRUNCHED.BAS"});
    EXPECT_EQ(r.status, c.status) << c.name << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
  }
  EXPECT_EQ(runGronch(dir.path(), "", {"--verify", "ORIGINAL.BAS"}).status, 2);
}

TEST(Verify, ReadsTokenizedProgramsAsTheyLoad) {
  TempDir dir;
  writeFile(dir / "PROG.BAS", original);
  RunResult r = runGronch(dir.path(), "", {"-t", "PROG.BAS", "SMALL.BAS"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("written tokenized: "), std::string::npos) << r.err;
  EXPECT_EQ(readFile(dir / "SMALL.BAS")[0], '\xff');
  r = runGronch(dir.path(), "", {"-q", "--verify", "PROG.BAS", "SMALL.BAS"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The same lines in another order load as the same program.
  writeFile(dir / "SHUFFLED.BAS", crlf({"40 GOTO 20", "10 FOR I = 1 TO 3", "30 NEXT I : REM X",
                                        "20 PRINT A B ; \"X  Y\""}));
  EXPECT_EQ(runGronch(dir.path(), "", {"-q", "--verify", "SHUFFLED.BAS", "SMALL.BAS"}).status, 0);
}

TEST(Proof, AcceptsEveryCrunchOfTheExamplesAndRefusesNone) {
  TempDir dir;
  const std::filesystem::path examples = std::filesystem::path(GRONCH_SOURCE_DIR) / "examples";
  for (const auto& e : std::filesystem::directory_iterator(examples)) {
    if (e.path().extension() != ".bas") continue;
    writeFile(dir / "PROG.BAS", readFile(e.path()));
    for (const char* options : {"-s", "-r", "-c", "-sr", "-sc", "-rc", "-src", "-srcp100-200"}) {
      const RunResult r = runGronch(dir.path(), "", {"-q", options, "PROG.BAS", "OUT.BAS"});
      EXPECT_EQ(r.status, 0) << e.path() << " " << options << ": " << r.err;
      EXPECT_EQ(runGronch(dir.path(), "", {"-q", "--verify", "PROG.BAS", "OUT.BAS"}).status, 0);
    }
  }
}

}  // namespace
}  // namespace gronch::testing
