// SPDX-License-Identifier: MIT
#include "TokenizedFixtures.h"

#include <sstream>
#include <stdexcept>

#include "RunGronch.h"

namespace gronch::testing {

// Builds the text expected for a tokenized fixture from its .asc file and a tab-separated table of
// fixture name, line number, listed constant and written one. Rows for other fixtures are passed
// over; the rest are applied one after another to the same text.
const std::filesystem::path& tokenizedFixtureDir() {
  static const std::filesystem::path dir =
      std::filesystem::path(GRONCH_SOURCE_DIR) / "tests" / "unit" / "basictext" / "tokenized";
  return dir;
}

std::string gronchAsciiOf(const std::string& name) {
  std::string ascii = readFile(tokenizedFixtureDir() / (name + ".asc"));
  std::istringstream changes(readFile(tokenizedFixtureDir() / "exact-constants.txt"));
  for (std::string row; std::getline(changes, row);) {
    if (row.empty() || row[0] == '#') continue;
    std::istringstream fields(row);
    std::string fixture, line, listed, written;
    std::getline(fields, fixture, '\t');
    std::getline(fields, line, '\t');
    std::getline(fields, listed, '\t');
    std::getline(fields, written, '\t');
    if (fixture != name) continue;
    // Within that line only: the same text may be exact elsewhere.
    const size_t found = ("\n" + ascii).find("\n" + line + " ");
    // The newline put in front lets the first line match too and shifts positions by one, so found
    // is already the line's own offset in ascii.
    const size_t start = found, end = ascii.find("\r\n", start);
    if (found == std::string::npos || end == std::string::npos)
      throw std::runtime_error("no line " + line + " in " + name);
    for (size_t at = ascii.find(listed, start); at != std::string::npos && at < end;
         at = ascii.find(listed, at + written.size())) {
      ascii.replace(at, listed.size(), written);
    }
  }
  return ascii;
}

}  // namespace gronch::testing
