// SPDX-License-Identifier: MIT
// The test programs of this directory and crunching them with the real gronch
// binary under each combination of the four answers.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "basictext/Types.h"

namespace gronch::testing {

// A program of programs/: NAME.bas, with the keyboard answers of NAME.in
// (one per line), the line numbers to protect of NAME.protect, and the
// programs of the directory NAME/ that it chains to.
struct TestProgram {
  std::string name;
  std::vector<Text> lines;
  std::vector<std::string> keyboard;
  std::vector<LineNumber> protect;
  std::vector<std::pair<std::string, std::string>> files;  // name, bytes (CR LF)
};

std::vector<std::string> testProgramNames();
TestProgram loadTestProgram(const std::string& name);

// One set of answers to the four questions.
struct Answers {
  bool spaces = false, remarks = false, combine = false, protect = false;
  std::string label() const;  // e.g. "S-C-" for spaces and combine
};

// The fifteen combinations that give gronch something to do (all four "N"
// only restarts the dialog).
std::vector<Answers> everyCombination();

// The bytes of a program file: every line ended by CR LF.
std::string programFile(const std::vector<Text>& lines);
// The lines of a program file written by gronch, the final line included.
std::vector<Text> splitProgramFile(const std::string& bytes);

// Crunches `lines` with the gronch binary in dir: the program is written as
// PROG.BAS and the output named `outName`. Protected numbers are given only
// when answers.protect is on. Fails the current test when gronch fails and
// then returns an empty vector.
std::vector<Text> crunchWithGronch(const std::filesystem::path& dir, const std::vector<Text>& lines,
                                   const Answers& answers, const std::vector<LineNumber>& protect,
                                   const std::string& outName = "out");
// The same for a program file of any form: `file` is written as PROG.BAS.
std::vector<Text> crunchFileWithGronch(const std::filesystem::path& dir, const std::string& file,
                                       const Answers& answers, const std::vector<LineNumber>& protect,
                                       const std::string& outName = "out");

// The protected numbers gronch accepts from a list: positive ones, up to the
// first that is not, at most 1000.
std::vector<LineNumber> acceptedProtectList(const std::vector<LineNumber>& list);

}  // namespace gronch::testing
