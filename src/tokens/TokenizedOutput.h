// SPDX-License-Identifier: MIT
// A crunched program written tokenized: its ASCII lines, as they come,
// loaded as the interpreter loads them; with compacting on, the tokens of
// every line that is not protected lose the blanks that only the ASCII form
// needs (CompactTokens.h).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "tokens/ProgramImage.h"
#include "tokens/Tokenizer.h"

namespace gronch {

class TokenizedOutput {
 public:
  TokenizedOutput(bool compact, std::function<bool(std::string_view line)> isProtected)
      : compact_(compact), isProtected_(std::move(isProtected)) {}

  // The line as it is stored, valid until the next call.
  const TokenizedLine& add(std::string_view asciiLine);
  // The program file.
  std::string file() const { return image_.file(); }

 private:
  bool compact_;
  std::function<bool(std::string_view)> isProtected_;
  ProgramImage image_;
  TokenizedLine line_;
  std::string compacted_;
};

}  // namespace gronch
