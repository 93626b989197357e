// SPDX-License-Identifier: MIT
// Programs saved tokenized, the form a PC BASIC interpreter saves unless it
// is asked for ASCII: a first byte of 255, then line records (link, line
// number, tokens, a 0 byte) up to a link of 0. A first byte of 254 marks a
// protected (encrypted) program. docs/tokenized-format.md describes it all.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace gronch {

enum class ProgramForm { ascii, tokenized, protectedProgram };

// The form of a program file, told by its first bytes.
ProgramForm programFormOf(std::string_view start);

// Raised by the first read of a protected program, which is not decrypted;
// ends the program. The message names the input.
class ProtectedProgram : public std::runtime_error {
 public:
  explicit ProtectedProgram(std::string_view inputName)
      : std::runtime_error("**** '" + std::string(inputName) + "' is a protected program ****") {}
};

// The ASCII program for the tokenized program `file` (first byte included):
// every line as the interpreter's ASCII save writes it, followed by CR LF,
// and a Ctrl-Z at the end; except where that text would read back as
// another program. DATA is copied as stored; a colon before ELSE stays
// where dropping it would run a word into the ELSE; a real constant is
// written so that it reads back as the very same value.
//
// A file that is not a whole tokenized program (it ends inside a line or
// before the end of the program, a link does not lead to the next line, a
// byte is no token) raises BasicError 54 with a message that says what is
// wrong and where; so does a line that holds a line feed (or a carriage
// return or Ctrl-Z in DATA), which no ASCII line can keep.
std::string detokenize(std::string_view file);

}  // namespace gronch
