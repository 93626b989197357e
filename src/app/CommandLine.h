// SPDX-License-Identifier: MIT
// The command line: gronch with no argument runs its dialog; with arguments
// it crunches the programs it is given, as a filter or in place.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "basictext/Types.h"
#include "passes/Answers.h"

namespace gronch {

// A range of protected line numbers, both ends included; a single number
// is a range of one.
struct LineRange {
  LineNumber first = 0;
  LineNumber last = 0;
  friend bool operator==(const LineRange&, const LineRange&) = default;
};

// The operand that names standard input or standard output.
inline constexpr const char* standardStream = "-";

struct CommandLine {
  // Check: as InPlace, but nothing is written; the run tells which files
  // crunching in place would change. Verify: compares two programs.
  enum class Mode { Dialog, Help, Version, Crunch, InPlace, Check, Verify, UsageError };
  Mode mode = Mode::Dialog;

  // The answers that the dialog would have been given: "Y" for each
  // rewriting switched on, protect "Y" when -p was given.
  Answers options;
  std::vector<LineRange> protectedLines;
  bool quiet = false;
  // Prove each crunch before it replaces anything; --no-verify, only for
  // measuring what the proof costs, turns it off.
  bool verify = true;
  // Write the crunched program tokenized, as the interpreter saves it.
  bool tokenized = false;

  // Crunch: input and output ("-" for the standard streams). InPlace and
  // Check: the files to replace or check, in order. Verify: the original as
  // input, the crunched program as output.
  std::string input;
  std::string output = standardStream;
  std::vector<std::string> files;

  // UsageError: what was wrong, without the program name.
  std::string error;
};

// Reads argv with getopt_long. Never exits and never prints.
CommandLine parseCommandLine(int argc, char** argv);

// "100,200,300-350": numbers and ranges of line numbers (0 to 65529),
// separated by commas. False, with a reason, for anything else.
bool parseLineList(const std::string& list, std::vector<LineRange>& ranges, std::string& error);

// The short usage printed after a usage error, the whole help, and the
// version with its copyright and licence, as the GNU coding standards lay
// them out.
const char* usageText();
const char* helpText();
const char* versionText();

}  // namespace gronch
