// SPDX-License-Identifier: MIT
#include "console/LineEditor.h"

#include "console/KeyDecoder.h"

namespace gronch {
namespace {

// Applies one key at a time to the text and cursor and reports the effect. Two-byte keys go to
// special, printable bytes to type, and both clearing keys to clear. Each path keeps the cursor
// within 0 to the text's length, which the insert and erase calls rely on.
constexpr char backspace = '\b';
constexpr char rubout = '\x7f';  // what most terminals send for Backspace
constexpr char escape = '\x1b';
constexpr char ctrlU = '\x15';

}  // namespace

LineEditor::Result LineEditor::apply(std::string_view key) {
  if (key.size() == 2 && key[0] == '\0') return special(static_cast<unsigned char>(key[1]));
  if (key.size() != 1) return Result::Ignored;
  const char c = key[0];
  switch (c) {
    case '\r':
    case '\n': return Result::Entered;
    case backspace:
    case rubout:
      if (cursor_ == 0) return Result::Ignored;
      // The cursor steps back first: in "abc" at 2, index 1 goes, leaving "ac" at 1.
      text_.erase(--cursor_, 1);
      return Result::Edited;
    case escape:
    case ctrlU: return clear();
    default: break;
  }
  // Control characters are never typed into an answer.
  if (static_cast<unsigned char>(c) < 32) return Result::Ignored;
  return type(c);
}

LineEditor::Result LineEditor::type(char c) {
  // Replacing adds no length, so it works even in a full text; at the end, overwriting falls
  // through to the length check and insertion.
  if (overwrite_ && cursor_ < text_.size()) {
    text_[cursor_++] = c;
    return Result::Edited;
  }
  if (text_.size() >= maxLength_) return Result::Refused;
  text_.insert(cursor_++, 1, c);
  return Result::Edited;
}

LineEditor::Result LineEditor::special(int scanCode) {
  const std::size_t before = cursor_;
  switch (scanCode) {
    case scanCodes::left:
      if (cursor_ > 0) --cursor_;
      break;
    case scanCodes::right:
      if (cursor_ < text_.size()) ++cursor_;
      break;
    case scanCodes::home: cursor_ = 0; break;
    case scanCodes::end: cursor_ = text_.size(); break;
    case scanCodes::insert:
      overwrite_ = !overwrite_;
      // Ignored although the mode flipped, since neither text nor cursor changed.
      return Result::Ignored;
    case scanCodes::del:
      if (cursor_ == text_.size()) return Result::Ignored;
      text_.erase(cursor_, 1);
      return Result::Edited;
    default: return Result::Ignored;
  }
  // Home at 0 or Right at the end moves nothing, so it counts as ignored.
  return cursor_ == before ? Result::Ignored : Result::Moved;
}

LineEditor::Result LineEditor::clear() {
  if (text_.empty()) return Result::Ignored;
  text_.clear();
  cursor_ = 0;
  return Result::Edited;
}

}  // namespace gronch
