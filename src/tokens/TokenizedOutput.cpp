// SPDX-License-Identifier: MIT
#include "tokens/TokenizedOutput.h"

#include "tokens/CompactTokens.h"

namespace gronch {

// Tokenizes a line, compacts it where allowed and loads it into the image; lines that do not load
// skip compacting, and an empty isProtected_ protects none.
const TokenizedLine& TokenizedOutput::add(std::string_view asciiLine) {
  tokenizeLine(asciiLine, line_);
  if (compact_ && line_.load == LineLoad::loads && !(isProtected_ && isProtected_(asciiLine))) {
    compactTokens(line_.tokens, compacted_);
    line_.tokens.swap(compacted_);
  }
  image_.load(line_);
  return line_;
}

}  // namespace gronch
