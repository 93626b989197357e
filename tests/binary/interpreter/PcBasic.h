// SPDX-License-Identifier: MIT
// Runs programs in PC-BASIC, a classic PC BASIC interpreter, headless: the
// program file loaded and run with `pcbasic -n FILE --quit=True`, keyboard
// answers on standard input as a pipe, the printed output captured. Several
// runs go at once, each in a directory of its own that also serves as HOME,
// because the interpreter writes its settings and session files there.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gronch::testing {

struct BasicRun {
  std::string program;   // the program file's bytes, lines ended by CR LF
  std::string keyboard;  // answers, one per line, each ended by a CR
  // Further files beside the program, by name: a program it chains to.
  std::vector<std::pair<std::string, std::string>> files;
  // An original test program, which no change to gronch alters: what the
  // interpreter printed for it is kept in the build directory, by the
  // interpreter's version and the bytes of the program, its answers and
  // its files, and reused while none of them changes.
  bool keep = false;
};

struct BasicOutput {
  std::string printed;  // what the program printed, as written to standard output
  bool timedOut = false;
  int status = -1;
};

// The interpreter's path, when it is installed.
std::optional<std::filesystem::path> findPcBasic();

// Runs every program in a directory of its own under `work`, at most
// `parallel` at a time. Results are in the order of `runs`.
std::vector<BasicOutput> runInPcBasic(const std::filesystem::path& pcbasic,
                                      const std::filesystem::path& work,
                                      const std::vector<BasicRun>& runs, int parallel,
                                      double timeoutSeconds = 60);

// Converts the program file `from` into `to` in dir with
// `pcbasic --convert=MODE`: "B" saves it tokenized, "A" as ASCII. True when
// the interpreter wrote it.
bool convertWithPcBasic(const std::filesystem::path& pcbasic, const std::filesystem::path& dir,
                        char mode, const std::string& from, const std::string& to);

// The output with the line number of every interpreter message that names
// one ("Syntax error in 120") replaced by "#": joined lines move it.
std::string maskMessageLines(const std::string& printed);

}  // namespace gronch::testing
