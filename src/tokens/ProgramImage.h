// SPDX-License-Identifier: MIT
// A whole program as the interpreter's SAVE writes it tokenized: the byte
// 255, then each line (lowest number first) as the address of the next line
// (two bytes), its number (two bytes), its tokens and a 0; then an address
// of 0 and the end-of-file byte 26. The interpreter loads an ASCII program
// line by line - a later line replaces an earlier one of its number, blank
// lines are skipped, and the first line it cannot take ends the loading -
// and so does this.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tokens/Tokenizer.h"

namespace gronch {

// The lines of a tokenized program file (its first byte 255): each line's
// number and tokens, in the file's order. A line ends at its 0 byte outside
// the numbers in it, so that the addresses of the lines are not needed.
// False, with what was read, for a file cut short.
bool readTokenizedProgram(std::string_view file, std::vector<TokenizedLine>& lines);

class ProgramImage {
 public:
  // Takes a line as the interpreter's LOAD does; false once the loading has
  // ended (at this line or before it).
  bool load(std::string_view asciiLine);
  // Takes a line already tokenized.
  bool load(const TokenizedLine& line);
  bool ended() const { return ended_; }
  // The saved file.
  std::string file() const;
  // The bytes the lines take in the interpreter's memory.
  std::size_t bytes() const;

 private:
  std::map<std::uint16_t, std::string> lines_;
  TokenizedLine scratch_;
  bool ended_ = false;
};

}  // namespace gronch
