// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "RunGronch.h"
#include "Unprivileged.h"
#include "posix/FileErrors.h"
#include "posix/ProgramInput.h"
#include "posix/TextFile.h"

namespace gronch {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::TempDir;
using testing::writeFile;

// Reads real files, FIFOs and a socket through TextFile and compares the lines, or the code of the
// BasicError thrown, with what is expected. The helpers share one loop, atEnd before each
// readLine: some collect the lines, while readThrough drops them and is also what the child
// processes run. Tests on a FIFO write from a second thread, because opening one end waits for the
// other. The hook given to setBeforeBlockingRead counts the places where the program might have to
// wait.
std::vector<Text> readAllLines(const fs::path& path) {
  TextFile file;
  file.openInput(path.string());
  std::vector<Text> lines;
  while (!file.atEnd()) lines.emplace_back(file.readLine());
  file.closeAll();
  return lines;
}

// Reads to the end and not just past the open, so that an error raised by a later read reaches the
// caller too.
void readThrough(const fs::path& path) {
  TextFile file;
  file.openInput(path.string());
  while (!file.atEnd()) file.readLine();
}

// 0 means that the whole file was read without an error, so a test that expects a code also fails
// when nothing is thrown.
ErrorCode openInputCode(const fs::path& path) {
  try {
    readThrough(path);
  } catch (const BasicError& e) {
    return e.code();
  }
  return 0;
}

TEST(TextFileInput, LineFraming) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<Text> lines;
  };
  // The s suffix keeps the NUL as a string of one byte; taken as a plain C string, the literal
  // would be empty.
  const std::string nul = "\0"s;
  const Case cases[] = {
      {"empty file", "", {}},
      {"CR LF", "10 A\r\n20 B\r\n", {"10 A", "20 B"}},
      {"lone LF", "10 A\n20 B\n", {"10 A", "20 B"}},
      {"lone CR", "10 A\r20 B\r", {"10 A", "20 B"}},
      {"mixed", "10 A\r\n20 B\n30 C\r40 D", {"10 A", "20 B", "30 C", "40 D"}},
      {"LF CR is two ends", "10 A\n\r20 B", {"10 A", "", "20 B"}},
      {"CR CR LF", "10 A\r\r\n20 B", {"10 A", "", "20 B"}},
      {"empty lines", "\r\n\n\r", {"", "", ""}},
      {"no final terminator", "10 A\r\n20 B", {"10 A", "20 B"}},
      {"Ctrl-Z mid-line", "10 A\r\n20 B\x1a" "30 C\r\n", {"10 A", "20 B"}},
      {"Ctrl-Z at a line start", "10 A\r\n\x1a" "20 B\r\n", {"10 A"}},
      {"Ctrl-Z alone", "\x1a", {}},
      {"Ctrl-Z after CR", "10 A\r\x1a\n20 B", {"10 A"}},
      {"other control bytes are data", "10 A" + nul + "\t\x1b\xff\r\n", {"10 A" + nul + "\t\x1b\xff"}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    writeFile(dir / "in.bas", c.bytes);
    EXPECT_EQ(readAllLines(dir / "in.bas"), c.lines) << c.name;
  }
}

TEST(TextFileInput, EmptyFileIsAtEndAtOnce) {
  TempDir dir;
  writeFile(dir / "in.bas", "");
  TextFile file;
  file.openInput((dir / "in.bas").string());
  // Asked twice, because the first call may have to read before it knows, and the answer must not
  // change when it is repeated.
  EXPECT_TRUE(file.atEnd());
  EXPECT_TRUE(file.atEnd());
}

TEST(TextFileInput, LinesOver255BytesAreAnErrorNeverCut) {
  TempDir dir;
  // The limit counts the line without its end: these 255 bytes take 257 in the file with CR LF and
  // are still read.
  std::string longest(255, 'A');
  writeFile(dir / "ok.bas", "10 A\r\n" + longest + "\r\n20 B");
  EXPECT_EQ(readAllLines(dir / "ok.bas"), (std::vector<Text>{"10 A", longest, "20 B"}));

  // The 256-byte line is refused however it ends: by CR LF, by the end of the file or by Ctrl-Z.
  for (std::string tail : {"\r\n", "", "\x1a"}) {
    writeFile(dir / "long.bas", "10 A\r\n" + std::string(256, 'A') + tail);
    TextFile file;
    file.openInput((dir / "long.bas").string());
    // The good line before the long one is still delivered; the error belongs to the second
    // readLine.
    EXPECT_EQ(file.readLine(), "10 A");
    try {
      file.readLine();
      ADD_FAILURE() << "a 256-byte line was read";
    } catch (const BasicError& e) {
      EXPECT_EQ(e.code(), errors::lineBufferOverflow);
    }
  }
}

