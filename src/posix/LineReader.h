// SPDX-License-Identifier: MIT
// Frames the lines of an ASCII program. Lines end at CR LF, a lone LF or a
// lone CR; a last line without a terminator is read, and a byte 26 (Ctrl-Z)
// ends the input. A line over 255 bytes raises error 23: a line is never cut
// silently.
//
// The bytes come in chunks from a source: a file read buffer by buffer, or a
// whole program held in memory. Each line is handed out as a view into the
// chunk, with no copy and no allocation; only a line that straddles two
// chunks is put together in a small buffer of the reader's own. A view stays
// valid until the next call of atEnd() or readLine().
//
// The line ends of a chunk are found a few kilobytes at a time (LineEnds.h)
// and kept as bits, so the usual line - one that ends with LF or CR LF
// within those kilobytes - is read inline by a few bit operations; every
// other case goes the long way.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "basictext/LineEnds.h"
#include "basictext/Types.h"

namespace gronch {

class LineReader {
 public:
  // The next chunk of the input, never empty before the end; an empty view
  // at the end. A chunk stays valid until the source is called again.
  using ChunkSource = std::function<std::string_view()>;

  LineReader() = default;  // an input with no lines
  explicit LineReader(ChunkSource source) : source_(std::move(source)) {}
  // The lines of bytes, which must outlive the reader.
  static LineReader fromMemory(std::string_view bytes);

  // True when another line can certainly be read without asking the source.
  bool lineAhead() const noexcept { return at_ != size_ && chunk_[at_] != endOfFileMark; }
  bool atEnd() { return lineAhead() ? false : atEndOfChunk(); }

  // The next line when it ends with LF or CR LF among the line ends found
  // so far; nothing otherwise (readLine() then goes the long way). Never fails.
  std::optional<std::string_view> readLineQuickly() noexcept {
    while (ends_ == 0)
      if (!nextBlockInWindow()) return std::nullopt;
    const std::size_t end = block_ + static_cast<std::size_t>(std::countr_zero(ends_));
    const std::size_t length = end - at_;
    if (length > static_cast<std::size_t>(maxLineLength)) return std::nullopt;
    std::size_t next = end + 1;
    if (chunk_[end] == '\r') {
      if (next == size_ || chunk_[next] != '\n') return std::nullopt;
      ends_ &= ends_ - 1;  // the CR; the LF is the next bit, or in the next block
      ++next;
    } else if (chunk_[end] != '\n') {
      return std::nullopt;  // a Ctrl-Z
    }
    ends_ &= ends_ - 1;
    const std::string_view line(chunk_ + at_, length);
    at_ = next;
    return line;
  }
  std::string_view readLine() {  // 23 for a line over 255 bytes; 62 past the end
    if (const auto line = readLineQuickly()) return *line;
    return readLineSlowly();
  }

 private:
  bool atEndOfChunk();
  std::string_view readLineSlowly();
  bool fill();  // false at the end of the source
  void startChunk(std::string_view chunk);
  std::size_t findLineEnd();  // the next line end at or after at_, or size_
  bool nextBlock();           // false past the chunk's last block
  // Moves on to the next block when its line ends have been found.
  bool nextBlockInWindow() noexcept {
    if (windowNext_ == windowSize_) return false;
    block_ += lineEndBlock;
    takeBlockEnds();
    return true;
  }
  // Only the line ends at or after at_ count. at_ is never more than a
  // CR LF past the start of the block here.
  void takeBlockEnds() noexcept {
    ends_ = window_[windowNext_++];
    if (at_ > block_) ends_ &= ~std::uint64_t{0} << (at_ - block_);
  }
  void consumeLineEnd(std::size_t end);
  void loadBlock();

  // Bytes of line ends found at once: a few kilobytes, in the cache.
  static constexpr std::size_t windowBlocks = 64;

  ChunkSource source_;
  const char* chunk_ = nullptr;  // the current chunk
  std::size_t size_ = 0;
  std::size_t at_ = 0;           // the next byte to read
  std::size_t block_ = 0;        // where the block of ends_ begins
  std::uint64_t ends_ = 0;       // line ends of that block at or after at_, not yet consumed
  std::size_t windowNext_ = 0;   // the next block's bits in window_
  std::size_t windowSize_ = 0;   // blocks found in window_
  bool sourceEnded_ = false;     // the source has handed out its last chunk
  bool ended_ = false;           // the end of the input or a Ctrl-Z was reached
  bool skipLf_ = false;          // the last line ended with CR: an LF right after belongs to it
  std::array<std::uint64_t, windowBlocks> window_{};  // line ends of the blocks after block_
  std::array<char, maxLineLength> joined_{};  // a line that straddles two chunks
};

}  // namespace gronch
