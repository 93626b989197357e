// SPDX-License-Identifier: MIT
#include "console/KeyDecoder.h"

#include <charconv>

#include "console/TerminalMapping.h"

namespace gronch {
namespace {

constexpr char escape = '\x1b';
// A longer sequence is no key any terminal sends: it is dropped as it stands.
constexpr std::size_t longestSequence = 64;

std::string special(int scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }
const std::string unknownKey(2, '\0');

// The numbers of a parameter text such as "1;5"; a missing one is 1.
struct Parameters {
  int first = 1;
  int modifiers = 1;
  int count = 0;
};

Parameters parse(std::string_view text) {
  Parameters p;
  int index = 0;
  while (!text.empty()) {
    const std::size_t semicolon = text.find(';');
    const std::string_view field = text.substr(0, semicolon);
    int value = 1;
    if (!field.empty()) std::from_chars(field.data(), field.data() + field.size(), value);
    if (index == 0) p.first = value;
    if (index == 1) p.modifiers = value;
    ++index;
    if (semicolon == std::string_view::npos) break;
    text.remove_prefix(semicolon + 1);
  }
  p.count = index;
  return p;
}

// The key of a final byte that several forms share: CSI A, SS3 A, ...
int scanCodeOfFinal(char final) {
  switch (final) {
    case 'A': return scanCodes::up;
    case 'B': return scanCodes::down;
    case 'C': return scanCodes::right;
    case 'D': return scanCodes::left;
    case 'H': return scanCodes::home;
    case 'F': return scanCodes::end;
    case 'E': return scanCodes::keypad5;
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return scanCodes::f1 + (final - 'P');
    default: return 0;
  }
}

// The keys of the "CSI number ~" form (VT220, xterm, rxvt, the Linux console).
int scanCodeOfTilde(int number) {
  switch (number) {
    case 1:
    case 7: return scanCodes::home;
    case 2: return scanCodes::insert;
    case 3: return scanCodes::del;
    case 4:
    case 8: return scanCodes::end;
    case 5: return scanCodes::pageUp;
    case 6: return scanCodes::pageDown;
    case 11: case 12: case 13: case 14: case 15: return scanCodes::f1 + (number - 11);
    case 17: case 18: case 19: case 20: case 21: return scanCodes::f1 + 5 + (number - 17);
    case 23: return scanCodes::f11;
    case 24: return scanCodes::f12;
    default: return 0;
  }
}

bool isParameterByte(char c) { return c >= 0x30 && c <= 0x3F; }
bool isIntermediateByte(char c) { return c >= 0x20 && c <= 0x2F; }
bool isFinalByte(char c) { return c >= 0x40 && c <= 0x7E; }

}  // namespace

void KeyDecoder::addSequence(std::string bytes, std::string key) {
  if (bytes.size() >= 2 && bytes[0] == escape) known_.emplace_back(std::move(bytes), std::move(key));
}

void KeyDecoder::feed(std::string_view bytes, std::deque<std::string>& keys) {
  pending_.append(bytes);
  std::string_view rest = pending_;
  while (!rest.empty()) {
    const std::size_t used = decodeOne(rest, keys);
    if (used == 0) break;
    rest.remove_prefix(used);
  }
  pending_.erase(0, pending_.size() - rest.size());
}

void KeyDecoder::flush(std::deque<std::string>& keys) {
  // A lone Esc is the Esc key; anything longer is the start of a sequence
  // that was broken off, and is dropped whole.
  if (pending_.size() == 1 && pending_[0] == escape) keys.push_back(pending_);
  pending_.clear();
}

std::size_t KeyDecoder::decodeOne(std::string_view bytes, std::deque<std::string>& keys) {
  const auto first = static_cast<unsigned char>(bytes[0]);
  if (first == static_cast<unsigned char>(escape)) return decodeEscape(bytes, keys);
  if (utf8_ && first >= 0x80) return decodeUtf8(bytes, keys);
  // Ctrl-@ has no character of its own on the PC either.
  keys.push_back(first == 0 ? unknownKey : std::string(1, static_cast<char>(first)));
  return 1;
}

std::size_t KeyDecoder::decodeEscape(std::string_view bytes, std::deque<std::string>& keys) {
  if (bytes.size() < 2) return 0;
  bool mayBeKnown = false;
  for (const auto& [sequence, key] : known_) {
    if (bytes.substr(0, sequence.size()) == sequence) {
      keys.push_back(key);
      return sequence.size();
    }
    if (std::string_view(sequence).substr(0, bytes.size()) == bytes) mayBeKnown = true;
  }
  if (mayBeKnown) return 0;  // the rest of a known sequence may follow
  const char kind = bytes[1];
  if (kind == escape) {  // Esc, then another key
    keys.push_back(std::string(1, escape));
    return 1;
  }
  if (kind == 'O') {  // SS3: the cursor keys and F1-F4 in application mode
    if (bytes.size() < 3) return 0;
    const char final = bytes[2];
    if (final == 'M') {
      keys.push_back("\r");  // the keypad's Enter
    } else if (final >= 'j' && final <= 'y') {
      keys.push_back(std::string(1, "*+,-./0123456789"[final - 'j']));  // the keypad
    } else if (const int code = scanCodeOfFinal(final)) {
      keys.push_back(special(code));
    } else {
      keys.push_back(unknownKey);
    }
    return 3;
  }
  if (kind != '[') {  // Alt and a key: no PC key
    keys.push_back(unknownKey);
    return 2;
  }
  // CSI: parameter bytes, intermediate bytes, a final byte.
  if (bytes.size() < 3) return 0;
  if (bytes[2] == '[') {  // the Linux console's F1-F5: CSI [ A .. CSI [ E
    if (bytes.size() < 4) return 0;
    const char f = bytes[3];
    keys.push_back(f >= 'A' && f <= 'E' ? special(scanCodes::f1 + (f - 'A')) : unknownKey);
    return 4;
  }
  std::size_t i = 2;
  while (i < bytes.size() && i < longestSequence && isParameterByte(bytes[i])) ++i;
  const std::size_t parametersEnd = i;
  while (i < bytes.size() && i < longestSequence && isIntermediateByte(bytes[i])) ++i;
  if (i >= longestSequence) return i;  // no such key: dropped
  if (i == bytes.size()) return 0;
  if (!isFinalByte(bytes[i])) return i;  // broken off: what came so far is dropped
  controlSequence(bytes.substr(2, parametersEnd - 2), bytes.substr(parametersEnd, i - parametersEnd),
                  bytes[i], keys);
  return i + 1;
}

void KeyDecoder::controlSequence(std::string_view parameters, std::string_view intermediates, char final,
                                 std::deque<std::string>& keys) {
  if (!parameters.empty() && (parameters[0] == '?' || parameters[0] == '>' || parameters[0] == '<')) {
    // An answer to a query (or a mouse report), never a key. The one that
    // matters: CSI ? 2026 ; state $ y, where state 1 or 2 says the terminal
    // knows synchronized output, 0 or 4 that it does not.
    if (parameters[0] == '?' && intermediates == "$" && final == 'y') {
      const Parameters p = parse(parameters.substr(1));
      if (p.first == 2026 && p.count == 2)
        synchronizedOutput_ = p.modifiers == 1 || p.modifiers == 2;
    }
    return;
  }
  if (!intermediates.empty()) {
    keys.push_back(unknownKey);
    return;
  }
  const Parameters p = parse(parameters);
  if (final == '~') {
    if (p.first == 200 || p.first == 201) return;  // the brackets of a paste
    const int code = scanCodeOfTilde(p.first);
    keys.push_back(code != 0 && p.modifiers == 1 ? special(code) : unknownKey);
    return;
  }
  if (final == 'I' || final == 'O' || final == 'M') return;  // focus and mouse reports
  if (final == 'Z') {
    keys.push_back(special(scanCodes::backTab));
    return;
  }
  const int code = scanCodeOfFinal(final);
  // A key with Shift, Alt or Ctrl held has no meaning here.
  keys.push_back(code != 0 && p.modifiers == 1 ? special(code) : unknownKey);
}

std::size_t KeyDecoder::decodeUtf8(std::string_view bytes, std::deque<std::string>& keys) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t length = 0;
  char32_t c = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
  } else {
    return 1;  // not the start of a character: dropped
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i == bytes.size()) return 0;
    const auto b = static_cast<unsigned char>(bytes[i]);
    if ((b & 0xC0) != 0x80) return i;  // broken off: dropped
    c = (c << 6) | (b & 0x3F);
  }
  // A character the PC lacks is no key.
  if (const int byte = byteForTypedCharacter(c, true); byte >= 0)
    keys.push_back(std::string(1, static_cast<char>(byte)));
  return length;
}

}  // namespace gronch
