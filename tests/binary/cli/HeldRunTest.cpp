// SPDX-License-Identifier: MIT
// The command line held at an exact system call, as the dialog's tests hold
// it: a change of the input between the passes or while the finished output
// is synced before its rename, and a signal then, leave every file as it
// was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "RunGronch.h"
#include "TracedGronch.h"

namespace gronch::testing {
namespace {

namespace fs = std::filesystem;

const std::string program = "10 GOTO 30\r\n20 PRINT 1\r\n30 PRINT 2\r\n";

bool opensIn(const SystemCall& call, int& opens) {
  if (call.number != SYS_openat && call.number != SYS_open) return false;
  const std::string path = call.text(call.number == SYS_openat ? 1 : 0);
  return path == "IN.BAS" && ++opens == 2;
}

TEST(HeldCommandLine, InputReplacedBetweenThePassesIsReportedAndNothingIsWritten) {
  TempDir dir;
  writeFile(dir / "IN.BAS", program);
  TracedGronch gronch(dir.path(), "", {"-i", "IN.BAS"});
  int opens = 0;
  ASSERT_TRUE(gronch.runUntil([&](const SystemCall& c) { return opensIn(c, opens); }));
  const std::string replacement = "10 GOTO 20\r\n20 PRINT 3\r\n";
  writeFile(dir / "NEW.TMP", replacement);
  fs::rename(dir / "NEW.TMP", dir / "IN.BAS");

  const RunResult r = gronch.finish();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "gronch: IN.BAS: Input changed while it was being GRONCHED (BASIC error 55)\n");
  EXPECT_EQ(readFile(dir / "IN.BAS"), replacement);
  EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"IN.BAS"}));
}

// An editor saves the input while the finished output is synced: the newer
// file is kept, never replaced by the crunch of the one before.
TEST(HeldCommandLine, InputSavedWhileTheOutputIsSyncedIsKept) {
  const std::string saved = "10 GOTO 20\r\n20 PRINT 3\r\n";
  const auto rewrite = [&](const fs::path& in) { writeFile(in, saved); };
  const auto replace = [&](const fs::path& in) {
    writeFile(in.parent_path() / "NEW.TMP", saved);
    fs::rename(in.parent_path() / "NEW.TMP", in);
  };
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::function<void(const fs::path&)> save;
  } cases[] = {
      {"in place, rewritten", {"-i", "IN.BAS"}, rewrite},
      {"in place, replaced by a rename", {"-i", "IN.BAS"}, replace},
      {"to another file, rewritten", {"IN.BAS", "OUT.BAS"}, rewrite},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile(dir / "IN.BAS", program);
    writeFile(dir / "OUT.BAS", "10 THE OLD OUTPUT\r\n");
    TracedGronch gronch(dir.path(), "", c.args);
    ASSERT_TRUE(gronch.runUntil([](const SystemCall& call) { return call.number == SYS_fsync; }));
    c.save(dir / "IN.BAS");

    const RunResult r = gronch.finish();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "gronch: IN.BAS: Input changed while it was being GRONCHED (BASIC error 55)\n");
    EXPECT_EQ(readFile(dir / "IN.BAS"), saved);
    EXPECT_EQ(readFile(dir / "OUT.BAS"), "10 THE OLD OUTPUT\r\n");
    EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"IN.BAS", "OUT.BAS"}));
  }
}

TEST(HeldCommandLine, SignalWhileTheOutputIsSyncedKeepsTheOldOneAndLeavesNoTemporaryFile) {
  TempDir dir;
  writeFile(dir / "IN.BAS", program);
  writeFile(dir / "OUT.BAS", "10 THE OLD OUTPUT\r\n");
  TracedGronch gronch(dir.path(), "", {"IN.BAS", "OUT.BAS"});
  // Held as it syncs the finished temporary output, before the rename.
  ASSERT_TRUE(gronch.runUntil([](const SystemCall& c) { return c.number == SYS_fsync; }));
  ASSERT_EQ(listDir(dir.path()).size(), 3u);  // the temporary output is there
  ASSERT_EQ(kill(gronch.pid(), SIGTERM), 0);

  const RunResult r = gronch.finish();
  EXPECT_EQ(r.status, 128 + SIGTERM);
  EXPECT_EQ(readFile(dir / "OUT.BAS"), "10 THE OLD OUTPUT\r\n");
  EXPECT_EQ(readFile(dir / "IN.BAS"), program);
  EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"IN.BAS", "OUT.BAS"}));
}

}  // namespace
}  // namespace gronch::testing
