// SPDX-License-Identifier: MIT
// The program's dialog: the two names, the four questions and the protected
// lines are asked, the program is crunched with its progress on the screen,
// and a failure goes to the error trap; then the totals and the question
// whether to process another program.
#pragma once

#include <optional>

#include "app/Crunch.h"
#include "app/ErrorTrap.h"
#include "console/ProgressDisplay.h"
#include "console/Screen.h"

namespace gronch {

class Dialog {
 public:
  explicit Dialog(Screen& screen) : screen_(screen), display_(screen) {}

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
  std::optional<Failure> crunchTheProgram();
  ErrorTrap::Continuation trap(const Failure& failure);
  Outcome askForAnotherProgram();

  Screen& screen_;
  ProgressDisplay display_;
  ErrorTrap trap_;
  Text inputName_;
  Text outputName_;
  CrunchSettings settings_;  // reset completely by a full restart
};

// A typed name, upper-cased, with ".BAS" added when it holds no ".".
Text normaliseName(std::string_view typed);

}  // namespace gronch
