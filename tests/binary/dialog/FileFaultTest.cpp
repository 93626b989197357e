// SPDX-License-Identifier: MIT
// Faults of real file systems: each either gives the right result or shows
// its message, and nothing the user had is lost.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "GronchRun.h"

namespace gronch::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Stages real file-system conditions in the fixture's directory, using small mounts, permissions,
// links, a FIFO and ACLs, then runs the dialog against them and compares the exit status, the
// exact message and the files left behind. A test that cannot stage its condition skips before it
// runs the dialog: the mounts need root, while the permission tests need a user other than root,
// whom permissions do not stop. Mounts are recorded as they are made and detached in TearDown,
// before the fixture's directory object is destroyed.
class FileFault : public GronchRun {
 protected:
  void TearDown() override {
    // googletest calls this after a skipped or failed test too. MNT_DETACH takes the mount out of
    // the tree at once, even if something still holds a file open on it.
    for (const auto& m : mounts_) umount2(m.c_str(), MNT_DETACH);
  }

  // Mounts a small tmpfs at dir/name; skips the test when that cannot be done.
  fs::path mountTmpfs(const std::string& name, const std::string& options) {
    fs::path at = dir / name;
    fs::create_directory(at);
    // An empty path tells the caller to skip. The skip has to stand in the test body, because
    // GTEST_SKIP returns only from the function that contains it.
    if (geteuid() != 0) return {};
    if (mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) != 0) return {};
    mounts_.push_back(at);
    return at;
  }

  static std::string manyLines(int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += std::to_string(i * 10) + " PRINT \"A LINE OF THE PROGRAM\"\r\n";
    return s;
  }

  // Holds only mounts that succeeded, so TearDown never tries to detach a plain directory.
  std::vector<fs::path> mounts_;
};

TEST_F(FileFault, FullDiskKeepsThePreviousOutputAndLeavesNoStrayFile) {
  fs::path disk = mountTmpfs("full", "size=16k");
  if (disk.empty()) GTEST_SKIP() << "needs root and tmpfs mounts to stage a full disk";
  writeFile(disk / "OUT.BAS", "10 THE OLD OUTPUT\r\n");
  writeFile(dir / "IN.BAS", manyLines(2000));  // about 80 KB of output
  // Only the output is on the small disk. The input stays in the test directory, so reading it
  // cannot be what fails.
  RunResult r = dialog("in", (disk / "out").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Disk full, program terminated\n");
  EXPECT_EQ(listDir(disk), (std::vector<std::string>{"OUT.BAS"}));
  EXPECT_EQ(readFile(disk / "OUT.BAS"), "10 THE OLD OUTPUT\r\n");
}

TEST_F(FileFault, NoFreeInodeIsTooManyFiles) {
  // The limit is on inodes while 1 MB of space stays free. Linux reports ENOSPC in both cases, so
  // the error code alone does not tell this from a full disk, yet the message expected here is a
  // different one.
  fs::path disk = mountTmpfs("inodes", "size=1m,nr_inodes=8");
  if (disk.empty()) GTEST_SKIP() << "needs root and tmpfs mounts to stage a disk without free inodes";
  writeFile(disk / "OUT.BAS", "10 THE OLD OUTPUT\r\n");
  // Take every inode that is left.
  for (int i = 0; i < 100; ++i) {
    const int fd = open((disk / ("f" + std::to_string(i))).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) break;
    close(fd);
  }
  // Listed after the filler files are made, so that they count as expected and only a change made
  // by the run shows up.
  const std::vector<std::string> before = listDir(disk);
  writeFile(dir / "IN.BAS", manyLines(3));
  RunResult r = dialog("in", (disk / "out").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Too many files on disk.\n");
  EXPECT_EQ(listDir(disk), before);
  EXPECT_EQ(readFile(disk / "OUT.BAS"), "10 THE OLD OUTPUT\r\n");
  EXPECT_EQ(readFile(dir / "IN.BAS"), manyLines(3));
}

TEST_F(FileFault, ReadOnlyMountIsWriteProtected) {
  // A read-only mount refuses writes even from root, which directory permissions would not do.
  fs::path disk = mountTmpfs("ro", "ro,size=16k");
  if (disk.empty()) GTEST_SKIP() << "needs root and tmpfs mounts to stage a read-only medium";
  writeFile(dir / "IN.BAS", manyLines(3));
  RunResult r = dialog("in", (disk / "out").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Disk is write protected.\n");
  EXPECT_TRUE(listDir(disk).empty());
}

TEST_F(FileFault, UnwritableDirectoryIsWriteProtected) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write anywhere; the read-only mount covers this";
  fs::create_directory(dir / "locked");
  // Read and search permission without write: the path can be followed, but no entry can be
  // created in the directory.
  fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  writeFile(dir / "IN.BAS", manyLines(3));
  RunResult r = dialog("in", "locked/out");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Disk is write protected.\n");
}

TEST_F(FileFault, MissingOutputDirectoryEndsWithItsNumber) {
  writeFile(dir / "IN.BAS", manyLines(3));
  RunResult r = dialog("in", "nowhere/out");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "***** ERROR ***** BASIC error=  76\n");
  EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"IN.BAS"}));
}

