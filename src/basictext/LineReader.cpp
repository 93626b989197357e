#include "basictext/LineReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "basictext/FileErrors.h"

namespace gronch {
namespace {

constexpr char endOfFileMark = 26;  // Ctrl-Z

bool endsLine(char c) { return c == '\r' || c == '\n' || c == endOfFileMark; }

// Whether any of the eight bytes in word is below 27, the codes of CR, LF
// and Ctrl-Z among them (the classic test for a byte less than n, n <= 128).
bool holdsByteBelow27(std::uint64_t word) {
  constexpr std::uint64_t ones = 0x0101010101010101u;
  constexpr std::uint64_t highBits = 0x8080808080808080u;
  return ((word - ones * 27) & ~word & highBits) != 0;
}

// The length of the line at the start of bytes: up to its terminator or a
// Ctrl-Z, or all of bytes when neither is there. Program text rarely holds
// a control code, so eight bytes at a time are passed over while none of
// them is below 27; the bytes are then looked at one by one.
std::size_t lineLength(std::string_view bytes) {
  const char* p = bytes.data();
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  for (;;) {
    std::uint64_t word;
    while (i + sizeof word <= n) {
      std::memcpy(&word, p + i, sizeof word);
      if (holdsByteBelow27(word)) break;
      i += sizeof word;
    }
    const std::size_t stop = std::min(n, i + sizeof word);
    for (; i < stop; ++i)
      if (endsLine(p[i])) return i;
    if (i == n) return n;
  }
}

}  // namespace

LineReader LineReader::fromMemory(std::string_view bytes) {
  return LineReader([bytes, given = false]() mutable {
    if (given) return std::string_view();
    given = true;
    return bytes;
  });
}

bool LineReader::fill() {
  while (chunk_.empty()) {
    if (sourceEnded_ || !source_) return false;
    chunk_ = source_();
    if (chunk_.empty()) sourceEnded_ = true;
  }
  return true;
}

bool LineReader::atEnd() {
  if (ended_) return true;
  if (skipLf_) {
    skipLf_ = false;
    if (fill() && chunk_.front() == '\n') chunk_.remove_prefix(1);
  }
  if (!fill() || chunk_.front() == endOfFileMark) ended_ = true;
  return ended_;
}

std::string_view LineReader::readLine() {
  if (atEnd()) throw BasicError(errors::inputPastEnd);
  std::size_t joined = 0;  // bytes of this line already in joined_
  for (;;) {
    const std::size_t n = lineLength(chunk_);
    if (joined + n > static_cast<std::size_t>(maxLineLength)) throw BasicError(errors::lineBufferOverflow);
    if (n < chunk_.size()) {
      // The line ends within this chunk.
      std::string_view line;
      if (joined == 0) {
        line = chunk_.substr(0, n);
      } else {
        std::memcpy(joined_.data() + joined, chunk_.data(), n);
        line = std::string_view(joined_.data(), joined + n);
      }
      const char end = chunk_[n];
      if (end == endOfFileMark) {
        chunk_.remove_prefix(n);  // the mark itself is never consumed
        ended_ = true;
      } else {
        chunk_.remove_prefix(n + 1);
        skipLf_ = end == '\r';
      }
      return line;
    }
    // The chunk ends inside the line: keep its start and read on.
    std::memcpy(joined_.data() + joined, chunk_.data(), n);
    joined += n;
    chunk_ = {};
    if (!fill()) {
      ended_ = true;  // a last line without terminator
      return std::string_view(joined_.data(), joined);
    }
  }
}

}  // namespace gronch
