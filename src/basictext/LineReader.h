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
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string_view>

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

  bool atEnd();
  std::string_view readLine();  // 23 for a line over 255 bytes; 62 past the end

 private:
  bool fill();  // false at the end of the source

  ChunkSource source_;
  std::string_view chunk_;      // what is left of the current chunk
  bool sourceEnded_ = false;    // the source has handed out its last chunk
  bool ended_ = false;          // the end of the input or a Ctrl-Z was reached
  bool skipLf_ = false;         // the last line ended with CR: an LF right after belongs to it
  std::array<char, maxLineLength> joined_{};  // a line that straddles two chunks
};

}  // namespace gronch
