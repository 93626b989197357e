// SPDX-License-Identifier: MIT
// A tokenized line without the blanks that only its ASCII form needs. In
// the tokens, a keyword is one byte and ends where it ends: FOR I, THEN 110
// and X AND Y read the same without their blanks, and the interpreter's LIST
// writes the blanks back. A blank stays where the interpreter reads the line
// differently without it, or where LIST would not write it back:
// - between two names or numbers (A B, X 10), and between a name and a
//   type mark ($ % ! #): A $ is A, then a $;
// - after a name that ends in a point (LIST writes A. THEN as A.THEN, a
//   name), and after a &H constant before a name (&H10 A, which LIST
//   writes as &H10A);
// - before ELSE and after WHILE, which LIST writes next to what stands there
//   (XELSE, WHILEX).
// Strings, remarks and DATA are kept as they are.
#pragma once

#include <string>
#include <string_view>

namespace gronch {

// The tokens of a line as tokenizeLine stores them, compacted into out.
void compactTokens(std::string_view tokens, std::string& out);

}  // namespace gronch
