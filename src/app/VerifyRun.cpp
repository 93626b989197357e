#include "app/VerifyRun.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "app/ErrorTrap.h"
#include "basictext/FileErrors.h"
#include "basictext/LineReader.h"
#include "basictext/PathLookup.h"
#include "basictext/Posix.h"
#include "tokens/CrunchCheck.h"
#include "tokens/ProgramImage.h"

namespace gronch {
namespace {

// The whole file; throws BasicError with the file error's number.
std::string readWhole(const std::string& path) {
  FileDescriptor fd(open(resolvePathCase(path).c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) throw BasicError(inputErrorCode(errno));
  std::string bytes;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = retryOnInterrupt([&] { return read(fd.get(), buffer, sizeof buffer); });
    if (n < 0) throw BasicError(inputErrorCode(errno));
    if (n == 0) return bytes;
    bytes.append(buffer, static_cast<size_t>(n));
  }
}

// Feeds the lines of a program file to the check, as its input or output.
void feed(const std::string& file, CrunchCheck& check, bool asInput) {
  if (!file.empty() && static_cast<unsigned char>(file[0]) == 0xFE)
    throw BasicError(errors::badFileMode, "A protected program");
  if (!file.empty() && static_cast<unsigned char>(file[0]) == 0xFF) {
    std::vector<TokenizedLine> lines;
    if (!readTokenizedProgram(file, lines))
      throw BasicError(errors::badFileMode, "The tokenized program is cut short");
    for (const TokenizedLine& line : lines) {
      if (asInput)
        check.inputTokens(line);
      else
        check.outputTokens(line);
    }
    return;
  }
  LineReader reader = LineReader::fromMemory(file);
  while (!reader.atEnd()) {
    const std::string_view line = reader.readLine();
    if (asInput)
      check.inputLine(line);
    else
      check.outputLine(line);
  }
}

}  // namespace

int runVerify(const CommandLine& c, std::FILE* messages) {
  const std::string* concerned = &c.input;
  try {
    const std::string original = readWhole(c.input);
    concerned = &c.output;
    const std::string crunched = readWhole(c.output);
    CrunchCheck check(CheckRules{true, {}});
    concerned = &c.input;
    feed(original, check, true);
    concerned = &c.output;
    feed(crunched, check, false);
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
