// SPDX-License-Identifier: MIT
// What a crunch must keep of the statements, however a line is typed (in
// lower case, with no blank or a TAB after its number, with a NUL byte):
// string literals that no remark can hide stay as they are; a remark that
// is kept holds nothing joined behind it; nothing is joined behind a line
// holding IF, ELSE, RETURN or a NUL. Each is worked out here on its own, by
// a wide reading of the line where the rules are narrow, so that a sound
// crunch is never taken for a broken one. Part of crunchViolations.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "basictext/Types.h"

namespace gronch::checks {

// The line number as BASIC reads it: the digits alone after the blanks and
// TABs (20E1=5 is line 20, not 200); 0 when the line begins with none.
LineNumber lineNumberOf(std::string_view line);

// One message per broken promise; `output` is the output program line by
// line, the final line included.
std::vector<std::string> statementViolations(const std::vector<Text>& input,
                                             const std::vector<Text>& output);

}  // namespace gronch::checks
