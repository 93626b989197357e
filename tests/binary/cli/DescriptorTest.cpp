// SPDX-License-Identifier: MIT
// The command line meeting the descriptors a shell hands it: an output that
// names a descriptor or is no regular file is written through, keeping what
// the file behind it held; a closed standard stream is an error only where
// it is named, and no run ever waits on one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "RunGronch.h"

namespace gronch::testing {
namespace {

namespace fs = std::filesystem;

const std::string program = "10 PRINT 1 : REM one\r\n20 GOTO 10\r\n";
const std::string crunched = "10 PRINT 1::GOTO 10\r\n";

// Runs script with sh in dir: "$0" is gronch and "$@" are args.
RunResult shell(const fs::path& dir, const std::string& script, const std::vector<std::string>& args,
                const std::string& input = "") {
  std::vector<std::string> all = {"-c", script, GRONCH_BINARY};
  all.insert(all.end(), args.begin(), args.end());
  return runGronch(dir, input, all, 10, "/bin/sh");
}

TEST(DescriptorTarget, IsWrittenThroughAndKeepsWhatTheFileHeld) {
  const struct {
    const char* target;
    const char* script;
    std::string file;  // what f holds afterwards
  } cases[] = {
      {"/dev/stdout", R"({ echo header; "$0" "$@"; echo footer; } > f)", "header\n" + crunched + "footer\n"},
      {"/dev/stdout", R"(echo old > f; "$0" "$@" >> f)", "old\n" + crunched},
      {"/dev/fd/1", R"({ echo header; "$0" "$@"; echo footer; } > f)", "header\n" + crunched + "footer\n"},
      {"/proc/self/fd/1", R"({ echo header; "$0" "$@"; } > f)", "header\n" + crunched},
      {"/dev/stderr", R"({ echo header >&2; "$0" "$@"; } 2> f)", "header\n" + crunched},
      {"/dev/fd/3", R"(echo old > f; "$0" "$@" 3>> f)", "old\n" + crunched},
      {"/dev/./stdout", R"(echo old > f; "$0" "$@" >> f)", "old\n" + crunched},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " in " + c.script);
    TempDir dir;
    writeFile(dir / "A.BAS", program);
    const RunResult r = shell(dir.path(), c.script, {"-q", "A.BAS", c.target});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(dir / "f"), c.file);
    EXPECT_TRUE(fs::is_regular_file(dir / "f"));
    EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"A.BAS", "f"}));
  }
}

TEST(DescriptorTarget, ADeviceOrAFifoIsWrittenThrough) {
  TempDir dir;
  writeFile(dir / "A.BAS", program);
  RunResult r = shell(dir.path(), R"(exec "$0" "$@")", {"-q", "A.BAS", "/dev/null"});
  EXPECT_EQ(r.status, 0) << r.err;

  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  // The reader gives up after a while should gronch never open the FIFO.
  r = shell(dir.path(), R"(timeout 5 cat fifo > got & "$0" "$@"; status=$?; wait; exit $status)",
            {"-q", "A.BAS", "fifo"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(dir / "got"), crunched);
  EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
  EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"A.BAS", "fifo", "got"}));
}

TEST(ClosedStandardStream, IsAnErrorWhereNamedAndNothingWaits) {
  const struct {
    const char* script;
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {R"(exec "$0" <&-)", {}, 1, "gronch: input ended\n"},
      {R"(exec "$0" <&- >&- 2>&-)", {}, 1, ""},
      {R"(exec "$0" "$@" <&-)", {"-q", "-", "OUT.BAS"}, 1,
       "gronch: (standard input): Bad file number (BASIC error 52)\n"},
      {R"(exec "$0" "$@" >&-)", {"-q", "A.BAS"}, 1,
       "gronch: (standard output): Bad file number (BASIC error 52)\n"},
      {R"(exec "$0" "$@" <&- >&-)", {"-q", "A.BAS", "-"}, 1,
       "gronch: (standard output): Bad file number (BASIC error 52)\n"},
      {R"(exec "$0" "$@" >&-)", {"-q", "A.BAS", "/dev/stdout"}, 1,
       "gronch: /dev/stdout: Bad file number (BASIC error 52)\n"},
      {R"(exec "$0" "$@")", {"-q", "A.BAS", "/dev/fd/7"}, 1, "gronch: /dev/fd/7: Bad file descriptor (BASIC error 52)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script + ::testing::PrintToString(c.args));
    TempDir dir;
    writeFile(dir / "A.BAS", program);
    const RunResult r = shell(dir.path(), c.script, c.args);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{"A.BAS"});
  }
}

// Closed streams that are not named change nothing: no file of the run
// takes their numbers, so the summary meant for standard error does not
// land in the output.
TEST(ClosedStandardStream, NotNamedChangesNothing) {
  TempDir dir;
  writeFile(dir / "A.BAS", program);
  RunResult r = shell(dir.path(), R"(exec "$0" "$@" <&- >&- 2>&-)", {"A.BAS", "OUT.BAS"});
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(readFile(dir / "OUT.BAS"), crunched);
  r = shell(dir.path(), R"(exec "$0" "$@" 2>&-)", {"-i", "A.BAS", "OUT.BAS"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(readFile(dir / "A.BAS"), crunched);
  EXPECT_EQ(readFile(dir / "OUT.BAS"), crunched);
  EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"A.BAS", "OUT.BAS"}));
}

}  // namespace
}  // namespace gronch::testing
