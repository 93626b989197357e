#include "basictext/LineReader.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "basictext/FileErrors.h"

namespace gronch {
namespace {

constexpr char endOfFileMark = 26;  // Ctrl-Z

bool endsLine(char c) { return c == '\r' || c == '\n' || c == endOfFileMark; }

// The length of the line at the start of bytes: up to its terminator or a
// Ctrl-Z, or all of bytes when neither is there.
std::size_t lineLength(std::string_view bytes) {
  const char* p = bytes.data();
  const std::size_t n = bytes.size();
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time are passed over while none of them ends the line.
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), mark = _mm_set1_epi8(endOfFileMark);
  for (; i + 16 <= n; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i ends = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)),
                                      _mm_cmpeq_epi8(block, mark));
    if (const auto hits = static_cast<unsigned>(_mm_movemask_epi8(ends)); hits != 0)
      return i + static_cast<std::size_t>(__builtin_ctz(hits));
  }
#endif
  while (i < n && !endsLine(p[i])) ++i;
  return i;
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
