// gronch: compacts a BASIC program stored as ASCII source. Without
// arguments it asks for everything in its full-screen dialog; with them it
// crunches the programs named on the command line.
#include <cstdio>
#include <exception>
#include <string>

#include "app/BatchRun.h"
#include "app/CommandLine.h"
#include "app/MainDriver.h"
#include "app/VerifyRun.h"
#include "app/Signals.h"
#include "basictext/TerminationRequest.h"
#include "console/Screen.h"

namespace {

int runDialog() {
  auto screen = gronch::Screen::forProcess();
  int status = 1;
  // A copy: the exception's own text is gone once it has been handled.
  std::string failure;
  try {
    gronch::MainDriver driver(*screen);
    status = driver.run();
  } catch (const gronch::TerminationRequested& t) {
    // The driver is gone, and with it the temporary output; the terminal is
    // given back with the last screen on it.
    status = 128 + t.signal;
  } catch (const std::exception& e) {
    failure = e.what();
  }
  screen->finish();
  // A signal noted while the screen was given back still ends the program
  // with its status.
  if (gronch::termination::noted != 0 && gronch::termination::take()) status = 128 + gronch::termination::noted;
  if (!failure.empty()) {
    std::fprintf(stderr, "gronch: %s\n", failure.c_str());
    return 1;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const gronch::CommandLine c = gronch::parseCommandLine(argc, argv);
  switch (c.mode) {
    case gronch::CommandLine::Mode::Help:
      std::fputs(gronch::helpText(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case gronch::CommandLine::Mode::Version:
      std::fputs("gronch " GRONCH_VERSION "\n", stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case gronch::CommandLine::Mode::UsageError:
      std::fprintf(stderr, "gronch: %s\n%s", c.error.c_str(), gronch::usageText());
      return 2;
    case gronch::CommandLine::Mode::Dialog:
      gronch::installSignalHandlers();
      return runDialog();
    case gronch::CommandLine::Mode::Verify:
      return gronch::runVerify(c);
    case gronch::CommandLine::Mode::Crunch:
    case gronch::CommandLine::Mode::InPlace:
      break;
  }
  gronch::installSignalHandlers();
  try {
    return gronch::runBatch(c);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gronch: %s\n", e.what());
    return 1;
  }
}
