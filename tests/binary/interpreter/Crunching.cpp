// SPDX-License-Identifier: MIT
#include "Crunching.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "RunGronch.h"

namespace gronch::testing {

namespace {

// Loads BASIC test programs from disk and drives the gronch binary over them through its question
// dialog. A program's lines are joined into CR LF bytes, written to the caller's directory as
// PROG.BAS, crunched with typed answers, and the output file is split back into lines for the
// tests to compare. Nothing is kept between calls except what lies in that directory.
const std::filesystem::path programsDir =
    std::filesystem::path(GRONCH_SOURCE_DIR) / "tests" / "binary" / "interpreter" / "programs";

// A missing file gives an empty list, so a program's optional side files need no check by the
// caller. Only the LF is removed; a CR before it stays in the line.
std::vector<std::string> readLines(const std::filesystem::path& p) {
  std::vector<std::string> lines;
  if (!std::filesystem::exists(p)) return lines;
  std::istringstream in(readFile(p));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string numberAnswer(LineNumber v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

}  // namespace

std::vector<std::string> testProgramNames() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(programsDir))
    if (e.path().extension() == ".bas") names.push_back(e.path().stem().string());
  // Directory order is unspecified; sorting keeps the order of the generated tests stable.
  std::sort(names.begin(), names.end());
  return names;
}

TestProgram loadTestProgram(const std::string& name) {
  TestProgram p;
  p.name = name;
  p.lines = readLines(programsDir / (name + ".bas"));
  p.keyboard = readLines(programsDir / (name + ".in"));
  // std::stod throws on a blank or non-numeric line, so the list must hold one number per line.
  for (const std::string& n : readLines(programsDir / (name + ".protect")))
    p.protect.push_back(std::stod(n));
  if (std::filesystem::is_directory(programsDir / name))
    for (const auto& e : std::filesystem::directory_iterator(programsDir / name))
      p.files.emplace_back(e.path().filename().string(), programFile(readLines(e.path())));
  return p;
}

std::string Answers::label() const {
  return std::string(spaces ? "S" : "-") + (remarks ? "R" : "-") + (combine ? "C" : "-") +
         (protect ? "P" : "-");
}

std::vector<Answers> everyCombination() {
  std::vector<Answers> all;
  // Starting at 1 leaves out the all-"N" set. Bits 8, 4, 2, 1 are spaces, remarks, combine,
  // protect: 10 is 8 + 2, labelled "S-C-".
  for (int bits = 1; bits < 16; ++bits)
    all.push_back({(bits & 8) != 0, (bits & 4) != 0, (bits & 2) != 0, (bits & 1) != 0});
  return all;
}

std::string programFile(const std::vector<Text>& lines) {
  std::string bytes;
  for (const Text& l : lines) bytes += l + "\r\n";
  return bytes;
}

std::vector<Text> splitProgramFile(const std::string& bytes) {
  std::vector<Text> lines;
  size_t from = 0;
  while (from < bytes.size()) {
    size_t end = bytes.find("\r\n", from);
    // Bytes after the last CR LF become a line of their own, while a file that ends in CR LF gets
    // no extra empty line: "10 A\r\n" gives one line.
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(from));
      break;
    }
    lines.push_back(bytes.substr(from, end - from));
    from = end + 2;
  }
  return lines;
}

std::vector<Text> crunchWithGronch(const std::filesystem::path& dir, const std::vector<Text>& lines,
                                   const Answers& answers, const std::vector<LineNumber>& protect,
                                   const std::string& outName) {
  return crunchFileWithGronch(dir, programFile(lines), answers, protect, outName);
}

std::vector<Text> crunchFileWithGronch(const std::filesystem::path& dir, const std::string& file,
                                       const Answers& answers, const std::vector<LineNumber>& protect,
                                       const std::string& outName) {
  writeFile(dir / "PROG.BAS", file);
  const auto yn = [](bool on) { return std::string(on ? "Y" : "N"); };
  std::vector<std::string> typed{"prog", outName, yn(answers.spaces), yn(answers.remarks),
                                 yn(answers.combine), yn(answers.protect)};
  if (answers.protect) {
    for (LineNumber v : protect) typed.push_back(numberAnswer(v));
    // The 0 ends the list of numbers; without it the "N" below would be taken as part of the list.
    typed.push_back("0");
  }
  typed.push_back("N");
  // The parameter hides the function of the same name, hence the full qualification.
  const RunResult r = runGronch(dir, gronch::testing::answers(typed));
  std::string outFile = outName;
  // The dialog writes its output under the upper-case name, so "out" is looked for as OUT.BAS.
  std::transform(outFile.begin(), outFile.end(), outFile.begin(), ::toupper);
  outFile += ".BAS";
  EXPECT_EQ(r.status, 0) << answers.label() << "\n" << r.err;
  EXPECT_FALSE(r.timedOut) << answers.label();
  if (r.status != 0 || !std::filesystem::exists(dir / outFile)) {
    ADD_FAILURE() << "no output for " << answers.label();
    return {};
  }
  return splitProgramFile(readFile(dir / outFile));
}

std::vector<LineNumber> acceptedProtectList(const std::vector<LineNumber>& list) {
  std::vector<LineNumber> accepted;
  for (LineNumber v : list) {
    // Written as a negation so that a NaN would stop the list too. {10, 20, 0, 30} gives {10, 20}.
    if (!(v > 0) || accepted.size() >= 1000) break;
    accepted.push_back(v);
  }
  return accepted;
}

}  // namespace gronch::testing
