// SPDX-License-Identifier: MIT
// libFuzzer target: both passes in memory, with the real components and no
// screen (the progress goes to observers that do nothing), on
// arbitrary program text, arbitrary answers and an arbitrary protected list,
// checking after every crunch what a crunch must keep (CrunchInvariants.h).
//
// Input layout:
//   byte 0        answers: bit 0 spaces, 1 remarks, 2 combine, 3 protect;
//                 bit 4 numbers the lines 10, 20, 30 ... in front of the text;
//                 bit 5 puts the letters outside strings in lower case, as
//                 a program is often typed
//   byte 1        how many protected numbers follow (taken modulo 64)
//   2 bytes each  the protected numbers, little-endian
//   the rest      the program: lines split at LF, a CR before the LF dropped;
//                 lines over 255 bytes are left out, as no BASIC holds them.
//                 When its first byte is 255 it is a tokenized program file:
//                 decoded, or refused as damaged with error 54 and nothing
//                 else, and its ASCII form framed by the real line reader
// Bits 6 and 7 of byte 0 write the blanks after each line's number as they
// are (0), as nothing (1), as a TAB (2) or as a blank and a TAB (3), as
// programs are also typed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "CrunchInvariants.h"
#include "app/Crunch.h"
#include "basictext/Detokenizer.h"
#include "passes/ReferenceScanner.h"
#include "posix/LineReader.h"

namespace {

using gronch::LineNumber;
using gronch::Text;

struct FuzzCase {
  gronch::Answers options;
  std::vector<LineNumber> protect;  // as typed, only with the protect answer "Y"
  std::vector<Text> program;
  bool refused = false;  // a damaged tokenized program, or a line no reader hands out
};

// The blanks after the line's number written as `form` says.
void respaceAfterNumber(Text& line, int form) {
  static constexpr std::string_view written[] = {"", "", "\t", " \t"};
  size_t digits = 0;
  while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
  if (form == 0 || digits == 0) return;
  size_t blanks = digits;
  while (blanks < line.size() && line[blanks] == ' ') ++blanks;
  line.replace(digits, blanks - digits, written[form]);
}

[[noreturn]] void failDecoding(const std::string& what) {
  std::fprintf(stderr, "fault: tokenized input: %s\n", what.c_str());
  std::abort();
}

// The lines of a tokenized program as the dialog reads them.
void readTokenized(const std::string& file, FuzzCase& c) {
  std::string ascii;
  try {
    ascii = gronch::detokenize(file);
  } catch (const gronch::BasicError& e) {
    if (e.code() != gronch::errors::badFileMode || e.message().empty()) failDecoding(e.what());
    c.refused = true;
    return;
  }
  if (ascii.empty() || ascii.back() != '\x1a') failDecoding("no Ctrl-Z at the end");
  gronch::LineReader reader = gronch::LineReader::fromMemory(ascii);
  try {
    while (!reader.atEnd()) c.program.emplace_back(reader.readLine());
  } catch (const gronch::BasicError& e) {
    if (e.code() != gronch::errors::lineBufferOverflow) failDecoding(e.what());
    c.refused = true;
  }
}

void lowerOutsideStrings(Text& line) {
  bool quoted = false;
  for (char& c : line) {
    if (c == '"') quoted = !quoted;
    if (!quoted && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
}

FuzzCase decode(const uint8_t* data, size_t size) {
  FuzzCase c;
  const uint8_t flags = data[0];
  const auto answer = [&](int bit) { return Text((flags >> bit) & 1 ? "Y" : "N"); };
  c.options.spaces = answer(0);
  c.options.remarks = answer(1);
  c.options.combine = answer(2);
  c.options.protect = answer(3);
  const bool numbered = (flags >> 4) & 1;
  const bool typedInLowerCase = (flags >> 5) & 1;

  size_t pos = 1;
  const size_t count = size > pos ? data[pos++] % 64 : 0;
  std::vector<LineNumber> typed;
  for (size_t i = 0; i < count && pos + 1 < size; ++i, pos += 2)
    typed.push_back(static_cast<LineNumber>(data[pos] | (data[pos + 1] << 8)));
  if (c.options.protectLines()) c.protect = typed;

  const std::string text(reinterpret_cast<const char*>(data + pos), size - pos);
  if (gronch::programFormOf(text) == gronch::ProgramForm::tokenized) {
    readTokenized(text, c);
    return c;
  }
  const int afterNumber = (flags >> 6) & 3;
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    Text line = text.substr(from, end - from);
    from = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (typedInLowerCase) lowerOutsideStrings(line);
    if (numbered) {
      if (line.empty()) continue;  // an empty line only ends the run with error 5
      line = std::to_string(10 * (c.program.size() + 1)) + " " + line;
    }
    respaceAfterNumber(line, afterNumber);
    if (line.size() > static_cast<size_t>(gronch::maxLineLength)) continue;
    c.program.push_back(std::move(line));
  }
  return c;
}

// The numbers the dialog accepts: positive ones up to the first that is not.
std::vector<LineNumber> accepted(const std::vector<LineNumber>& typed) {
  std::vector<LineNumber> a;
  for (LineNumber v : typed) {
    if (!(v > 0)) break;
    a.push_back(v);
  }
  return a;
}

[[noreturn]] void fail(const FuzzCase& c, const std::vector<std::string>& faults) {
  std::fprintf(stderr, "answers %s%s%s%s\n", c.options.spaces.c_str(), c.options.remarks.c_str(),
               c.options.combine.c_str(), c.options.protect.c_str());
  for (const auto& f : faults) std::fprintf(stderr, "fault: %s\n", f.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const FuzzCase c = decode(data, size);
  if (c.refused) return 0;
  gronch::CrunchResult result;
  try {
    result = gronch::crunchInMemory(c.program, c.options, c.protect);
  } catch (const gronch::BasicError& e) {
    // An empty line fails the character check of pass 1; nothing else may fail.
    if (e.code() != gronch::errors::illegalFunctionCall) fail(c, {e.what()});
    return 0;
  } catch (const gronch::NotAsciiProgram&) {
    return 0;  // a first character above ":" ends the program with its message
  }
  const auto faults = gronch::checks::crunchViolations(c.program, result.lines, accepted(c.protect));
  if (!faults.empty()) fail(c, faults);
  return 0;
}
