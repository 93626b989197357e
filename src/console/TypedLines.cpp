// SPDX-License-Identifier: MIT
#include "console/TypedLines.h"

#include <poll.h>
#include <unistd.h>

#include "console/Screen.h"
#include "posix/Posix.h"

namespace gronch {
namespace {

// Whether c is the key the terminal's modes name; a key set to 0 is none.
bool isKey(char c, char key) { return key != 0 && c == key; }

}  // namespace

std::unique_ptr<TypedLines> TypedLines::take(int inFd, int outFd) {
  termios modes{};
  if (tcgetattr(inFd, &modes) != 0 || !(modes.c_lflag & ICANON)) return nullptr;
  return std::make_unique<TypedLines>(inFd, outFd, modes);
}

TypedLines::TypedLines(int inFd, int outFd, const termios& modes)
    : inFd_(inFd),
      outFd_(outFd),
      session_(inFd, outFd),
      eraseKey_(static_cast<char>(modes.c_cc[VERASE])),
      killKey_(static_cast<char>(modes.c_cc[VKILL])),
      endKey_(static_cast<char>(modes.c_cc[VEOF])),
      echoes_((modes.c_lflag & ECHO) != 0) {
  session_.begin(TerminalSession::Modes::unechoed, "");
}

std::optional<char> TypedLines::nextByte(int timeoutMs) {
  if (pending_.empty()) {
    pollfd p{inFd_, POLLIN, 0};
    if (timeoutMs >= 0 && poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
    char bytes[4096];
    const ssize_t n = retryOnInterrupt([&] { return ::read(inFd_, bytes, sizeof bytes); });
    if (n <= 0) return std::nullopt;
    pending_.assign(bytes, static_cast<std::size_t>(n));
  }
  const char c = pending_.front();
  pending_.erase(0, 1);
  return c;
}

std::optional<std::string> TypedLines::line() {
  std::string text;
  for (;;) {
    const std::optional<char> c = nextByte();
    // The end of the input ends a line typed so far, as the end of a file does.
    if (!c) return text.empty() ? std::nullopt : std::optional<std::string>(text);
    if (*c == '\n' || *c == '\r') {
      echo("\n");
      return text;
    }
    if (isKey(*c, endKey_)) {
      if (text.empty()) return std::nullopt;
    } else if (isKey(*c, eraseKey_) || *c == '\b' || *c == '\x7f') {
      erase(text);
    } else if (isKey(*c, killKey_)) {
      while (!text.empty()) erase(text);
    } else if (static_cast<unsigned char>(*c) >= 32 || *c == '\t') {
      // Other control bytes are no part of an answer.
      text += *c;
      echo(std::string_view(&*c, 1));
      if (text.size() > maxAnswerLength) throw AnswerTooLong();
    }
  }
}

// The last character, all the bytes of it, and its cell on the terminal.
void TypedLines::erase(std::string& text) {
  if (text.empty()) return;
  while (text.size() > 1 && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
  text.pop_back();
  echo("\b \b");
}

std::optional<char> TypedLines::key() {
  const std::optional<char> c = nextByte();
  if (!c) return std::nullopt;
  if (static_cast<unsigned char>(*c) >= 32) echo(std::string_view(&*c, 1));
  echo("\n");
  if (*c == '\x1b') {
    // The rest of a key's escape sequence is no key of its own.
    while (nextByte(50)) {
    }
  } else if (const std::size_t end = pending_.find_first_of("\r\n");
             *c != '\n' && *c != '\r' && end != std::string::npos) {
    pending_.erase(0, end + 1);
  }
  return c;
}

void TypedLines::echo(std::string_view text) {
  if (echoes_) writeToTerminal(outFd_, text);
}

}  // namespace gronch
