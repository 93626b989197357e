// SPDX-License-Identifier: MIT
// Runs the real gronch binary headless: answers piped to standard input,
// standard output and standard error captured, in a working directory of the
// test's choice. Also a temporary directory that removes itself.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace gronch::testing {

struct RunResult {
  int status = -1;       // exit status, or 128 + signal number
  std::string out;       // standard output: the final screen, headless
  std::string err;       // standard error
  bool timedOut = false;
  // Row r (1-based) of the printed final screen, "" past its end.
  std::string screenRow(int r) const;
};

// Runs `binary args...` in dir with input on standard input. Kills it after
// timeoutSeconds. Standard input is a pipe closed after the input is written.
RunResult runGronch(const std::filesystem::path& dir, const std::string& input,
                    const std::vector<std::string>& args = {}, double timeoutSeconds = 30,
                    const std::string& binary = GRONCH_BINARY);

// The dialog's answers as typed lines, each followed by LF.
std::string answers(const std::vector<std::string>& lines);

// A fresh directory under TMPDIR (or /tmp), removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& p);
void writeFile(const std::filesystem::path& p, const std::string& bytes);
// Names of the entries of dir, sorted.
std::vector<std::string> listDir(const std::filesystem::path& dir);

}  // namespace gronch::testing
