// SPDX-License-Identifier: MIT
#include "tokens/ProgramImage.h"

namespace gronch {
namespace {

// Where the interpreter's program memory begins: the address of the byte
// after the leading 255, which the links count from.
constexpr unsigned programStart = 0x126E;

}  // namespace

// Starts past the leading byte without checking it, and appends to lines without clearing them, so
// what was read before a false return stays there.
bool readTokenizedProgram(std::string_view f, std::vector<TokenizedLine>& lines) {
  size_t i = 1;
  for (;;) {
    if (i + 2 > f.size()) return false;
    if (f[i] == 0 && f[i + 1] == 0) return true;  // the last link
    if (i + 4 > f.size()) return false;
    TokenizedLine line;
    line.load = LineLoad::loads;
    line.number = static_cast<std::uint16_t>(static_cast<unsigned char>(f[i + 2]) |
                                             static_cast<unsigned char>(f[i + 3]) << 8);
    size_t k = i + 4;
    while (k < f.size() && f[k] != 0) {
      // A number is stepped over whole, so a 0 within it does not end the line: line number 10 is
      // its token, then 10 and 0.
      const int len = numberTokenLength(static_cast<unsigned char>(f[k]));
      k += len > 0 ? static_cast<size_t>(len) : 1;
    }
    // Also catches a number whose length runs past the end of the file.
    if (k >= f.size()) return false;
    line.tokens.assign(f.substr(i + 4, k - (i + 4)));
    lines.push_back(std::move(line));
    i = k + 1;
  }
}

bool ProgramImage::load(std::string_view asciiLine) {
  if (ended_) return false;
  tokenizeLine(asciiLine, scratch_);
  return load(scratch_);
}

bool ProgramImage::load(const TokenizedLine& line) {
  if (ended_) return false;
  if (line.load == LineLoad::blank) return true;
  if (line.load != LineLoad::loads) {
    ended_ = true;
    return false;
  }
  // The map keeps the lines in ascending order for file(), and a repeated number overwrites its
  // tokens.
  lines_[line.number] = line.tokens;
  return true;
}

std::size_t ProgramImage::bytes() const {
  std::size_t total = 2;  // the final link
  // Five bytes a line besides its tokens: link, number and closing 0.
  for (const auto& [number, tokens] : lines_) total += 5 + tokens.size();
  return total;
}

std::string ProgramImage::file() const {
  std::string f;
  f.reserve(bytes() + 2);
  f.push_back('\xFF');
  for (const auto& [number, tokens] : lines_) {
    // f.size() is the next line's offset once this one is added.
    const unsigned next = programStart - 1 + static_cast<unsigned>(f.size() + 5 + tokens.size());
    // Low byte first. With 3 token bytes in the first line, next is 0x126D + 1 + 5 + 3 = 0x1276,
    // stored as 76 12.
    f.push_back(static_cast<char>(next & 0xFF));
    f.push_back(static_cast<char>(next >> 8 & 0xFF));
    f.push_back(static_cast<char>(number & 0xFF));
    f.push_back(static_cast<char>(number >> 8));
    f.append(tokens);
    f.push_back('\0');
  }
  // The length is given because the text begins with NULs, which would otherwise end it at once.
  f.append("\0\0\x1A", 3);
  return f;
}

}  // namespace gronch
