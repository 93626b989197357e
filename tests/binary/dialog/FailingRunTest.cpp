// SPDX-License-Identifier: MIT
// The failures that end a headless run: the error trap's message, status 1
// and no output.
#include <gtest/gtest.h>

#include "GronchRun.h"

namespace gronch::testing {
namespace {

using FailingRun = GronchRun;

// Feeds one bad program after another through the dialog with the pass-through options, so no
// crunching option plays a part in the failure. Every case starts with an old OUT.BAS in place;
// its bytes and the directory listing then show that the failed run neither replaced it nor left
// another file behind.
struct EndingCase {
  const char* name;
  std::string program;
  std::string message;
};

TEST_F(FailingRun, EndsWithTheMessageStatusOneAndNoOutput) {
  // Each empty line here has a numbered line after it. The long line is 7 + 294 = 301 bytes.
  const EndingCase cases[] = {
      {"empty first line", "\r\n10 PRINT\r\n", "***** ERROR ***** BASIC error=  5"},
      {"empty later line", "10 PRINT\r\n\r\n20 END\r\n", "***** ERROR ***** BASIC error=  5"},
      {"empty lines before the last", "10 PRINT\r\n\r\n\r\n20 END", "***** ERROR ***** BASIC error=  5"},
      {"first character a letter", "REM A PROGRAM\r\n10 END\r\n",
       "**** 'IN.BAS' is not an ASCII file ****"},
      {"a line over 255 bytes", "10 PRINT\r\n20 REM " + std::string(294, 'x') + "\r\n",
       "***** ERROR ***** BASIC error=  23"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(dir / "IN.BAS", c.program);
    writeFile(dir / "OUT.BAS", "old output\r\n");
    RunResult r = dialog("in", "out");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.message + "\n");
    EXPECT_EQ(readFile(dir / "OUT.BAS"), "old output\r\n");
    EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"IN.BAS", "OUT.BAS"}));
  }
}

}  // namespace
}  // namespace gronch::testing
