// gronch: compacts a BASIC program stored as ASCII source. It takes no
// arguments; everything is asked in its dialog.
#include <cstdio>
#include <exception>

#include "app/MainDriver.h"
#include "app/Signals.h"
#include "console/Screen.h"

int main(int argc, char**) {
  if (argc > 1) {
    std::fputs("gronch takes no arguments: run it and answer its questions\n", stderr);
    return 2;
  }
  gronch::installSignalHandlers();
  auto screen = gronch::Screen::forProcess();
  int status = 1;
  const char* failure = nullptr;
  try {
    gronch::MainDriver driver(*screen);
    status = driver.run();
  } catch (const gronch::InputEnded&) {
    failure = "input ended";
  } catch (const std::exception& e) {
    failure = e.what();
  }
  screen->finish();
  if (failure) {
    std::fprintf(stderr, "gronch: %s\n", failure);
    return 1;
  }
  return status;
}
