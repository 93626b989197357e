// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "RunGronch.h"
#include "Unprivileged.h"
#include "posix/Termination.h"
#include "posix/TextFile.h"

namespace gronch {
namespace {

namespace fs = std::filesystem;
using testing::listDir;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;
using Names = std::vector<std::string>;

// Checks what TextFile's output side leaves on disk: names, contents, modes and owners, after
// success, abandonment and failure. Lines pass through openOutput and writeLine into a temporary
// file beside the target, and closeAll renames it into place; the directory listings show that no
// temporary file stays behind. writeProgram runs that whole sequence, and outputCode turns a
// BasicError into its code, with 0 for none. Where root's rights would hide a refusal, the write
// runs in a child process as an ordinary user.
mode_t modeOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

// closeAll is what makes the output take effect; without it the destructor would abandon the file
// and the target would stay as it was.
void writeProgram(const fs::path& path, const std::vector<Text>& lines) {
  TextFile file;
  file.openOutput(path.string());
  for (const Text& line : lines) file.writeLine(line);
  file.closeAll();
}

ErrorCode outputCode(const fs::path& path) {
  try {
    writeProgram(path, {"10 END"});
  } catch (const BasicError& e) {
    return e.code();
  }
  return 0;
}

// Sets the umask for one test and puts the old one back.
class Umask {
 public:
  // umask returns the old mask as it sets the new one, so one call does both. The mask belongs to
  // the whole process, which is why it has to be put back.
  explicit Umask(mode_t mask) : saved_(umask(mask)) {}
  ~Umask() { umask(saved_); }

