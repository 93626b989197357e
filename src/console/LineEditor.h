// SPDX-License-Identifier: MIT
// The text typed at a prompt and its editing keys, as a PC line editor has
// them: Left and Right move, Home and End go to the ends, Backspace and
// Delete remove, Insert switches between inserting and overwriting, Esc and
// Ctrl-U clear the line. Every other key without a character is ignored.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gronch {

class LineEditor {
 public:
  enum class Result {
    Edited,   // the text changed (the cursor may have moved too)
    Moved,    // only the cursor moved
    Entered,  // Enter: the text is complete
    Refused,  // the key would make the text longer than it may be
    Ignored,  // a key that does nothing here
  };

  explicit LineEditor(std::size_t maxLength) : maxLength_(maxLength) {}

  // Applies one key in the form the backends hand them on: a one-byte text
  // for a key with a character, "\0" and a PC scan code for the others.
  Result apply(std::string_view key);

  const std::string& text() const { return text_; }
  std::size_t cursor() const { return cursor_; }  // 0 .. text().size()
  bool overwriting() const { return overwrite_; }

 private:
  Result type(char c);
  Result special(int scanCode);
  Result clear();

  std::size_t maxLength_;
  std::string text_;
  std::size_t cursor_ = 0;
  bool overwrite_ = false;
};

}  // namespace gronch
