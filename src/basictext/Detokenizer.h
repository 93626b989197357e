// SPDX-License-Identifier: MIT
// Programs saved tokenized: the form a PC BASIC interpreter saves unless it
// is asked for ASCII. The file's first byte is 255; then come the line
// records, each a two-byte link (the address of the next record), a
// two-byte line number, the tokens and a 0 byte; a link of 0 ends the
// program. A first byte of 254 marks a protected (encrypted) program.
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

// The ASCII program that the interpreter's own ASCII save writes for the
// tokenized program `file` (first byte included): every line as LIST shows
// it, followed by CR LF, and a Ctrl-Z at the end. Unquoted DATA is copied
// as stored, bytes of 127 and above included, where LIST would take such a
// byte for a keyword.
//
// A file that is not a whole tokenized program (it ends inside a line or
// before the end of the program, a link does not lead to the next line, a
// byte is no token) raises BasicError 54 with a message that says what is
// wrong and where.
std::string detokenize(std::string_view file);

}  // namespace gronch