 private:
  mode_t saved_;
};

TEST(TextFileOutput, NewFileIsCreatedAsNamedWithCrLfAndUmaskMode) {
  TempDir dir;
  for (mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
    Umask m(mask);
    // Removed first, because replacing a file keeps its mode, and the later masks would then have
    // no effect.
    fs::remove(dir / "OUT.BAS");
    writeProgram(dir / "OUT.BAS", {"10 PRINT 1", "", "20 END"});
    EXPECT_EQ(listDir(dir.path()), Names{"OUT.BAS"});
    EXPECT_EQ(readFile(dir / "OUT.BAS"), "10 PRINT 1\r\n\r\n20 END\r\n");
    // The masks 022, 077 and 002 give the modes 0644, 0600 and 0664.
    EXPECT_EQ(modeOf(dir / "OUT.BAS"), 0666 & ~mask);
  }
  // An output without lines still creates its file, with no line end in it.
  writeProgram(dir / "EMPTY.BAS", {});
  EXPECT_EQ(readFile(dir / "EMPTY.BAS"), "");
}

TEST(TextFileOutput, ReplacingKeepsTheOnDiskNameAndMode) {
  TempDir dir;
  fs::create_directories(dir / "work");
  writeFile(dir / "work" / "out.bas", "old contents\r\n");
  chmod((dir / "work" / "out.bas").c_str(), 0640);
  // Both the directory and the file are typed in the wrong case; if either were not looked up, the
  // old file would keep its contents.
  writeProgram(dir / "WORK" / "OUT.BAS", {"10 NEW"});
  EXPECT_EQ(listDir(dir / "work"), Names{"out.bas"});
  EXPECT_EQ(readFile(dir / "work" / "out.bas"), "10 NEW\r\n");
  EXPECT_EQ(modeOf(dir / "work" / "out.bas"), 0640u);
  // A new name in a looked-up directory is created there as typed.
  writeProgram(dir / "WORK" / "NEW.BAS", {"10 END"});
  EXPECT_EQ(listDir(dir / "work"), (Names{"NEW.BAS", "out.bas"}));
}

TEST(TextFileOutput, ReplacingKeepsTheOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  TempDir dir;
  writeFile(dir / "out.bas", "old\r\n");
  ASSERT_EQ(chown((dir / "out.bas").c_str(), 65534, 65534), 0);
  // A new file belongs to the user who creates it, root here, so the old owner and group must be
  // carried over to the replacement.
  writeProgram(dir / "OUT.BAS", {"10 NEW"});
  struct stat st {};
  ASSERT_EQ(stat((dir / "out.bas").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
}

TEST(TextFileOutput, LargeOutputIsWrittenExactly) {
  TempDir dir;
  std::vector<Text> lines;
  std::string want;
  // The number at the start makes each line different, so a lost or repeated one shows. With at
  // most four digits, a space and 249 bytes of x, a line has no more than 254 bytes.
  for (int i = 0; want.size() < 200 * 1024; ++i) {
    lines.push_back(std::to_string(i) + " " + std::string(static_cast<size_t>(i % 250), 'x'));
    want += lines.back() + "\r\n";
  }
  writeProgram(dir / "BIG.BAS", lines);
  EXPECT_EQ(readFile(dir / "BIG.BAS"), want);
}

TEST(TextFileOutput, NothingChangesUntilCloseAllAndAbandonLeavesNoTrace) {
  TempDir dir;
  writeFile(dir / "out.bas", "old\r\n");
  // An unusual mode, so that a file created anew in place of the old one would be noticed at the
  // end.
  chmod((dir / "out.bas").c_str(), 0604);
  {
    TextFile file;
    file.openOutput((dir / "OUT.BAS").string());
    // 5000 lines of 16 bytes, CR LF included, make 80,000 bytes.
    for (int i = 0; i < 5000; ++i) file.writeLine("10 PRINT \"NEW\"");  // beyond one buffer
    EXPECT_EQ(readFile(dir / "out.bas"), "old\r\n");
    EXPECT_EQ(listDir(dir.path()).size(), 2u);  // the old file and the temporary one
    file.abandonAll();
    EXPECT_EQ(listDir(dir.path()), Names{"out.bas"});
  }
  {
    TextFile file;  // the destructor abandons too
    file.openOutput((dir / "OUT.BAS").string());
    file.writeLine("10 PRINT \"NEW\"");
  }
  {
    TextFile file;  // and so do the cleanups that a signal runs
    file.openOutput((dir / "OUT.BAS").string());
    file.writeLine("10 PRINT \"NEW\"");
    // The listing is checked while file still exists, so the cleanup, not the destructor, must
    // have removed the temporary file. The destructor then runs with nothing left to abandon.
    termination::runCleanups();
    EXPECT_EQ(listDir(dir.path()), Names{"out.bas"});
  }
  EXPECT_EQ(listDir(dir.path()), Names{"out.bas"});
  EXPECT_EQ(readFile(dir / "out.bas"), "old\r\n");
  EXPECT_EQ(modeOf(dir / "out.bas"), 0604u);
}

TEST(TextFileOutput, SymbolicLinkStaysAndItsTargetIsReplaced) {
  TempDir dir;
  fs::create_directories(dir / "real");
  writeFile(dir / "real" / "target.bas", "old\r\n");
  chmod((dir / "real" / "target.bas").c_str(), 0600);
  // A relative link is resolved from the directory that holds the link, not from the current
  // directory.
  fs::create_symlink("real/target.bas", dir / "link.bas");          // relative
  fs::create_symlink(dir / "link.bas", dir / "chain.bas");          // absolute, to a link
  fs::create_symlink("real/created.bas", dir / "dangling.bas");     // to nothing yet

  TextFile file;
  file.openOutput((dir / "LINK.BAS").string());
  file.writeLine("10 ONE");
  // The temporary file lives beside the target, so the rename stays on its file system.
  EXPECT_EQ(listDir(dir / "real").size(), 2u);
  file.closeAll();
  // Two links are followed here, chain.bas to link.bas to the target, so this text replaces the
  // one just written through link.bas.
  writeProgram(dir / "CHAIN.BAS", {"10 TWO"});
  // The file is created where the dangling link points, and the link itself stays.
  writeProgram(dir / "DANGLING.BAS", {"10 THREE"});

  EXPECT_TRUE(fs::is_symlink(dir / "link.bas"));
  EXPECT_TRUE(fs::is_symlink(dir / "chain.bas"));
  EXPECT_TRUE(fs::is_symlink(dir / "dangling.bas"));
  EXPECT_EQ(readFile(dir / "real" / "target.bas"), "10 TWO\r\n");
  EXPECT_EQ(modeOf(dir / "real" / "target.bas"), 0600u);
  EXPECT_EQ(readFile(dir / "real" / "created.bas"), "10 THREE\r\n");
  EXPECT_EQ(listDir(dir / "real"), (Names{"created.bas", "target.bas"}));
  EXPECT_EQ(listDir(dir.path()), (Names{"chain.bas", "dangling.bas", "link.bas", "real"}));
}

TEST(TextFileOutput, OutputMayBeTheInput) {
  TempDir dir;
  writeFile(dir / "prog.bas", "10 A = 1\r\n20 PRINT A\n30 END");
  TextFile file;
  file.openInput((dir / "PROG.BAS").string());
  // Reading goes on from the old file while the new lines collect in the temporary one; the name
  // changes hands only at closeAll, so no written line is read back.
  file.openOutput((dir / "PROG.BAS").string());
  while (!file.atEnd()) file.writeLine(Text(file.readLine()) + ":");
  file.closeAll();
  EXPECT_EQ(listDir(dir.path()), Names{"prog.bas"});
  EXPECT_EQ(readFile(dir / "prog.bas"), "10 A = 1:\r\n20 PRINT A:\r\n30 END:\r\n");
}

TEST(TextFileOutput, FailureAbandonsTheTemporaryFile) {
  // A line over 255 bytes while the output is open: the trap gets 23, and
  // neither the old output nor a temporary file is touched or left.
  TempDir dir;
  writeFile(dir / "in.bas", "10 A\r\n" + std::string(300, 'A') + "\r\n");
  writeFile(dir / "out.bas", "old\r\n");
  TextFile file;
  file.openInput((dir / "in.bas").string());
  file.openOutput((dir / "out.bas").string());
  try {
    while (!file.atEnd()) file.writeLine(file.readLine());
    ADD_FAILURE() << "no error for a 300-byte line";
  } catch (const BasicError& e) {
    EXPECT_EQ(e.code(), errors::lineBufferOverflow);
  }
  // The first line was written before the error, and neither closeAll nor abandonAll has been
  // called yet, so the failure itself must have removed the temporary file.
  EXPECT_EQ(listDir(dir.path()), (Names{"in.bas", "out.bas"}));
  EXPECT_EQ(readFile(dir / "out.bas"), "old\r\n");
  file.closeAll();  // nothing left to complete
  EXPECT_EQ(readFile(dir / "out.bas"), "old\r\n");
}

TEST(TextFileOutput, OpenFailures) {
  TempDir dir;
  fs::create_directories(dir / "sub.bas");
  writeFile(dir / "file", "");
  // For output, a missing directory gives path not found, where opening an input in such a place
  // gives file not found.
  EXPECT_EQ(outputCode(dir / "nodir" / "OUT.BAS"), errors::pathNotFound);
  EXPECT_EQ(outputCode(dir / "file" / "OUT.BAS"), errors::pathNotFound);
  EXPECT_EQ(outputCode(dir / "SUB.BAS"), errors::pathFileAccessError);
  // The refused opens left no temporary file behind.
  EXPECT_EQ(listDir(dir.path()), (Names{"file", "sub.bas"}));
}

TEST(TextFileOutput, ReadOnlyDirectoryIs70) {
  TempDir dir;
  fs::create_directories(dir / "ro");
  writeFile(dir / "ro" / "out.bas", "old\r\n");
  chmod((dir / "ro").c_str(), 0555);
  // The temporary file cannot be created in a directory without write permission. Root would get
  // past that, hence the child.
  int code = testing::errorCodeInChild([&] { writeProgram(dir / "ro" / "OUT.BAS", {"10 END"}); }, true,
                                       dir / "ro", dir.path());
  if (code < 0) GTEST_SKIP() << "cannot run a step as an unprivileged user here";
  EXPECT_EQ(code, errors::writeProtected);
  EXPECT_EQ(readFile(dir / "ro" / "out.bas"), "old\r\n");
  EXPECT_EQ(listDir(dir / "ro"), Names{"out.bas"});
}

TEST(TextFileOutput, AReadOnlyTargetIsWriteProtectedForAnOrdinaryUser) {
  TempDir dir;
  chmod(dir.path().c_str(), 0777);  // anyone may create files beside it
  writeFile(dir / "out.bas", "old\r\n");
  chmod((dir / "out.bas").c_str(), 0444);
  // A rename needs write permission on the directory only, which is granted here, so the target's
  // own mode has to be checked or the read-only file would be replaced.
  int code = testing::errorCodeInChild([&] { writeProgram(dir / "OUT.BAS", {"10 NEW"}); }, true,
                                       dir.path(), dir.path());
  if (code < 0) GTEST_SKIP() << "cannot run a step as an unprivileged user here";
  EXPECT_EQ(code, errors::writeProtected);
  EXPECT_EQ(readFile(dir / "out.bas"), "old\r\n");
  EXPECT_EQ(modeOf(dir / "out.bas"), 0444u);
  EXPECT_EQ(listDir(dir.path()), Names{"out.bas"});
  if (geteuid() == 0) {
    // Root may write any file, so the usual rules let it replace this one.
    writeProgram(dir / "OUT.BAS", {"10 NEW"});
    EXPECT_EQ(readFile(dir / "out.bas"), "10 NEW\r\n");
    // The replacement takes over even a read-only mode.
    EXPECT_EQ(modeOf(dir / "out.bas"), 0444u);
  }
}

TEST(TextFileOutput, TooManyOpenFilesIs67) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "with no descriptor left, the sanitizer runtime cannot run the child";
#endif
  TempDir dir;
  int code = testing::errorCodeInChild([&] { writeProgram(dir / "OUT.BAS", {"10 END"}); }, false, {}, {}, 0);
  if (code < 0) GTEST_SKIP() << "cannot lower the open-file limit";
  EXPECT_EQ(code, errors::tooManyFiles);
  // The failure comes before anything is created in the directory.
  EXPECT_TRUE(listDir(dir.path()).empty());
}

}  // namespace
}  // namespace gronch
