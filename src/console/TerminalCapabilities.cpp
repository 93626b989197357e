// SPDX-License-Identifier: MIT
#include "console/TerminalCapabilities.h"

#include <langinfo.h>
#include <linux/kd.h>
#include <sys/ioctl.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "console/KeyDecoder.h"
#include "console/Screen.h"
#include "console/Terminfo.h"

namespace gronch {
namespace {

[[noreturn]] void cannotShowAScreen() {
  throw std::runtime_error("cannot use this terminal for a full screen (check TERM)");
}

void readScreenControls(TerminalCapabilities& c) {
  c.cursorAddress = terminfo::text("cup");
  c.clear = terminfo::text("clear");
  c.plain = terminfo::text("sgr0");
  c.bold = terminfo::text("bold");
  c.blink = terminfo::text("blink");
  c.setForeground = terminfo::text("setaf");
  c.setBackground = terminfo::text("setab");
  c.hideCursor = terminfo::text("civis");
  c.showCursor = terminfo::text("cnorm");
  c.keypadOn = terminfo::text("smkx");
  c.keypadOff = terminfo::text("rmkx");
  c.bell = terminfo::text("bel");
  c.enterAlternate = terminfo::text("smcup");
  c.leaveAlternate = terminfo::text("rmcup");
  if (c.enterAlternate.empty() || c.leaveAlternate.empty()) c.enterAlternate = c.leaveAlternate = "";
  // With automatic margins off, the bottom-right cell is written like any
  // other; without a way to turn them off it is left alone where writing
  // it would scroll the terminal.
  c.wrapOff = terminfo::text("rmam");
  c.wrapOn = terminfo::text("smam");
  if (c.wrapOff.empty() || c.wrapOn.empty()) {
    c.wrapOff.clear();
    c.wrapOn.clear();
    c.lastCellScrolls = terminfo::flag("am") && !terminfo::flag("xenl");
  }
}

// Synchronized output as terminfo's extended capability Sync describes it:
// a string taking 1 to begin and 2 to end, or a flag for the standard mode.
// A terminal that terminfo does not describe as synchronizing is asked,
// but for the Linux console, which would print the query's last byte.
void readSync(TerminalCapabilities& c) {
  if (const std::string sync = terminfo::text("Sync"); !sync.empty()) {
    c.syncBegin = terminfo::format(sync, 1);
    c.syncEnd = terminfo::format(sync, 2);
  } else if (terminfo::flag("Sync")) {
    c.useStandardSync();
  }
  c.askForSync = c.syncBegin.empty() && !c.virtualConsole && terminfo::name().rfind("linux", 0) != 0;
}

void readColourMode(TerminalCapabilities& c) {
  int colours = terminfo::number("colors");
  if (c.setForeground.empty() || c.setBackground.empty()) colours = 0;
  c.colourMode = colourModeFor(colours, terminfo::flag("RGB") || terminfo::number("RGB") > 0,
                               std::getenv("COLORTERM"), std::getenv("NO_COLOR"));
}

// The key sequences the description knows, taken before the standard forms.
void readKeySequences(TerminalCapabilities& c) {
  const auto add = [&](const char* name, std::string key) {
    c.keySequences.emplace_back(terminfo::text(name), std::move(key));
  };
  const std::pair<const char*, int> keys[] = {
      {"kcuu1", scanCodes::up},     {"kcud1", scanCodes::down},     {"kcuf1", scanCodes::right},
      {"kcub1", scanCodes::left},   {"khome", scanCodes::home},     {"kend", scanCodes::end},
      {"kich1", scanCodes::insert}, {"kdch1", scanCodes::del},      {"kpp", scanCodes::pageUp},
      {"knp", scanCodes::pageDown}, {"kcbt", scanCodes::backTab},   {"kb2", scanCodes::keypad5},
      {"kf11", scanCodes::f11},     {"kf12", scanCodes::f12}};
  for (const auto& [name, code] : keys) add(name, std::string{'\0', static_cast<char>(code)});
  for (int f = 1; f <= 10; ++f)
    add(("kf" + std::to_string(f)).c_str(), std::string{'\0', static_cast<char>(scanCodes::f1 + f - 1)});
  add("kent", "\r");
}

}  // namespace

TerminalCapabilities loadCapabilities(int fd) {
  // The user's locale tells whether the terminal takes UTF-8; numbers keep
  // the C rules whatever the locale says about decimal points.
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  TerminalCapabilities c;
  c.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (!terminfo::load(fd)) cannotShowAScreen();
  readScreenControls(c);
  if (c.cursorAddress.empty()) {
    // A terminal without cursor addressing (TERM=dumb) cannot show a screen.
    terminfo::unload();
    cannotShowAScreen();
  }
  char keyboardType = 0;
  c.virtualConsole = ioctl(fd, KDGKBTYPE, &keyboardType) == 0;
  readSync(c);
  readColourMode(c);
  readKeySequences(c);
  return c;
}

void unloadCapabilities() { terminfo::unload(); }

TerminalSize measureTerminal(int fd) {
  struct winsize size {};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) return {size.ws_row, size.ws_col};
  const int lines = terminfo::number("lines");
  const int columns = terminfo::number("cols");
  return {lines > 0 ? lines : screenRows, columns > 0 ? columns : screenColumns};
}

}  // namespace gronch