TEST(TextFileInput, LinesAcrossBufferRefillsAndTheHook) {
  // Lines of every length up to 255 with all three terminators, well over
  // several buffers, so that lines and CR LF pairs straddle refills.
  std::string bytes;
  std::vector<Text> want;
  const char* ends[] = {"\r\n", "\n", "\r"};
  // 256 leaves 1 when divided by 3, so each length meets another terminator on the next round: the
  // empty line ends in CR LF at i = 0, in LF at 256 and in CR at 512. After a lone CR comes a line
  // that ends in CR LF, so an empty line cannot turn that CR into a pair.
  for (int i = 0; bytes.size() < 300 * 1024; ++i) {
    Text line(static_cast<size_t>(i % 256), static_cast<char>('0' + i % 10));
    bytes += line + ends[i % 3];
    want.push_back(line);
  }
  TempDir dir;
  writeFile(dir / "big.bas", bytes);
  int refills = 0;
  TextFile file;
  file.setBeforeBlockingRead([&refills] { ++refills; });
  file.openInput((dir / "big.bas").string());
  std::vector<Text> got;
  while (!file.atEnd()) got.emplace_back(file.readLine());
  EXPECT_EQ(got, want);
  // A regular file never keeps the program waiting: no call.
  EXPECT_EQ(refills, 0);
}

TEST(TextFileInput, TheHookRunsBeforeEveryWaitOnAFifo) {
  TempDir dir;
  const std::string fifo = (dir / "in.bas").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int calls = 0;
  TextFile file;
  // The writer needs a thread of its own: in a single thread, the open of either end would wait
  // forever for the other.
  std::thread writer([&] { writeFile(fifo, "10 A=1\r\n20 B=2\r\n"); });
  // Before the open, which waits for the writer, and before each read.
  file.setBeforeBlockingRead([&calls] { ++calls; });
  file.openInput(fifo);
  std::vector<Text> got;
  while (!file.atEnd()) got.emplace_back(file.readLine());
  writer.join();
  EXPECT_EQ(got, (std::vector<Text>{"10 A=1", "20 B=2"}));
  // One call for the open, one for the read that brings the bytes and one for the read that finds
  // the end. The bytes may arrive in more pieces, so this is a lower bound.
  EXPECT_GE(calls, 3);
}

TEST(TextFileInput, CrLfSplitAtABufferEdge) {
  for (size_t at : {size_t{64 * 1024 - 1}, size_t{64 * 1024}, size_t{64 * 1024 + 1}}) {
    // Lines of 200 bytes, then one whose CR lands at offset at.
    std::string bytes;
    std::vector<Text> want;
    while (bytes.size() + 202 < at) {
      bytes += std::string(200, 'A') + "\r\n";
      want.push_back(std::string(200, 'A'));
    }
    // The loop leaves 1 to 202 bytes to fill, within the line limit. For at = 65535, 324 lines of
    // 202 bytes make 65448, so 87 bytes of B follow; the CR is then the last byte of the first 64
    // KiB and the LF the first byte after it.
    Text last(at - bytes.size(), 'B');
    bytes += last + "\r\n10 END\r\n";
    want.push_back(last);
    // An LF taken for an end of its own would put an empty line before this one.
    want.push_back("10 END");
    TempDir dir;
    writeFile(dir / "in.bas", bytes);
    EXPECT_EQ(readAllLines(dir / "in.bas"), want) << at;
  }
}

TEST(TextFileInput, NameIsLookedUpIgnoringCase) {
  TempDir dir;
  fs::create_directories(dir / "progs");
  writeFile(dir / "progs" / "prog.bas", "10 END\r\n");
  EXPECT_EQ(readAllLines(dir / "PROGS" / "PROG.BAS"), std::vector<Text>{"10 END"});
}

TEST(TextFileInput, OpenFailures) {
  TempDir dir;
  fs::create_directories(dir / "sub.bas");
  writeFile(dir / "file.bas", "10 END\r\n");
  EXPECT_EQ(openInputCode(dir / "missing.bas"), errors::fileNotFound);
  EXPECT_EQ(openInputCode(dir / "nodir" / "x.bas"), errors::fileNotFound);
  // Here a plain file stands where a directory is needed, which open reports as ENOTDIR, not
  // ENOENT; the expected code is the same.
  EXPECT_EQ(openInputCode(dir / "file.bas" / "x.bas"), errors::fileNotFound);
  // Opening a directory for reading succeeds on POSIX systems, so the error has to come from a
  // later check or read.
  EXPECT_EQ(openInputCode(dir / "sub.bas"), errors::pathFileAccessError);
  EXPECT_EQ(openInputCode(dir / "SUB.BAS"), errors::pathFileAccessError);
}

TEST(TextFileInput, UnreadableInputIs75) {
  TempDir dir;
  writeFile(dir / "secret.bas", "10 END\r\n");
  chmod((dir / "secret.bas").c_str(), 0);
  // Root may read a file whatever its mode, so the read runs in a child as an ordinary user. A
  // negative code means that the child could not be set up, and the test is skipped.
  int code = testing::errorCodeInChild([&] { readThrough(dir / "secret.bas"); }, true, dir.path(), dir.path());
  if (code < 0) GTEST_SKIP() << "cannot run a step as an unprivileged user here";
  EXPECT_EQ(code, errors::pathFileAccessError);
}

