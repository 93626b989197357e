// SPDX-License-Identifier: MIT
// Shared fixture of the headless end-to-end tests: a temporary directory to
// run gronch in, and the answers that pass a program through unchanged.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RunGronch.h"

namespace gronch::testing {

// "X" is not "N", so the run is not the nothing-to-do case, yet no option is
// on: every line comes out as it went in, plus one empty line at the end.
inline const std::vector<std::string> passThrough = {"X", "N", "N", "N"};

class GronchRun : public ::testing::Test {
 protected:
  // Answers: input name, output name, the four options, then extra lines
  // (protected numbers, the completion key).
  RunResult dialog(const std::string& in, const std::string& out,
                   const std::vector<std::string>& options = passThrough,
                   const std::vector<std::string>& more = {"N"}) {
    std::vector<std::string> lines = {in, out};
    lines.insert(lines.end(), options.begin(), options.end());
    lines.insert(lines.end(), more.begin(), more.end());
    return runGronch(dir.path(), answers(lines));
  }

  static std::string crlf(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
  }

  TempDir dir;
};

}  // namespace gronch::testing
