// SPDX-License-Identifier: MIT
// Turns the bytes a terminal sends for typed keys into the keys a Screen
// takes: characters as PC bytes, and every escape sequence as one key or as
// nothing, but never as characters. Pure, so that it can be checked without
// a terminal.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gronch {

// PC scan codes of the keys without a character that the terminal sends.
namespace scanCodes {
inline constexpr int backTab = 15;
inline constexpr int f1 = 59;  // F1-F10 are 59-68
inline constexpr int home = 71;
inline constexpr int up = 72;
inline constexpr int pageUp = 73;
inline constexpr int left = 75;
inline constexpr int keypad5 = 76;
inline constexpr int right = 77;
inline constexpr int end = 79;
inline constexpr int down = 80;
inline constexpr int pageDown = 81;
inline constexpr int insert = 82;
inline constexpr int del = 83;
inline constexpr int f11 = 133;
inline constexpr int f12 = 134;
}  // namespace scanCodes

class KeyDecoder {
 public:
  // utf8: the terminal sends characters in UTF-8; otherwise one byte each.
  explicit KeyDecoder(bool utf8) : utf8_(utf8) {}

  // A sequence the terminal's description gives for a key (terminfo's
  // kcub1, khome, ...): it is taken before the standard forms are tried.
  void addSequence(std::string bytes, std::string key);

  // Takes bytes as they were read; every key they complete is appended to
  // keys, in the form of ScreenBackend: a one-byte text for a character, "\0"
  // and a scan code for a key without one ("\0\0" for a key the PC lacks).
  // A terminal's answer to a query is not a key and is consumed silently.
  void feed(std::string_view bytes, std::deque<std::string>& keys);
  // True when the bytes so far may still become a longer key: a lone Esc,
  // or part of a sequence or a character.
  bool waiting() const { return !pending_.empty(); }
  // Nothing more came in time: a lone Esc is the Esc key, the start of a
  // sequence or a character is dropped.
  void flush(std::deque<std::string>& keys);

  // The terminal's answer to the query for synchronized output (mode 2026),
  // once it arrived: whether the mode is known to it.
  std::optional<bool> synchronizedOutput() const { return synchronizedOutput_; }

 private:
  // Decodes one key at the front of bytes: the number of bytes it takes, or
  // 0 when more bytes are needed to tell.
  std::size_t decodeOne(std::string_view bytes, std::deque<std::string>& keys);
  std::size_t decodeEscape(std::string_view bytes, std::deque<std::string>& keys);
  std::size_t decodeUtf8(std::string_view bytes, std::deque<std::string>& keys);
  void controlSequence(std::string_view parameters, std::string_view intermediates, char final,
                       std::deque<std::string>& keys);

  bool utf8_;
  std::vector<std::pair<std::string, std::string>> known_;  // sequence, key
  std::string pending_;
  std::optional<bool> synchronizedOutput_;
};

}  // namespace gronch
