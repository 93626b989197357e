// SPDX-License-Identifier: MIT
// gronch --verify ORIGINAL CRUNCHED: loads two programs, ASCII or tokenized,
// as the interpreter does - lines in the order of their numbers - and checks
// that the second does what the first does, as a crunch made by gronch is
// checked. The crunch may come from anywhere, made by hand or by another
// tool: any remark may have gone, lines may be joined, no line is protected.
#pragma once

#include <cstdio>

#include "app/CommandLine.h"

namespace gronch {

// Status 0 when they read the same, 1 when they do not (the first
// difference goes to messages) or a file cannot be read.
int runVerify(const CommandLine& c, std::FILE* messages = stderr);

}  // namespace gronch
