// SPDX-License-Identifier: MIT
#include "posix/LineReader.h"

#include <algorithm>
#include <cstring>

#include "posix/FileErrors.h"

namespace gronch {

LineReader LineReader::fromMemory(std::string_view bytes) {
  return LineReader([bytes, given = false]() mutable {
    if (given) return std::string_view();
    given = true;
    return bytes;
  });
}

void LineReader::startChunk(std::string_view chunk) {
  chunk_ = chunk.data();
  size_ = chunk.size();
  at_ = 0;
  block_ = 0;
  windowNext_ = windowSize_ = 0;
  loadBlock();
}

// Takes the bits of the block at block_, finding the next window's line
// ends first when the window is used up.
void LineReader::loadBlock() {
  if (windowNext_ == windowSize_) {
    const std::size_t bytes = std::min(size_ - block_, windowBlocks * lineEndBlock);
    findLineEnds(chunk_ + block_, bytes, window_.data());
    windowSize_ = (bytes + lineEndBlock - 1) / lineEndBlock;
    windowNext_ = 0;
  }
  takeBlockEnds();
}

bool LineReader::nextBlock() {
  if (size_ - block_ <= lineEndBlock) return false;
  block_ += lineEndBlock;
  loadBlock();
  return true;
}

std::size_t LineReader::findLineEnd() {
  while (ends_ == 0)
    if (!nextBlock()) return size_;
  return block_ + static_cast<std::size_t>(std::countr_zero(ends_));
}

// Passes over the line end at end, the lowest bit of ends_.
void LineReader::consumeLineEnd(std::size_t end) {
  if (chunk_[end] == endOfFileMark) {
    at_ = end;  // the mark itself is never consumed
    ended_ = true;
    return;
  }
  ends_ &= ends_ - 1;
  at_ = end + 1;
  if (chunk_[end] != '\r') return;
  if (at_ == size_) {
    skipLf_ = true;  // an LF may begin the next chunk
  } else if (chunk_[at_] == '\n') {
    ends_ &= ends_ - 1;  // in the next block, it is left out when that is loaded
    ++at_;
  }
}

bool LineReader::fill() {
  while (at_ == size_) {
    if (sourceEnded_ || !source_) return false;
    const std::string_view chunk = source_();
    if (chunk.empty())
      sourceEnded_ = true;
    else
      startChunk(chunk);
  }
  return true;
}

bool LineReader::atEndOfChunk() {
  if (ended_) return true;
  if (skipLf_) {
    skipLf_ = false;
    if (fill() && chunk_[at_] == '\n') {
      ends_ &= ends_ - 1;
      ++at_;
    }
  }
  if (!fill() || chunk_[at_] == endOfFileMark) ended_ = true;
  return ended_;
}

std::string_view LineReader::readLineSlowly() {
  if (atEnd()) throw BasicError(errors::inputPastEnd);
  std::size_t joined = 0;  // bytes of this line already in joined_
  for (;;) {
    const std::size_t end = findLineEnd();
    const std::size_t n = end - at_;
    if (joined + n > static_cast<std::size_t>(maxLineLength)) throw BasicError(errors::lineBufferOverflow);
    if (end != size_) {
      // The line ends within this chunk.
      std::string_view line;
      if (joined == 0) {
        line = std::string_view(chunk_ + at_, n);
      } else {
        std::memcpy(joined_.data() + joined, chunk_ + at_, n);
        line = std::string_view(joined_.data(), joined + n);
      }
      consumeLineEnd(end);
      return line;
    }
    // The chunk ends inside the line: keep its start and read on.
    std::memcpy(joined_.data() + joined, chunk_ + at_, n);
    joined += n;
    at_ = size_;
    if (!fill()) {
      ended_ = true;  // a last line without terminator
      return std::string_view(joined_.data(), joined);
    }
  }
}

}  // namespace gronch
