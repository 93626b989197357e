// SPDX-License-Identifier: MIT
// What every crunch must keep, checked on an input program and the output
// gronch made of it: jump targets stay line starts, no line grows past 255
// bytes, the program does not grow, protected lines are copied as read, and
// what RewriteInvariants.h says of the statements.
// Shared by the fuzz target and the interpreter tests.
#pragma once

#include <string>
#include <vector>

#include "basictext/Types.h"

namespace gronch::checks {

// The line numbers the program refers to: the number after each THEN, GOTO,
// ELSE, GOSUB, RESUME, RUN, RESTORE and RETURN (a written 0 included), and
// the further numbers of a comma list that ends at the next colon; a number
// compared with ERL; both ends of a DELETE range; CHAIN's line. Worked out
// here on its own, so that a fault in pass 1 shows as a lost jump target.
std::vector<LineNumber> referencedNumbers(const std::vector<Text>& program);

// Every broken promise, one message each; empty when the crunch is sound.
// `output` is the output program line by line, the final line included.
// `protectedLines` are the accepted protected numbers (empty when the
// protect answer was not "Y"). Jump targets are checked in any order of the
// input lines.
std::vector<std::string> crunchViolations(const std::vector<Text>& input,
                                          const std::vector<Text>& output,
                                          const std::vector<LineNumber>& protectedLines);

}  // namespace gronch::checks
