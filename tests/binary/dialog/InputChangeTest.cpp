// SPDX-License-Identifier: MIT
// The input replaced or rewritten while gronch is held between the passes:
// pass 2 must not crunch another program with pass 1's references. The run
// ends with its message and status 1, and the old output stays.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "GronchRun.h"
#include "TracedGronch.h"

namespace gronch::testing {
namespace {

namespace fs = std::filesystem;

const std::string program = "10 GOTO 30\r\n20 PRINT 1\r\n30 PRINT 2\r\n";
const std::string oldOutput = "10 THE OLD OUTPUT\r\n";

// Holds the program at its second open of IN.BAS: pass 1 is over, pass 2
// has not read a byte.
bool secondOpenOfTheInput(const SystemCall& call, int& opens) {
  if (call.number != SYS_openat && call.number != SYS_open) return false;
  const std::string path = call.text(call.number == SYS_openat ? 1 : 0);
  return path.size() >= 6 && path.compare(path.size() - 6, 6, "IN.BAS") == 0 && ++opens == 2;
}

// Writes bytes at offset into the file and puts its modification time back:
// same file, same size, same time, so that only the bytes tell.
void rewriteKeepingTime(const fs::path& file, std::string_view bytes, off_t offset) {
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  const int fd = open(file.c_str(), O_WRONLY);
  ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
  close(fd);
  const timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

struct Change {
  const char* name;
  std::function<void(const fs::path& input)> apply;
};

TEST(InputChange, BetweenThePassesEndsTheRunAndKeepsTheOldOutput) {
  const Change changes[] = {
      {"replaced by a rename", [](const fs::path& in) {
         writeFile(in.parent_path() / "NEW.TMP", "10 GOTO 20\r\n20 PRINT 3\r\n");
         fs::rename(in.parent_path() / "NEW.TMP", in);
       }},
      {"removed", [](const fs::path& in) { fs::remove(in); }},
      {"grown in place", [](const fs::path& in) {
         const int fd = open(in.c_str(), O_WRONLY | O_APPEND);
         ASSERT_EQ(write(fd, "40 END\r\n", 8), 8);
         close(fd);
       }},
      {"rewritten in place with its time put back",
       [](const fs::path& in) { rewriteKeepingTime(in, "20", 8); }},  // 10 GOTO 20
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    TempDir dir;
    writeFile(dir / "IN.BAS", program);
    writeFile(dir / "OUT.BAS", oldOutput);
    TracedGronch gronch(dir.path(), answers({"in", "out", "Y", "Y", "Y", "N", "N"}));
    if (!gronch.traced()) GTEST_SKIP() << "ptrace is not permitted here";
    int opens = 0;
    ASSERT_TRUE(gronch.runUntil([&](const SystemCall& c) { return secondOpenOfTheInput(c, opens); }));
    change.apply(dir / "IN.BAS");
    const std::vector<std::string> before = listDir(dir.path());
    const std::string input = fs::exists(dir / "IN.BAS") ? readFile(dir / "IN.BAS") : "";
    RunResult r = gronch.finish();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Input changed while it was being GRONCHED\n");
    EXPECT_NE(r.out.find("Input changed while it was being GRONCHED"), std::string::npos) << r.out;
    EXPECT_EQ(readFile(dir / "OUT.BAS"), oldOutput);
    EXPECT_EQ(listDir(dir.path()), before);
    if (fs::exists(dir / "IN.BAS")) {
      EXPECT_EQ(readFile(dir / "IN.BAS"), input);
    }
  }
}

TEST(InputChange, AnUnchangedInputHeldBetweenThePassesIsCrunched) {
  TempDir dir;
  writeFile(dir / "IN.BAS", program);
  TracedGronch gronch(dir.path(), answers({"in", "out", "Y", "Y", "Y", "N", "N"}));
  if (!gronch.traced()) GTEST_SKIP() << "ptrace is not permitted here";
  int opens = 0;
  ASSERT_TRUE(gronch.runUntil([&](const SystemCall& c) { return secondOpenOfTheInput(c, opens); }));
  RunResult r = gronch.finish();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(dir / "IN.BAS"), program);
  EXPECT_TRUE(fs::exists(dir / "OUT.BAS"));
}

// A tokenized input is read whole and decoded in each pass: a change that
// leaves it damaged is still told as a change.
TEST(InputChange, ATokenizedInputDamagedBetweenThePassesIsToldAsAChange) {
  TempDir dir;
  const std::string tokenized =
      readFile(fs::path(GRONCH_SOURCE_DIR) / "tests" / "unit" / "basictext" / "tokenized" / "forms.tok");
  writeFile(dir / "IN.BAS", tokenized);
  writeFile(dir / "OUT.BAS", oldOutput);
  TracedGronch gronch(dir.path(), answers({"in", "out", "Y", "Y", "Y", "N", "N"}));
  if (!gronch.traced()) GTEST_SKIP() << "ptrace is not permitted here";
  int opens = 0;
  ASSERT_TRUE(gronch.runUntil([&](const SystemCall& c) { return secondOpenOfTheInput(c, opens); }));
  rewriteKeepingTime(dir / "IN.BAS", "\xe0", 5);  // no token
  if (::testing::Test::HasFatalFailure()) return;
  RunResult r = gronch.finish();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Input changed while it was being GRONCHED\n");
  EXPECT_EQ(readFile(dir / "OUT.BAS"), oldOutput);
}

}  // namespace
}  // namespace gronch::testing
