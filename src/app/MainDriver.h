// The program's dialog and the order of its work: the two names, the four
// questions, the protected lines, pass 1, the ordering of the sets, pass 2,
// the totals and the question whether to process another program.
#pragma once

#include <optional>

#include "app/CrunchProof.h"
#include "app/ErrorTrap.h"
#include "app/RunState.h"
#include "basictext/TextFile.h"
#include "console/ProgressDisplay.h"
#include "console/Screen.h"

namespace gronch {

class MainDriver {
 public:
  explicit MainDriver(Screen& screen) : screen_(screen), display_(screen) {}

  // Runs until the user declines another program (status 0) or a failure
  // ends the program (status 1).
  int run();

 private:
  enum class Outcome { AnotherProgram, Done, Failed };

  // One run from the input-name question on; the missing-file path of the
  // error trap comes back here without a reset.
  Outcome runFromFirstQuestion();
  void askNamesAndAnswers();
  void askProtectedLines();
  void passOne();
  void passTwo();
  Outcome askForAnotherProgram();

  Screen& screen_;
  ProgressDisplay display_;
  ErrorTrap trap_;
  TextFile files_;
  RunState run_;
  std::optional<CrunchProof> proof_;  // the run's, from pass 1 to the end of pass 2
};

// A typed name, upper-cased, with ".BAS" added when it holds no ".".
Text normaliseName(std::string_view typed);

}  // namespace gronch
