// SPDX-License-Identifier: MIT
#include "app/Dialog.h"

#include <chrono>
#include <thread>
#include <utility>

#include "app/DisplayReports.h"
#include "basictext/BasicText.h"

namespace gronch {

Text normaliseName(std::string_view typed) {
  const Text name = upperAscii(typed);
  return instr(name, ".") == 0 ? concat(name, ".BAS") : name;
}

int Dialog::run() {
  for (;;) {
    // The restart point: everything of the last run is forgotten.
    settings_ = CrunchSettings{};
    screen_.prepare();
    switch (runFromFirstQuestion()) {
      case Outcome::AnotherProgram: continue;
      case Outcome::Done: return 0;
      case Outcome::Failed: return 1;
    }
  }
}

Dialog::Outcome Dialog::runFromFirstQuestion() {
  for (;;) {
    askNamesAndAnswers();
    Answers& a = settings_.answers;
    for (Text* answer : {&a.spaces, &a.remarks, &a.combine, &a.protect}) *answer = upperAscii(*answer);
    if (a.nothingToDo()) return Outcome::AnotherProgram;  // a full restart
    if (a.protectLines()) askProtectedLines();
    const std::optional<Failure> failure = crunchTheProgram();
    if (!failure) return askForAnotherProgram();
    if (trap(*failure) == ErrorTrap::Continuation::End) return Outcome::Failed;
    // Input not found: ask again from the first question, keeping the
    // protected numbers accepted so far.
  }
}

void Dialog::askNamesAndAnswers() {
  inputName_ = normaliseName(screen_.inputLine("Enter the name of the program to be GRONCHED [.BAS]: "));
  settings_.answers = Answers{};
  screen_.newLine();
  outputName_ = normaliseName(
      screen_.inputLine("Enter the name for saving the GRONCHED program [.BAS]: "));
  Answers& a = settings_.answers;
  const std::pair<Text*, const char*> questions[] = {
      {&a.spaces, "Would you like extra spaces deleted? (Y/N) "},
      {&a.remarks, "Would you like REM statements deleted? (Y/N) "},
      {&a.combine, "Would you like to combine lines? (Y/N) "},
      {&a.protect, "Would you like to protect any lines? (Y/N) "},
  };
  for (const auto& [answer, question] : questions) {
    screen_.newLine();
    Text typed = screen_.inputLine(question);
    *answer = typed.empty() ? Text("N") : std::move(typed);
  }
}

void Dialog::askProtectedLines() {
  while (settings_.protect.offer(screen_.inputNumber("Enter line number to protect (0 to Exit) "))) {
  }
}

std::optional<Failure> Dialog::crunchTheProgram() {
  screen_.clear();
  DisplayReports reports(screen_, display_, inputName_, outputName_);
  return crunch(Source::file(inputName_), Sink::file(outputName_), settings_, reports.observer()).failure;
}

// Nothing has been written when a failure comes here.
ErrorTrap::Continuation Dialog::trap(const Failure& failure) {
  switch (failure.kind) {
    case Failure::Kind::notAscii:
      // The scanner's report has shown the message.
      screen_.noteMessage(failure.ownMessage);
      return ErrorTrap::Continuation::End;
    case Failure::Kind::protectedProgram:
      // Found at the first read, where a line that is not program text is.
      display_.showProtected(inputName_);
      screen_.noteMessage(failure.ownMessage);
      return ErrorTrap::Continuation::End;
    default:
      return trap_.handle(failure.code, inputName_, screen_, failure.ownMessage);
  }
}

Dialog::Outcome Dialog::askForAnotherProgram() {
  display_.showCompletion();
  screen_.present();
  for (;;) {
    const std::string key = screen_.pollKey();
    if (key == "Y" || key == "y") return Outcome::AnotherProgram;
    if (!key.empty()) return Outcome::Done;
    // Nothing waiting: nap instead of spinning on the keyboard.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace gronch