TEST_F(FileFault, InputThatIsADirectoryEndsWithItsNumber) {
  // On Linux a directory can be opened for reading and fails only when it is read, so a successful
  // open does not prove the input usable.
  fs::create_directory(dir / "IN.BAS");
  RunResult r = dialog("in", "out");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "***** ERROR ***** BASIC error=  75\n");
  EXPECT_FALSE(fs::exists(dir / "OUT.BAS"));
}

TEST_F(FileFault, UnreadableInputEndsWithItsNumber) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads any file; an unreadable input cannot be staged";
  writeFile(dir / "IN.BAS", manyLines(3));
  fs::permissions(dir / "IN.BAS", fs::perms::none);
  RunResult r = dialog("in", "out");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "***** ERROR ***** BASIC error=  75\n");
  EXPECT_FALSE(fs::exists(dir / "OUT.BAS"));
}

TEST_F(FileFault, OutputThatIsASymbolicLinkReplacesItsTargetAndKeepsTheLink) {
  fs::create_directory(dir / "keep");
  writeFile(dir / "keep" / "real.bas", "old\r\n");
  // The target is relative to the directory holding the link, not to the working directory.
  // Renaming a new file onto OUT.BAS itself would replace the link and leave real.bas old, which
  // the checks below would catch.
  fs::create_symlink("keep/real.bas", dir / "OUT.BAS");
  writeFile(dir / "IN.BAS", crlf({"10 PRINT 1"}));
  RunResult r = dialog("in", "out");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir / "OUT.BAS"));
  EXPECT_EQ(readFile(dir / "keep" / "real.bas"), crlf({"10 PRINT 1", ""}));
  EXPECT_EQ(listDir(dir / "keep"), (std::vector<std::string>{"real.bas"}));
}

TEST_F(FileFault, ReplacedOutputKeepsItsModeAndANewOneFollowsTheUmask) {
  writeFile(dir / "IN.BAS", crlf({"10 PRINT 1"}));
  writeFile(dir / "OLD.BAS", "old\r\n");
  fs::permissions(dir / "OLD.BAS", fs::perms(0640));
  ASSERT_EQ(dialog("in", "old").status, 0);
  ASSERT_EQ(dialog("in", "new").status, 0);
  // The umask can be read only by setting it, so it is put back at once. With a umask of 022 a new
  // file gets 0666 & ~022 = 0644, which differs from the 0640 the replaced file must keep.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(fs::status(dir / "OLD.BAS").permissions(), fs::perms(0640));
  EXPECT_EQ(fs::status(dir / "NEW.BAS").permissions(), fs::perms(0666 & ~mask));
}

// A FIFO is read once: pass 2 crunches the same bytes from memory instead of
// waiting for a writer that is gone.
TEST_F(FileFault, AFifoInputIsReadOnceForBothPasses) {
  const fs::path fifo = dir / "IN.BAS";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string program = crlf({"10 PRINT 1", "20 GOTO 10"});
  // Opening a FIFO for writing blocks until a reader opens it, so this needs its own thread; done
  // inline, it would wait forever before the dialog started.
  std::thread writer([&] {
    const int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    if (write(fd, program.data(), program.size()) < 0) {
    }
    close(fd);
  });
  RunResult r = dialog("in", "out");
  // Should gronch never have opened the FIFO, let the writer go.
  const int unblock = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // The join must follow the non-blocking open above, which gives a waiting writer its reader.
  // That descriptor is closed only after the join, since writing to a FIFO without a reader raises
  // SIGPIPE.
  writer.join();
  if (unblock >= 0) close(unblock);
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(dir / "OUT.BAS"), program + "\r\n");
}

TEST_F(FileFault, AnEndlessDeviceEndsTheRunWithoutEndlessMemory) {
  // The device yields zero bytes with neither a line end nor an end of file, so reading has to
  // stop at a limit of its own.
  RunResult r = dialog("/dev/./zero", "out");  // a "." so that no .BAS is added
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "***** ERROR ***** BASIC error=  23\n");
  EXPECT_TRUE(listDir(dir.path()).empty());
}

