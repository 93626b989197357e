// SPDX-License-Identifier: MIT
// Real constants, judged by the interpreter: the text gronch's decoder
// writes for a constant reads back, through the interpreter's own tokenized
// save, as the very same value and type. A fixed sample of edges and random
// patterns; scripts/number-agreement measures many more and compares the
// texts with the interpreter's own listing. Labelled "interpreter": it needs
// pcbasic and is skipped without it.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "PcBasic.h"
#include "RunGronch.h"
#include "basictext/Detokenizer.h"

namespace gronch::testing {
namespace {

using Records = std::vector<std::pair<unsigned, std::string>>;

std::string word(unsigned v) { return std::string{char(v & 0xFF), char(v >> 8 & 0xFF)}; }

// A tokenized program of the records, linked as the interpreter links them.
std::string tokenizedFile(const Records& lines) {
  std::string file = "\xff";
  for (const auto& [number, tokens] : lines) {
    const std::string record = word(number) + tokens + '\0';
    file += word(static_cast<unsigned>(0x126D + file.size() + 2 + record.size())) + record;
  }
  return file + std::string("\0\0\x1a", 3);
}

size_t operandLength(unsigned char token) {
  switch (token) {
    case 0x0B: case 0x0C: case 0x0D: case 0x0E: case 0x1C: return 2;
    case 0x0F: return 1;
    case 0x1D: return 4;
    case 0x1F: return 8;
    default: return 0;
  }
}

// The records of a tokenized file, read token by token, so that a 0 byte
// inside a number does not end its line.
Records recordsOf(const std::string& file) {
  Records out;
  size_t at = 1;
  while (at + 4 <= file.size() && (file[at] != 0 || file[at + 1] != 0)) {
    const unsigned number = static_cast<unsigned char>(file[at + 2]) | static_cast<unsigned char>(file[at + 3]) << 8;
    size_t end = at + 4;
    while (end < file.size() && file[end] != 0) {
      const auto b = static_cast<unsigned char>(file[end]);
      end += 1 + (b >= 0xFD ? 1 : operandLength(b));
    }
    out.emplace_back(number, file.substr(at + 4, end - at - 4));
    at = end + 1;
  }
  return out;
}

// The constants of a line "PRINT c,c,...", each with its token byte, a
// minus operator before it kept with it.
std::vector<std::string> constantsOf(const std::string& body) {
  std::vector<std::string> out(1);
  for (size_t i = 2; i < body.size();) {  // after PRINT and its blank
    const auto b = static_cast<unsigned char>(body[i]);
    if (b == ',') {
      out.emplace_back();
      ++i;
      continue;
    }
    const size_t n = 1 + operandLength(b);
    out.back() += body.substr(i, n);
    i += n;
  }
  return out;
}

// What the interpreter's tokenizer makes of a constant's text: a negative
// constant is the minus operator and its magnitude.
std::string readBackAs(const std::string& pattern) {
  std::string magnitude = pattern;
  const size_t sign = pattern.size() - 2;
  const bool negative = (magnitude[sign] & 0x80) != 0;
  magnitude[sign] = static_cast<char>(magnitude[sign] & 0x7F);
  return (negative ? "\xea" : "") + std::string(1, pattern.size() == 8 ? '\x1f' : '\x1d') + magnitude;
}

std::string fromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// The largest and smallest values of both signs, neighbours of 1, of 0.1
// and of powers of ten, the constants of tests/basictext/tokenized/
// exact-constants.txt, and random patterns.
std::vector<std::string> sample(size_t size, int randomCount) {
  const std::vector<const char*> singles{
      "ffff7fff", "ffffffff", "00000001", "00008001", "00000081", "ffff7f80", "01000081", "fe237494",
      "ff237494", "00247494", "01247494", "1fbc3e9b", "20bc3e9b", "21bc3e9b", "cccc4c7d", "cdcc4c7d",
      "cecc4c7d", "3f721f94", "000020c5", "dac75902", "ddc75902", "bd37066c", "0000c081"};
  const std::vector<const char*> doubles{
      "ffffffffffff7fff", "ffffffffffffffff", "0000000000000001", "0000000000008001", "0000000000000081",
      "ffffffffffff7f80", "0100000000000081", "abaaaaaaaaaa2a7f", "00000000000020c5", "cccccccccccc4c7d",
      "cdcccccccccc4c7d", "cecccccccccc4c7d", "000000000000c081", "f3ffffffffff7fff", "1c2ead7551712fb6"};
  std::vector<std::string> out;
  for (const char* h : size == 4 ? singles : doubles) out.push_back(fromHex(h));
  std::mt19937 random(size == 4 ? 4 : 8);
  for (int i = 0; i < randomCount; ++i) {
    std::string p;
    for (size_t b = 0; b + 1 < size; ++b) p += static_cast<char>(random() & 0xFF);
    p += static_cast<char>(1 + random() % 255);  // a zero exponent is the value 0
    out.push_back(p);
  }
  return out;
}

TEST(NumberText, EveryConstantReadsBackAsTheSameValueAndType) {
  const auto pcbasic = findPcBasic();
  if (!pcbasic) GTEST_SKIP() << "pcbasic is not installed (Debian package python3-pcbasic)";
  TempDir dir;
  for (const size_t size : {size_t(4), size_t(8)}) {
    const std::vector<std::string> patterns = sample(size, 1500);
    const std::string token(1, size == 4 ? '\x1d' : '\x1f');
    Records lines;
    for (size_t i = 0; i < patterns.size(); i += 4) {
      std::string body = "\x91 ";
      for (size_t k = i; k < std::min(i + 4, patterns.size()); ++k) body += (k > i ? "," : "") + token + patterns[k];
      lines.emplace_back(static_cast<unsigned>(lines.size() + 1), body);
    }
    writeFile(dir / "GRONCH.BAS", detokenize(tokenizedFile(lines)));
    ASSERT_TRUE(convertWithPcBasic(*pcbasic, dir.path(), 'B', "GRONCH.BAS", "BACK.BAS"));
    std::vector<std::string> back;
    for (const auto& [number, body] : recordsOf(readFile(dir / "BACK.BAS")))
      for (std::string& c : constantsOf(body)) back.push_back(std::move(c));
    ASSERT_EQ(back.size(), patterns.size());
    for (size_t i = 0; i < patterns.size(); ++i) {
      std::string hex;
      for (char c : patterns[i]) hex += "0123456789abcdef"[(c >> 4) & 15], hex += "0123456789abcdef"[c & 15];
      EXPECT_EQ(back[i], readBackAs(patterns[i])) << hex;
    }
  }
}

// A program the interpreter saved from typed constants: the interpreter's
// tokenized save of gronch's text is that very file.
TEST(NumberText, ATypedProgramReadsBackByteForByte) {
  const auto pcbasic = findPcBasic();
  if (!pcbasic) GTEST_SKIP() << "pcbasic is not installed (Debian package python3-pcbasic)";
  TempDir dir;
  std::string typed =
      "1 PRINT .0006,6E-04,3.47E+09,.09,8.616655E-11,683.4888,1E+38,1E-38\r\n"
      "2 PRINT 1.5#,.1#,12345678901234567,1D-38,7360.1049817#,5.188D+36,.1234567890123456789#\r\n";
  std::mt19937 random(7);
  for (int line = 3; line < 300; ++line) {
    typed += std::to_string(line) + " PRINT ";
    for (int k = 0; k < 4; ++k) {
      const bool isDouble = random() % 2 == 0;
      const int digits = 1 + static_cast<int>(random() % (isDouble ? 17 : 7));
      std::string d = std::to_string(1 + random() % 9);
      while (static_cast<int>(d.size()) < digits) d += static_cast<char>('0' + random() % 10);
      const int exponent = static_cast<int>(random() % 80) - 44;
      typed += (k ? "," : "") + d.substr(0, 1) + (digits > 1 ? "." + d.substr(1) : "") + (isDouble ? "D" : "E") +
               std::to_string(exponent);
    }
    typed += "\r\n";
  }
  writeFile(dir / "TYPED.BAS", typed);
  ASSERT_TRUE(convertWithPcBasic(*pcbasic, dir.path(), 'B', "TYPED.BAS", "SAVED.BAS"));
  writeFile(dir / "GRONCH.BAS", detokenize(readFile(dir / "SAVED.BAS")));
  ASSERT_TRUE(convertWithPcBasic(*pcbasic, dir.path(), 'B', "GRONCH.BAS", "BACK.BAS"));
  const Records saved = recordsOf(readFile(dir / "SAVED.BAS")), back = recordsOf(readFile(dir / "BACK.BAS"));
  ASSERT_EQ(back.size(), saved.size());
  for (size_t i = 0; i < saved.size(); ++i) EXPECT_EQ(back[i], saved[i]) << "line " << saved[i].first;
  EXPECT_EQ(readFile(dir / "BACK.BAS"), readFile(dir / "SAVED.BAS"));
}

}  // namespace
}  // namespace gronch::testing
