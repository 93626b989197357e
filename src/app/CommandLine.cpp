// SPDX-License-Identifier: MIT
#include "app/CommandLine.h"

#include <getopt.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <string_view>

namespace gronch {
namespace {

// The largest line number BASIC accepts.
constexpr long largestLineNumber = 65529;

// The value getopt_long gives for the long options that have no letter.
constexpr int checkOption = 0x100;
// These values lie above 0xFF, so in the switch over getopt_long's result they cannot clash with
// an option letter, with ':' or '?', or with the 1 that stands for an operand.
constexpr int verifyOption = 0x101;
constexpr int noVerifyOption = 0x102;

// The null flag field makes getopt_long return the fourth field, so a long option and its letter
// share one case of the switch. 'V' is missing from shortOptions, so only --version reaches its
// case. The entry of zeros ends the table and must stay last.
const option longOptions[] = {
    {"spaces", no_argument, nullptr, 's'},
    {"remarks", no_argument, nullptr, 'r'},
    {"combine", no_argument, nullptr, 'c'},
    {"all", no_argument, nullptr, 'a'},
    {"protect", required_argument, nullptr, 'p'},
    {"in-place", no_argument, nullptr, 'i'},
    {"check", no_argument, nullptr, checkOption},
    {"quiet", no_argument, nullptr, 'q'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"tokenized", no_argument, nullptr, 't'},
    {"verify", no_argument, nullptr, verifyOption},
    {"no-verify", no_argument, nullptr, noVerifyOption},
    {nullptr, 0, nullptr, 0},
};

// Leading '-' hands the operands over in order, as option 1, instead of
// moving the options in front of them: -i after a file is refused rather
// than turning that file into one to replace. ':' makes a missing argument
// ':' rather than '?', so that the two faults get their own messages.
constexpr const char* shortOptions = "-:srcap:iqht";

// A message put together from its parts. (Chains of operator+ on strings
// draw a false -Wrestrict from GCC 12 at -O3.)
std::string message(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text.append(part);
  return text;
}

// Starts from a fresh CommandLine, so nothing parsed before the fault leaks into the result: the
// caller gets the mode and the message, and defaults for the rest.
CommandLine usageError(std::string message) {
  CommandLine c;
  c.mode = CommandLine::Mode::UsageError;
  c.error = std::move(message);
  return c;
}

// One line number of a list: decimal digits only, no sign, no blanks.
// False with no reason for text that is not a number at all.
bool parseLineNumber(const std::string& text, LineNumber& value, std::string& error) {
  // Refusing empty text here also keeps text.size() - 1 below from wrapping round, and strtol
  // never meets a sign or a blank.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  // Leading zeros count for nothing; more digits than any line number has
  // is out of range without overflowing.
  const std::size_t first = std::min(text.find_first_not_of('0'), text.size() - 1);
  // "000100" has first = 3 and reads as 100. "0000" has no digit but 0, so min picks its last one
  // and the value is 0. "1000000" has seven digits that count and becomes 65530 without strtol;
  // six digits make at most 999999, which fits any long.
  const long n =
      text.size() - first > 6 ? largestLineNumber + 1 : std::strtol(text.c_str() + first, nullptr, 10);
  if (n > largestLineNumber) {
    error = message({"line number ", text, " is above 65529"});
    return false;
  }
  value = static_cast<LineNumber>(n);
  return true;
}

}  // namespace

// Appends to ranges, so repeated -p options add up, and the items before a faulty one stay in it
// on failure. The error must come in empty, as an empty one is taken to mean that no reason was
// given yet. "100,300-350" gives 100 to 100 and 300 to 350.
bool parseLineList(const std::string& list, std::vector<LineRange>& ranges, std::string& error) {
  size_t start = 0;
  for (;;) {
    const size_t comma = list.find(',', start);
    const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos
                                                                          : comma - start);
    // Catches an empty list and a leading, doubled or trailing comma. For "100," start is 4, the
    // length of the list, where substr still gives an empty string instead of throwing.
    if (item.empty()) {
      error = message({"empty item in the line list '", list, "'"});
      return false;
    }
    LineRange range;
    // Only the first dash splits the item. In "1-2-3" the second half is "2-3", which is refused
    // for its dash; "-5" and "5-" fail because one half is empty.
    const size_t dash = item.find('-');
    const bool read = dash == std::string::npos
                          ? parseLineNumber(item, range.first, error)
                          : parseLineNumber(item.substr(0, dash), range.first, error) &&
                                parseLineNumber(item.substr(dash + 1), range.last, error);
    if (!read) {
      // A number above 65529 has already set its own message, which is more exact than this one
      // and is kept.
      if (error.empty()) error = message({"'", item, "' is not a line number or a range"});
      return false;
    }
    if (dash == std::string::npos) range.last = range.first;
    // Equal ends pass, so 300-300 is the same as 300.
    if (range.last < range.first) {
      error = message({"the range ", item, " ends before it starts"});
      return false;
    }
    ranges.push_back(range);
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

// Works in two stages: the loop only gathers flags and operands, and the mode is chosen after it,
// once all of them are known. Help, version and a faulty option return from inside the loop, so
// whichever comes first on the command line wins and the rest is not read.
CommandLine parseCommandLine(int argc, char** argv) {
  CommandLine c;
  if (argc <= 1) return c;  // the dialog

  bool spaces = false, remarks = false, combine = false, protect = false, inPlace = false;
  std::vector<std::string> operands;
  bool check = false;
  // Set by --verify, which compares two programs given as operands. It is not the opposite of
  // --no-verify, which clears c.verify and so makes a batch run build no proof of its crunch.
  bool verifyPair = false;
  opterr = 0;  // the messages are ours, with the program's own name
  optind = 0;  // a full reset, so that parsing can be repeated
  for (;;) {
    const int previous = optind;
    const int opt = getopt_long(argc, argv, shortOptions, longOptions, nullptr);
    if (opt == -1) break;
    switch (opt) {
      case 1: operands.emplace_back(optarg); break;
      case 's': spaces = true; break;
      case 'r': remarks = true; break;
      case 'c': combine = true; break;
      case 'a': spaces = remarks = combine = true; break;
      case 'i':
        if (!operands.empty()) return usageError("-i must come before the FILEs it replaces");
        inPlace = true;
        break;
      case checkOption: check = true; break;
      case 'q': c.quiet = true; break;
      case 't': c.tokenized = true; break;
      case verifyOption: verifyPair = true; break;
      case noVerifyOption: c.verify = false; break;
      case 'p': {
        std::string error;
        if (!parseLineList(optarg, c.protectedLines, error)) return usageError(error);
        protect = true;
        break;
      }
      case 'h': c.mode = CommandLine::Mode::Help; return c;
      case 'V': c.mode = CommandLine::Mode::Version; return c;
      case ':':
        // The message can name -p outright, as it is the one option in the tables that takes an
        // argument.
        return usageError("option -p/--protect needs a LIST of line numbers");
      default: {
        // The argument just read: a long option always moves optind past
        // itself, a cluster of short options only after its last letter.
        const std::string arg = argv[optind > previous ? optind - 1 : optind];
        if (arg.rfind("--", 0) == 0) {
          const std::string name = arg.substr(0, arg.find('='));
          // getopt_long leaves optopt at 0 for a long name it does not know, and sets it to the
          // option's value when a known one is given an argument it does not take, as in
          // --quiet=1. The name is cut at '=' so that the message shows the option alone.
          if (optopt != 0) return usageError(message({"option '", name, "' takes no argument"}));
          return usageError(message({"unknown option '", name, "'"}));
        }
        return usageError(message({"unknown option '-", std::string(1, static_cast<char>(optopt)), "'"}));
      }
    }
  }

  // No rewriting asked for: all three, as -a.
  if (!spaces && !remarks && !combine) spaces = remarks = combine = true;
  // The flags become the "Y" or "N" texts that Answers holds. -p is not among the three tested
  // above, so -p 100 with no other option still turns on spaces, remarks and combine.
  auto answer = [](bool on) { return Text(on ? "Y" : "N"); };
  c.options = Answers{answer(spaces), answer(remarks), answer(combine), answer(protect)};

  // Must come before the checks below, which count and test all operands together. As shortOptions
  // keeps getopt_long from reordering argv, optind here is either argc or the first argument after
  // "--".
  operands.insert(operands.end(), argv + optind, argv + argc);  // those after "--"
  for (const std::string& name : operands)
    if (name.empty()) return usageError("empty file name");
  // Tested before -i and --check, so --verify decides the mode when they are given together.
  // c.input then holds ORIGINAL and c.output holds CRUNCHED.
  if (verifyPair) {
    if (operands.size() != 2) return usageError("--verify needs an ORIGINAL and a CRUNCHED program");
    c.mode = CommandLine::Mode::Verify;
    c.input = operands[0];
    c.output = operands[1];
    return c;
  }
  if (inPlace || check) {
    // With both -i and --check given, --check wins here and in the mode below, so the run that
    // only reports is chosen over the one that replaces files.
    const char* option = check ? "--check" : "-i";
    if (operands.empty()) return usageError(message({option, " needs at least one FILE"}));
    for (const std::string& f : operands)
      if (f == standardStream)
        return usageError(message({option, check ? " cannot check" : " cannot replace", " standard input"}));
    c.mode = check ? CommandLine::Mode::Check : CommandLine::Mode::InPlace;
    c.files = std::move(operands);
    return c;
  }
  // Reached by options alone, such as -q: the dialog starts only when there are no arguments at
  // all.
  if (operands.empty()) return usageError("no INPUT given");
  if (operands.size() > 2) return usageError(message({"more than INPUT and OUTPUT given: '", operands[2], "'"}));
  c.mode = CommandLine::Mode::Crunch;
  c.input = operands[0];
  // With a single operand c.output keeps the default that CommandLine gives it.
  if (operands.size() == 2) c.output = operands[1];
  return c;
}

const char* usageText() {
  return "Usage: gronch [OPTION]... INPUT [OUTPUT]\n"
         "  or:  gronch [OPTION]... -i|--check FILE...\n"
         "Try 'gronch --help' for more information.\n";
}

// Written by hand, so a change to longOptions, shortOptions or the rules in parseCommandLine has
// to be repeated here. GRONCH_BUG_ADDRESS must expand to a string literal, as it is joined to its
// neighbours at compile time.
const char* helpText() {
  return "Usage: gronch                              run the full-screen dialog\n"
         "  or:  gronch [OPTION]... INPUT [OUTPUT]   crunch one program\n"
         "  or:  gronch [OPTION]... -i FILE...       crunch each FILE in place\n"
         "  or:  gronch [OPTION]... --check FILE...  tell which FILEs -i would change\n"
         "  or:  gronch --verify ORIGINAL CRUNCHED   tell if CRUNCHED reads as ORIGINAL\n"
         "\n"
         "Compacts a BASIC program, saved as ASCII text or tokenized: deletes blanks\n"
         "and remarks and joins lines, and keeps every line the program jumps to at\n"
         "the start of a line. String literals and DATA statements are never touched.\n"
         "The output is ASCII text, or tokenized with -t.\n"
         "\n"
         "Options:\n"
         "  -s, --spaces        delete the blanks that no token needs\n"
         "  -r, --remarks       delete REM and ' remarks\n"
         "  -c, --combine       join each line that nothing jumps to onto the one before\n"
         "  -a, --all           all three; the default when none of -s, -r, -c is given\n"
         "  -p, --protect LIST  copy these lines unchanged; LIST holds line numbers and\n"
         "                      ranges separated by commas, as in 100,200,300-350\n"
         "  -i, --in-place      replace each FILE by its crunched program; a FILE that\n"
         "                      crunching leaves as it is stays untouched\n"
         "      --check         write nothing; name each FILE that -i would change\n"
         "  -t, --tokenized     write the crunched program tokenized, as the interpreter\n"
         "                      saves it; with -s its tokens also lose the blanks only\n"
         "                      the ASCII form needs\n"
         "  -q, --quiet         print no summary line\n"
         "  -h, --help          display this help and exit\n"
         "      --version       output version information and exit\n"
         "\n"
         "INPUT and OUTPUT are paths; a path that does not exist is looked up\n"
         "ignoring case. '-', or no OUTPUT, is standard output; '-' as INPUT is\n"
         "standard input. A file is written under a temporary name and renamed over\n"
         "OUTPUT only when it is complete, so OUTPUT may be INPUT. Unless -q is\n"
         "given, a summary line for each program goes to standard error.\n"
         "\n"
         "Before the output replaces anything, gronch reads it as the interpreter\n"
         "would and compares it with the input: a crunch that does not read the same\n"
         "is refused, with the first difference, and nothing is written.\n"
         "\n"
         "Without arguments gronch asks for the names and the answers in its\n"
         "full-screen dialog, as it always has.\n"
         "\n"
         "Exit status: 0 on success, 1 when a program failed or --check found a FILE\n"
         "that -i would change, 2 for a usage error.\n"
         "\n"
         "The manual page gronch(1) describes the rules.\n"
         "Report bugs to: " GRONCH_BUG_ADDRESS "\n";
}

// GRONCH_VERSION has to be a string literal too, for the same joining.
const char* versionText() {
  return "gronch " GRONCH_VERSION "\n"
         "Copyright (C) 2026 the gronch developers\n"
         "License MIT: <https://opensource.org/licenses/MIT>\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace gronch