TEST_F(FileFault, ReplacedOutputKeepsItsAclAndExtendedAttributes) {
  writeFile(dir / "IN.BAS", crlf({"10 PRINT 1"}));
  const fs::path out = dir / "OUT.BAS";
  writeFile(out, "old\r\n");
  acl_t acl = acl_from_text("u::rw-,u:65534:r--,g::r--,m::r--,o::---");
  ASSERT_NE(acl, nullptr);
  const bool aclSet = acl_set_file(out.c_str(), ACL_TYPE_ACCESS, acl) == 0;
  acl_free(acl);
  const std::string value = "kept";
  // The attribute is tried only once the ACL is set, and both come before the run, so a file
  // system lacking either leads to a skip and not a failure.
  if (!aclSet || setxattr(out.c_str(), "user.origin", value.data(), value.size(), 0) != 0)
    GTEST_SKIP() << "this file system keeps no ACL or user attribute";

  RunResult r = dialog("in", "out");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(out), crlf({"10 PRINT 1", ""}));  // a new file in its place
  acl_t got = acl_get_file(out.c_str(), ACL_TYPE_ACCESS);
  ASSERT_NE(got, nullptr);
  // Numeric ids keep the text the same whether or not the system has a name for user 65534.
  char* text = acl_to_any_text(got, nullptr, ',', TEXT_NUMERIC_IDS);
  EXPECT_STREQ(text, "user::rw-,user:65534:r--,group::r--,mask::r--,other::---");
  acl_free(text);
  acl_free(got);
  char buffer[16] = {};
  // The value was stored as 4 bytes without a terminator; the zeroed buffer supplies it for the
  // string comparison.
  EXPECT_EQ(getxattr(out.c_str(), "user.origin", buffer, sizeof buffer), 4);
  EXPECT_STREQ(buffer, "kept");
  // With an ACL the group bits of the mode show the mask, here r--, so the entries above read as
  // 0640.
  EXPECT_EQ(fs::status(out).permissions(), fs::perms(0640));
}

// The access ACL of a file in its short text form, numeric ids; "" without.
std::string accessAcl(const fs::path& file) {
  acl_t acl = acl_get_file(file.c_str(), ACL_TYPE_ACCESS);
  if (acl == nullptr) return "";
  char* text = acl_to_any_text(acl, nullptr, ',', TEXT_NUMERIC_IDS);
  // The text is copied before it is freed, and a null result becomes an empty string because
  // std::string must not be built from a null pointer.
  std::string result = text ? text : "";
  acl_free(text);
  acl_free(acl);
  return result;
}

// A new output is created as any new file: in a directory with a default
// ACL it takes that ACL, mask and other entry included, not the umask.
TEST_F(FileFault, ANewOutputTakesItsDirectorysDefaultAcl) {
  writeFile(dir / "IN.BAS", crlf({"10 PRINT 1"}));
  const fs::path shared = dir / "shared";
  fs::create_directory(shared);
  acl_t acl = acl_from_text("u::rwx,u:65534:rwx,g::r-x,m::rwx,o::---");
  ASSERT_NE(acl, nullptr);
  const bool set = acl_set_file(shared.c_str(), ACL_TYPE_DEFAULT, acl) == 0;
  acl_free(acl);
  if (!set) GTEST_SKIP() << "this file system keeps no default ACL";

  RunResult r = dialog("in", (shared / "out").string());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(shared / "OUT.BAS"), crlf({"10 PRINT 1", ""}));
  // A file asked for with mode 0666 has the owner, mask and other entries cut to rw-: owner rwx
  // becomes rw-, mask rwx becomes rw-, and other stays ---. The named user and the group keep rwx
  // and r-x, limited in effect by the mask.
  EXPECT_EQ(accessAcl(shared / "OUT.BAS"), "user::rw-,user:65534:rwx,group::r-x,mask::rw-,other::---");
  EXPECT_EQ(listDir(shared), std::vector<std::string>{"OUT.BAS"});
}

struct FramingCase {
  const char* name;
  std::string input;
  std::string output;
};

TEST_F(FileFault, OddInputsGiveTheRightResult) {
  // With no option on, the output is the lines read, each ended by CR LF, plus one empty line. In
  // "10 A=1\n\n\r\n\r" the LF, CR LF and CR after the first line end make three empty lines; they
  // are dropped and the single closing one is added. The NUL case needs the s suffix, as a plain
  // literal would end at its first NUL.
  const FramingCase cases[] = {
      {"an empty file", "", "\r\n"},
      {"mixed CR LF, LF and CR", "10 A=1\r\n20 B=2\n30 C=3\r40 D=4", "10 A=1\r\n20 B=2\r\n30 C=3\r\n40 D=4\r\n\r\n"},
      {"Ctrl-Z in the middle", "10 A=1\r\n20 B\x1a=2\r\n30 C=3\r\n", "10 A=1\r\n20 B\r\n\r\n"},
      {"NUL bytes", "10 A$=\"\0\"\r\n\0\0\r\n"s, "10 A$=\"\0\"\r\n\0\0\r\n\r\n"s},
      // Empty lines at the very end are the end of the program, as in
      // gronch's own output with combining off.
      {"its own output", "10 A=1\r\n20 B=2\r\n\r\n", "10 A=1\r\n20 B=2\r\n\r\n"},
      {"empty lines at the end", "10 A=1\n\n\r\n\r", "10 A=1\r\n\r\n"},
      {"nothing but empty lines", "\r\n\r\n", "\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(dir / "IN.BAS", c.input);
    RunResult r = dialog("in", "out");
    // OUT.BAS from the previous case is still there, so a failed run must stop the test before old
    // output is compared.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(dir / "OUT.BAS"), c.output);
  }
}

}  // namespace
}  // namespace gronch::testing
