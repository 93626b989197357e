// SPDX-License-Identifier: MIT
// libFuzzer target: both passes in memory, with the real components and no
// screen (the progress goes to observers that do nothing), on
// arbitrary program text, arbitrary answers and an arbitrary protected list,
// checking after every crunch what a crunch must keep (CrunchInvariants.h),
// that the proof of the crunch accepts every crunch gronch makes, and that
// it refuses the crunch with one of its lines taken out.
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
#include "app/CrunchProof.h"
#include "basictext/BasicText.h"
#include "basictext/Detokenizer.h"
#include "passes/ReferenceScanner.h"
#include "posix/LineReader.h"
#include "tokens/CrunchCheck.h"
#include "tokens/Statements.h"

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

// A text as it is, but for the bytes outside 32..126, written \xNN: a NUL
// would end the report's line.
std::string shown(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (code >= 32 && code < 127) {
      out.push_back(c);
      continue;
    }
    char escape[5];
    std::snprintf(escape, sizeof escape, "\\x%02x", code);
    out += escape;
  }
  return out;
}

[[noreturn]] void fail(const FuzzCase& c, const std::vector<std::string>& faults) {
  std::fprintf(stderr, "answers %s%s%s%s\n", c.options.spaces.c_str(), c.options.remarks.c_str(),
               c.options.combine.c_str(), c.options.protect.c_str());
  for (const auto& line : c.program) std::fprintf(stderr, "input: %s\n", shown(line).c_str());
  for (const auto& f : faults) std::fprintf(stderr, "fault: %s\n", shown(f).c_str());
  std::abort();
}

// Whether the proof of the crunch is asserted for the program:
// - The interpreter loads every line of it. One it does not load ends its
//   loading there (a line with nothing but its number, or a NUL before
//   anything else, one without a number): what the lines after it would do
//   is not the interpreter's to say.
// - No E or D right after a digit or a point is followed by blanks and a
//   sign (40E -5): the blank ends the number there, and the rewriter, which
//   deletes a blank before a sign, makes 40E-5 of it. The proof rightly
//   refuses that; a look back for an exponent at every blank cost the
//   rewriter a fifth of its instructions, for a form that LIST never writes.
bool exponentLetterBeforeBlankAndSign(const Text& line) {
  for (size_t k = 2; k < line.size(); ++k) {
    const char letter = static_cast<char>(line[k - 1] | 0x20);
    const char before = line[k - 2];
    if (line[k] != ' ' || (letter != 'e' && letter != 'd') || !((before >= '0' && before <= '9') || before == '.'))
      continue;
    const size_t sign = line.find_first_not_of(' ', k);
    if (sign != Text::npos && (line[sign] == '+' || line[sign] == '-')) return true;
  }
  return false;
}

bool provable(const std::vector<Text>& program) {
  gronch::TokenizedLine t;
  for (const Text& line : program) {
    if (exponentLetterBeforeBlankAndSign(line)) return false;
    gronch::tokenizeLine(line, t);
    if (t.load == gronch::LineLoad::blank) continue;
    if (t.load != gronch::LineLoad::loads) return false;
  }
  return true;
}

// The mutation the proof must refuse: one output line that holds
// statements taken out (which one, by `choice`). Its statements are then
// missing, whatever the line was.
void expectRefusedWithoutALine(const FuzzCase& c, const std::vector<Text>& output, uint8_t choice) {
  const bool remarksMayGo = c.options.deleteRemarks();
  std::vector<size_t> withStatements;
  std::string statements;
  for (size_t k = 0; k < output.size(); ++k) {
    std::uint16_t number;
    gronch::LineLoad load;
    gronch::readStatementsOfText(output[k], remarksMayGo, statements, nullptr, number, load);
    if (load == gronch::LineLoad::loads && !statements.empty()) withStatements.push_back(k);
  }
  if (withStatements.empty()) return;
  const size_t dropped = withStatements[choice % withStatements.size()];
  gronch::RunState run;
  run.options = c.options;
  for (LineNumber v : c.protect)
    if (!run.protect.offer(v)) break;
  run.protect.orderAscending();
  gronch::CheckRules rules;
  rules.remarksMayGo = remarksMayGo;
  rules.isProtected = gronch::protectedLineTest(run);
  gronch::CrunchCheck check(rules);
  for (const Text& line : c.program)
    if (!line.empty()) check.inputLine(line);
  for (size_t k = 0; k < output.size(); ++k)
    if (k != dropped) check.outputLine(output[k]);
  if (!check.finish())
    fail(c, {"the proof accepts the crunch without its line " + output[dropped]});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const FuzzCase c = decode(data, size);
  if (c.refused) return 0;
  gronch::CrunchResult result;
  const bool loads = provable(c.program);
  try {
    result = gronch::crunchInMemory(c.program, c.options, c.protect, /*prove=*/loads);
  } catch (const gronch::CrunchRefused& e) {
    fail(c, {"the proof refused gronch's crunch: " + e.failureMessage()});
  } catch (const gronch::BasicError& e) {
    // An empty line fails the character check of pass 1; nothing else may fail.
    if (e.code() != gronch::errors::illegalFunctionCall) fail(c, {e.what()});
    return 0;
  } catch (const gronch::NotAsciiProgram&) {
    return 0;  // a first character above ":" ends the program with its message
  }
  const auto faults = gronch::checks::crunchViolations(c.program, result.lines, accepted(c.protect));
  if (!faults.empty()) fail(c, faults);
  if (loads) expectRefusedWithoutALine(c, result.lines, data[size - 1]);
  return 0;
}
