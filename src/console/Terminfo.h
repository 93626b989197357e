// SPDX-License-Identifier: MIT
// The terminal's description from the terminfo database (through ncursesw's
// terminfo layer): the escape sequences and facts of the terminal named by
// TERM. Kept apart because term.h defines a macro for every capability name.
#pragma once

#include <string>

namespace gronch::terminfo {

// Loads the description of TERM for the terminal on fd; false when TERM is
// unset or unknown.
bool load(int fd);
void unload();

std::string text(const char* name);  // "" when the terminal lacks it
bool flag(const char* name);
int number(const char* name);        // -1 when the terminal lacks it
// A parameterized capability with its arguments filled in.
std::string format(const std::string& capability, int first, int second = 0);
// The terminal's name as the description gives it.
std::string name();

}  // namespace gronch::terminfo
