// SPDX-License-Identifier: MIT
#include "console/Terminfo.h"

#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>

namespace gronch::terminfo {

bool load(int fd) {
  int error = 0;
  // With an error pointer given, setupterm returns on failure instead of printing a message and
  // exiting.
  return setupterm(nullptr, fd, &error) == OK;
}

void unload() {
  if (cur_term != nullptr) del_curterm(cur_term);
  cur_term = nullptr;
}

std::string text(const char* capability) {
  const char* s = tigetstr(capability);
  // tigetstr gives -1 for a name that is no string capability, null for one the terminal lacks.
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return s;
}

bool flag(const char* capability) { return tigetflag(capability) > 0; }

int number(const char* capability) {
  const int n = tigetnum(capability);
  return n >= 0 ? n : -1;
}

std::string format(const std::string& capability, int first, int second) {
  // The result lives in a buffer that later calls reuse, so it is returned as a copy.
  const char* s = tiparm(capability.c_str(), first, second);
  return s ? s : "";
}

std::string name() {
  const char* s = termname();
  return s ? s : "";
}

}  // namespace gronch::terminfo
