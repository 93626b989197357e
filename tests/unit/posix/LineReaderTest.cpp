// SPDX-License-Identifier: MIT
// The line framing fed in chunks of every small size, so that lines, CR LF
// pairs and Ctrl-Z marks fall across chunk edges; the files' own tests cover
// the real read buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "basictext/LineEnds.h"
#include "posix/LineReader.h"

namespace gronch {
namespace {

using namespace std::string_literals;

// The lines of bytes, handed to the reader in chunks of size bytes. Each
// chunk is copied into a buffer that the next chunk overwrites, as a file's
// read buffer is.
std::vector<Text> linesInChunks(const std::string& bytes, std::size_t size) {
  std::string buffer;
  std::size_t at = 0;
  LineReader reader([&]() -> std::string_view {
    const std::size_t n = std::min(size, bytes.size() - at);
    buffer.assign(bytes, at, n);
    at += n;
    return buffer;
  });
  std::vector<Text> lines;
  while (!reader.atEnd()) lines.emplace_back(reader.readLine());
  return lines;
}

TEST(LineReader, FramingIsTheSameWhateverTheChunks) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<Text> lines;
  };
  const std::string longest(255, 'L');
  // Lines of every length up to 40, of bytes just above and far from the
  // line ends (tab, ESC, 127, 128, 255), each end falling at every place of
  // the blocks a line is searched in.
  Case everyLength{"every length, odd bytes", "", {}};
  const std::string odd = "\t\x1b\x7f\x80\xff" "A \x1b";
  const char* const ends[] = {"\r\n", "\n", "\r"};
  for (std::size_t n = 0; n <= 40; ++n) {
    std::string line;
    for (std::size_t k = 0; k < n; ++k) line += odd[(n + k) % odd.size()];
    everyLength.bytes += line + ends[n % 3];
    everyLength.lines.push_back(line);
  }
  // Line ends falling at and around the ends of the blocks of bytes whose
  // line ends are found at once (64 and 4096 bytes): after a first line of
  // 250 to 255 bytes come lines of 254 bytes, so that CRs and CR LF pairs
  // land at byte 4095 and on both sides of it.
  std::vector<Case> windowEdges;
  for (std::size_t first = 250; first <= 255; ++first) {
    Case c{"line ends at the block edges", std::string(first, 'F') + "\r\n", {std::string(first, 'F')}};
    for (std::size_t k = 0; k < 40; ++k) {
      const std::string line(254, static_cast<char>('A' + k % 26));
      c.bytes += line + (k % 7 == 6 ? "\r" : "\r\n");
      c.lines.push_back(line);
    }
    windowEdges.push_back(c);
  }
  std::vector<Case> cases = {
      everyLength,
      {"nothing", "", {}},
      {"all three ends", "10 A\r\n20 B\n30 C\r40 D", {"10 A", "20 B", "30 C", "40 D"}},
      {"CR CR LF", "10 A\r\r\n20 B\r\n", {"10 A", "", "20 B"}},
      {"empty lines", "\r\n\n\r", {"", "", ""}},
      {"Ctrl-Z mid-line", "10 A\r\n20 B\x1a" "30 C\r\n", {"10 A", "20 B"}},
      {"Ctrl-Z after CR", "10 A\r\x1a\n20 B", {"10 A"}},
      {"NUL is data", "10 A\0B\r\n"s, {"10 A\0B"s}},
      {"the longest line", "1\r\n" + longest + "\r\n" + longest, {"1", longest, longest}},
  };
  cases.insert(cases.end(), windowEdges.begin(), windowEdges.end());
  for (const Case& c : cases) {
    for (std::size_t size : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{65},
                             std::size_t{4097}, c.bytes.size() + 1}) {
      EXPECT_EQ(linesInChunks(c.bytes, size), c.lines) << c.name << ", chunks of " << size;
    }
  }
}

// Each way of finding line ends, against a plain byte test: every byte value
// at every place of a block, inputs of every length up to three blocks.
TEST(LineReader, LineEndsAreFoundAlikeByEveryWay) {
  std::string bytes;
  for (int i = 0; i < 3 * 64 + 5; ++i) bytes += static_cast<char>((i * 7 + i / 64) % 256);
  bytes += "\r\n\x1a\n\r";
  for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
  for (std::size_t size = 0; size <= bytes.size(); ++size) {
    std::vector<std::uint64_t> plain(size / 64 + 1, 0), found(size / 64 + 1, ~std::uint64_t{0});
    findLineEndsPlainly(bytes.data(), size, plain.data());
    for (std::size_t i = 0; i < size; ++i) {
      const char c = bytes[i];
      ASSERT_EQ((plain[i / 64] >> (i % 64)) & 1, c == '\r' || c == '\n' || c == 26 ? 1u : 0u) << i;
    }
    const std::size_t words = (size + 63) / 64;
    findLineEnds(bytes.data(), size, found.data());
    EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + words, found.begin())) << size;
#if defined(__x86_64__)
    findLineEndsSse2(bytes.data(), size, found.data());
    EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + words, found.begin())) << "SSE2, " << size;
    if (hasAvx2()) {
      findLineEndsAvx2(bytes.data(), size, found.data());
      EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + words, found.begin())) << "AVX2, " << size;
    }
#endif
  }
}

TEST(LineReader, A256ByteLineIsAnErrorInAnyChunks) {
  const std::string bytes = "10 A\r\n" + std::string(256, 'A') + "\r\n";
  for (std::size_t size : {std::size_t{1}, std::size_t{100}, bytes.size()}) {
    try {
      linesInChunks(bytes, size);
      ADD_FAILURE() << "a 256-byte line was read, chunks of " << size;
    } catch (const BasicError& e) {
      EXPECT_EQ(e.code(), errors::lineBufferOverflow);
    }
  }
}

TEST(LineReader, LinesOfAProgramInMemoryAreViewsIntoIt) {
  const std::string program = "10 A\r\n20 B";
  LineReader reader = LineReader::fromMemory(program);
  ASSERT_FALSE(reader.atEnd());
  const std::string_view first = reader.readLine();
  EXPECT_EQ(first, "10 A");
  EXPECT_EQ(first.data(), program.data());
  EXPECT_EQ(reader.readLine(), "20 B");
  EXPECT_TRUE(reader.atEnd());
  EXPECT_TRUE(LineReader().atEnd());
}

}  // namespace
}  // namespace gronch
