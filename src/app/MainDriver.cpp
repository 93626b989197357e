/*
 * Runs the dialog from the first question to the exit status. Each round asks for names and
 * answers, reads the input twice and then waits for a key. The two passes use separate Passes
 * objects, so what pass 1 learns reaches pass 2 only through run_ and proof_. A failure in any
 * step surfaces as an exception in runFromFirstQuestion(), which abandons the files before it
 * reports, and then either ends the run or repeats the questions.
 */
#include "app/MainDriver.h"

#include <chrono>
#include <thread>
#include <utility>

#include "app/DisplayReports.h"
#include "app/Passes.h"
#include "basictext/BasicText.h"
#include "basictext/Detokenizer.h"
#include "refs/ReferenceScanner.h"

namespace gronch {

// A dot anywhere suppresses the extension: "prog" becomes "PROG.BAS", "prog.txt" becomes
// "PROG.TXT", and an empty answer becomes ".BAS".
Text normaliseName(std::string_view typed) {
  const Text name = upperAscii(typed);
  return instr(name, ".") == 0 ? concat(name, ".BAS") : name;
}

int MainDriver::run() {
  for (;;) {
    // The restart point: everything of the last run is forgotten.
    proof_.reset();
    run_ = RunState{};
    trap_.disarm();
    screen_.prepare();
    switch (runFromFirstQuestion()) {
      case Outcome::AnotherProgram: continue;
      case Outcome::Done: return 0;
      case Outcome::Failed: return 1;
    }
  }
}

MainDriver::Outcome MainDriver::runFromFirstQuestion() {
  for (;;) {
    try {
      askNamesAndAnswers();
      trap_.arm();
      Options& o = run_.options;
      for (Text* answer : {&o.spaces, &o.remarks, &o.combine, &o.protect})
        *answer = upperAscii(*answer);
      if (o.nothingToDo()) return Outcome::AnotherProgram;  // a full restart
      if (o.protectLines()) askProtectedLines();
      passOne();
      passTwo();
      return askForAnotherProgram();
    } catch (const NotAsciiProgram& e) {
      // The scanner has shown the message; nothing has been written.
      files_.abandonAll();
      screen_.noteMessage(e.what());
      return Outcome::Failed;
    } catch (const ProtectedProgram& e) {
      // Found at the first read, where a line that is not program text is.
      files_.abandonAll();
      display_.showProtected(run_.inputName);
      screen_.noteMessage(e.what());
      return Outcome::Failed;
    } catch (const BasicError& e) {
      // The one place where failures are handled.
      files_.abandonAll();
      // Before arm(), a failure only leaves its message and ends the run; the trap's way back to
      // the questions is not offered.
      if (!trap_.armed()) {
        screen_.noteMessage(ErrorTrap::messageFor(e.code(), run_.inputName, e.message()));
        return Outcome::Failed;
      }
      if (trap_.handle(e.code(), run_.inputName, screen_, e.message()) ==
          ErrorTrap::Continuation::End)
        return Outcome::Failed;
      // Input not found: ask again from the first question, keeping the
      // protected numbers accepted so far.
    }
  }
}

void MainDriver::askNamesAndAnswers() {
  run_.inputName = normaliseName(
      screen_.inputLine("Enter the name of the program to be GRONCHED [.BAS]: "));
  // The questions can be asked again within one run, so answers from the earlier attempt are
  // dropped here.
  run_.options = Options{};
  screen_.newLine();
  run_.outputName = normaliseName(
      screen_.inputLine("Enter the name for saving the GRONCHED program [.BAS]: "));
  Options& o = run_.options;
  // Each question carries a pointer into run_.options, so the loop below stores every answer
  // straight into its field.
  const std::pair<Text*, const char*> questions[] = {
      {&o.spaces, "Would you like extra spaces deleted? (Y/N) "},
      {&o.remarks, "Would you like REM statements deleted? (Y/N) "},
      {&o.combine, "Would you like to combine lines? (Y/N) "},
      {&o.protect, "Would you like to protect any lines? (Y/N) "},
  };
  for (const auto& [answer, question] : questions) {
    screen_.newLine();
    Text typed = screen_.inputLine(question);
    *answer = typed.empty() ? Text("N") : std::move(typed);
  }
}

void MainDriver::askProtectedLines() {
  // offer() both takes the number and decides whether to go on, so the loop needs no body.
  while (run_.protect.offer(screen_.inputNumber("Enter line number to protect (0 to Exit) "))) {
  }
}

void MainDriver::passOne() {
  screen_.clear();
  files_.setBeforeBlockingRead([this] { screen_.present(); });
  files_.openInput(run_.inputName);
  display_.showPass1Frame(run_.inputName);
  DisplayReports reports(display_, run_);
  // Kept in a member because pass 2 checks its output against the lines recorded here, after this
  // function's Passes is gone.
  proof_.emplace(run_);
  Passes passes(run_, reports.scanObserver(), {}, &*proof_);
  while (!files_.atEnd()) passes.scanLine(files_.readLine());
  display_.showSorting();
  files_.closeAll();
  passes.orderSets();
}

void MainDriver::passTwo() {
  files_.reopenInput();
  files_.openOutput(run_.outputName);
  screen_.clear();
  DisplayReports reports(display_, run_);
  CrunchProof& proof = *proof_;
  // endPass2() also writes through this, so the proof hears of the last pending line too.
  const auto writeLine = [this, &proof](std::string_view line) {
    proof.output(line);
    files_.writeLine(line);
  };
  Passes passes(run_, {}, reports.rewriteObserver(), &proof);
  passes.beginPass2(writeLine);
  while (!files_.atEnd()) passes.rewriteLine(files_.readLine());
  // Has to precede prove(), which would otherwise miss the line the combiner still holds, and the
  // totals, which use the scan position saved here.
  passes.endPass2();
  proof.prove();  // before the output replaces anything
  proof_.reset();
  files_.closeAll();
  display_.showFinalTotals(run_.lastScanPosition, passTotals(run_.counters));
}

MainDriver::Outcome MainDriver::askForAnotherProgram() {
  display_.showCompletion();
  screen_.present();
  for (;;) {
    const std::string key = screen_.pollKey();
    if (key == "Y" || key == "y") return Outcome::AnotherProgram;
    // An empty key means nothing was pressed; any key other than Y or y ends the program with
    // status 0.
    if (!key.empty()) return Outcome::Done;
    // Nothing waiting: nap instead of spinning on the keyboard.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace gronch
