// SPDX-License-Identifier: MIT
// gronch: compacts a BASIC program stored as ASCII source. Without
// arguments it asks for everything in its full-screen dialog; with them it
// crunches the programs named on the command line.
#include <cerrno>
#include <cstdio>
#include <exception>
#include <string>

#include "app/CommandLine.h"
#include "app/CommandLineRun.h"
#include "app/Dialog.h"
#include "app/VerifyRun.h"
#include "console/Screen.h"
#include "posix/StandardStreams.h"
#include "posix/Termination.h"

namespace {

// Help and version: a reader of standard output that has gone away ends the
// program quietly, as SIGPIPE would.
int print(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  if (std::fflush(stdout) == 0) return 0;
  return errno == EPIPE ? gronch::readerGoneStatus : 1;
}

int runDialog() {
  auto screen = gronch::Screen::forProcess();
  int status = 1;
  // A copy: the exception's own text is gone once it has been handled.
  std::string failure;
  try {
    gronch::Dialog dialog(*screen);
    status = dialog.run();
  } catch (const gronch::TerminationRequested& t) {
    // The dialog is gone, and with it the temporary output; the terminal is
    // given back with the last screen on it.
    status = 128 + t.signal;
  } catch (const std::exception& e) {
    failure = e.what();
  }
  screen->finish();
  // A signal noted while the screen was given back still ends the program
  // with its status.
  if (const int signal = gronch::termination::takeNoted()) status = 128 + signal;
  if (!failure.empty()) {
    std::fprintf(stderr, "gronch: %s\n", failure.c_str());
    return 1;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  gronch::standardStreams::openClosedOnes();
  const gronch::CommandLine c = gronch::parseCommandLine(argc, argv);
  switch (c.mode) {
    case gronch::CommandLine::Mode::Help:
      return print(gronch::helpText());
    case gronch::CommandLine::Mode::Version:
      return print(gronch::versionText());
    case gronch::CommandLine::Mode::UsageError:
      std::fprintf(stderr, "gronch: %s\n%s", c.error.c_str(), gronch::usageText());
      return 2;
    case gronch::CommandLine::Mode::Dialog:
      gronch::termination::install();
      return runDialog();
    case gronch::CommandLine::Mode::Verify:
      return gronch::runVerify(c);
    case gronch::CommandLine::Mode::Crunch:
    case gronch::CommandLine::Mode::InPlace:
    case gronch::CommandLine::Mode::Check:
      break;
  }
  gronch::termination::install();
  try {
    return gronch::runCommandLine(c);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gronch: %s\n", e.what());
    return 1;
  }
}