TEST(TextFileInput, TooManyOpenFilesIs67) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "with no descriptor left, the sanitizer runtime cannot run the child";
#endif
  TempDir dir;
  // The file exists and can be read, so the missing descriptor is the only reason to fail.
  writeFile(dir / "in.bas", "10 END\r\n");
  // With no descriptor allowed, the open itself fails.
  int code = testing::errorCodeInChild([&] { readThrough(dir / "in.bas"); }, false, {}, {}, 0);
  if (code < 0) GTEST_SKIP() << "cannot lower the open-file limit";
  EXPECT_EQ(code, errors::tooManyFiles);
}

TEST(TextFileInput, SocketIsDeviceNotReady) {
  // open(2) of a Unix socket fails with ENXIO, the device-not-ready case.
  TempDir dir;
  std::string path = (dir / "sock.bas").string();
  int s = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // A path that fills sun_path exactly is refused as well: copy adds no NUL, and the path is ended
  // by the zeros that addr was initialized with.
  if (s < 0 || path.size() >= sizeof addr.sun_path) GTEST_SKIP() << "no Unix socket at this path";
  path.copy(addr.sun_path, path.size());
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  EXPECT_EQ(openInputCode(path), errors::driveNotReady);
  close(s);
}

}  // namespace
}  // namespace gronch

namespace gronch {
namespace {

// Writes bytes into the FIFO at path from a thread of its own, as another
// program would; signals of a reader gone early are ignored.
class FifoWriter {
 public:
  FifoWriter(const fs::path& path, std::string bytes)
      : thread_([path, bytes = std::move(bytes)] {
          // Without this, a reader that closes early would end the whole test process. The setting
          // belongs to the process, not to the thread, and stays after the thread is done.
          signal(SIGPIPE, SIG_IGN);
          const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
          if (fd < 0) return;
          // One write may take only part of the bytes, as a pipe holds far less than the largest
          // program here; the rest is offered again until nothing is left or the write fails.
          for (std::string_view rest = bytes; !rest.empty();) {
            const ssize_t n = write(fd, rest.data(), rest.size());
            if (n <= 0) break;
            rest.remove_prefix(static_cast<size_t>(n));
          }
          close(fd);
        }) {}
  // Waits for the thread, so by now the reader must have taken enough for the last write to
  // finish, or have closed its end.
  ~FifoWriter() { thread_.join(); }

 private:
  std::thread thread_;
};

// closeAll ends the pass but not the use of the object: reopenInput can start another pass on it.
std::vector<Text> readPass(TextFile& file) {
  std::vector<Text> lines;
  while (!file.atEnd()) lines.emplace_back(file.readLine());
  file.closeAll();
  return lines;
}

TEST(TextFileInput, WhatCannotBeReadTwiceIsKeptAndPassTwoNeverWaits) {
  TempDir dir;
  const fs::path fifo = dir / "in.bas";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  TextFile file;
  {
    FifoWriter writer(fifo, "10 A=1\r\n20 B=2\n30 C=3");
    file.openInput(fifo.string());
    EXPECT_EQ(readPass(file), (std::vector<Text>{"10 A=1", "20 B=2", "30 C=3"}));
  }
  // The writer is gone: a second open of the FIFO would wait forever.
  int waits = 0;
  // Set only after the first pass, so that the waits of the second pass alone are counted.
  file.setBeforeBlockingRead([&waits] { ++waits; });
  file.reopenInput();
  EXPECT_EQ(readPass(file), (std::vector<Text>{"10 A=1", "20 B=2", "30 C=3"}));
  EXPECT_EQ(waits, 0);
}

TEST(TextFileInput, WhatIsKeptIsBoundedByTheLargestProgram) {
  // 65,529 lines of 255 bytes with CR LF are the most; one byte more is error 7.
  std::string largest;
  largest.reserve(maxKeptInputBytes + 1);
  const std::string line = std::string(255, 'A') + "\r\n";
  for (int i = 0; i < 65529; ++i) largest += line;
  // 65529 times 257 is 16,840,953. The sizes must be equal, or the extra byte below would not be
  // the first one past the bound.
  ASSERT_EQ(largest.size(), maxKeptInputBytes);
  TempDir dir;
  const fs::path fifo = dir / "in.bas";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The first character of extra tells the two runs apart below: it is NUL for the empty string,
  // where all lines must be read, and 1 where the error must come.
  for (const char* extra : {"", "1"}) {
    SCOPED_TRACE(*extra ? "one byte more" : "the largest program");
    TextFile file;
    FifoWriter writer(fifo, largest + extra);
    file.openInput(fifo.string());
    size_t lines = 0;
    try {
      while (!file.atEnd()) {
        file.readLine();
        ++lines;
      }
      EXPECT_EQ(*extra, '\0') << "no error past the bound";
      EXPECT_EQ(lines, 65529u);
    } catch (const BasicError& e) {
      EXPECT_EQ(*extra, '1') << "an error within the bound";
      EXPECT_EQ(e.code(), errors::outOfMemory);
    }
  }
}

}  // namespace
}  // namespace gronch
