// SPDX-License-Identifier: MIT
#include "app/VerifyRun.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "app/ErrorTrap.h"
#include "basictext/Detokenizer.h"
#include "posix/FileErrors.h"
#include "posix/LineReader.h"
#include "posix/PathLookup.h"
#include "posix/Posix.h"
#include "tokens/CrunchCheck.h"
#include "tokens/ProgramImage.h"
#include "tokens/Tokenizer.h"

namespace gronch {
namespace {

// The whole file; throws BasicError with the file error's number.
std::string readWhole(const std::string& path) {
  FileDescriptor fd(open(resolvePathCase(path).c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) throw BasicError(inputErrorCode(errno));
  std::string bytes;
  char buffer[64 * 1024];
  for (;;) {
    // One read may return fewer bytes than the buffer holds, so only a return of 0 ends the loop.
    // An error midway throws and drops the bytes gathered so far.
    const ssize_t n = retryOnInterrupt([&] { return read(fd.get(), buffer, sizeof buffer); });
    if (n < 0) throw BasicError(inputErrorCode(errno));
    if (n == 0) return bytes;
    bytes.append(buffer, static_cast<size_t>(n));
  }
}

// The program a file holds once the interpreter has loaded it: its lines by
// number, the later of two with one number, up to the first line that does
// not load. A tokenized file holds a loaded program already.
std::map<std::uint16_t, TokenizedLine> loaded(const std::string& file) {
  const ProgramForm form = programFormOf(file);
  if (form == ProgramForm::protectedProgram) throw BasicError(errors::badFileMode, "A protected program");
  std::map<std::uint16_t, TokenizedLine> lines;
  if (form == ProgramForm::tokenized) {
    std::vector<TokenizedLine> all;
    if (!readTokenizedProgram(file, all))
      throw BasicError(errors::badFileMode, "The tokenized program is cut short");
    // Assignment replaces an earlier line of the same number, where insert would keep it: 20, 10,
    // 20 leaves 10 and the second 20, in that order.
    for (TokenizedLine& line : all) lines[line.number] = std::move(line);
    return lines;
  }
  LineReader reader = LineReader::fromMemory(file);
  TokenizedLine line;
  while (!reader.atEnd()) {
    tokenizeLine(reader.readLine(), line);
    if (line.load == LineLoad::blank) continue;
    // Ends the program without an error: after 10, 20 and a line that does not load, a following
    // 30 is ignored.
    if (line.load != LineLoad::loads) break;
    // Copied, not moved, because the next tokenizeLine call is handed the same object.
    lines[line.number] = line;
  }
  return lines;
}

}  // namespace

int runVerify(const CommandLine& c, std::FILE* messages) {
  // The file the current step works on, which the catch block names. It has to be set before each
  // step that can throw, and lives outside the try so that the handler can see it.
  const std::string* concerned = &c.input;
  try {
    const std::string original = readWhole(c.input);
    concerned = &c.output;
    const std::string crunched = readWhole(c.output);
    CrunchCheck check(CheckRules{true, {}});
    // Back to the input: both files are read before either is loaded, so an unreadable output is
    // reported ahead of an input that is protected or cut short.
    concerned = &c.input;
    for (const auto& [number, line] : loaded(original)) check.inputTokens(line);
    concerned = &c.output;
    for (const auto& [number, line] : loaded(crunched)) check.outputTokens(line);
    if (const auto failure = check.finish()) {
      std::fprintf(messages, "gronch: %s: %s\n", c.output.c_str(), failure->message().c_str());
      return 1;
    }
    if (!c.quiet)
      std::fprintf(messages, "gronch: %s reads the same as %s\n", c.output.c_str(), c.input.c_str());
    return 0;
  } catch (const BasicError& e) {
    std::fprintf(messages, "gronch: %s: %s\n", concerned->c_str(),
                 ErrorTrap::reportFor(e.code(), e.message()).c_str());
    return 1;
  }
}

}  // namespace gronch
