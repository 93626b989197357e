// SPDX-License-Identifier: MIT
// Bash completes gronch's options once gronch is installed as the README has
// it, under ~/.local: a real interactive bash with bash-completion on a
// pseudo-terminal, TAB typed as a user types it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "PtyTerminal.h"
#include "RunGronch.h"

namespace gronch::testing {
namespace {

namespace fs = std::filesystem;

const fs::path bashCompletion = "/usr/share/bash-completion/bash_completion";

TEST(BashCompletion, CompletesTheOptionsOfAGronchInstalledUnderLocal) {
  ASSERT_TRUE(fs::exists(bashCompletion)) << "bash-completion is not installed";
  TempDir home;
  const std::string install = "'" CMAKE_COMMAND "' --install '" GRONCH_BUILD_DIR "' --prefix '" +
                              (home / ".local").string() + "' >/dev/null";
  ASSERT_EQ(std::system(install.c_str()), 0) << install;
  // As a user's own .bashrc on Debian has it; every candidate listed at the
  // first TAB.
  writeFile(home / ".bashrc", "PS1='$ '\n"
                              "PATH=$HOME/.local/bin:/usr/bin:/bin\n"
                              "source " + bashCompletion.string() + "\n"
                              "bind 'set show-all-if-ambiguous on'\n"
                              "bind 'set bell-style none'\n");
  writeFile(home / "sample.bas", "10 PRINT\r\n");

  TerminalSetup setup;
  setup.columns = 100;
  PtyTerminal bash(home.path(), setup, "/bin/bash");
  ASSERT_TRUE(bash.waitForText("$")) << bash.dump();

  const struct {
    const char* typed;
    const char* shown;
  } cases[] = {
      {"gronch --ch\t", "$ gronch --check"},
      {"gronch --in\t", "$ gronch --in-place"},
      {"gronch -sr --pro\t", "$ gronch -sr --protect"},
      // A list of line numbers follows -p: nothing is offered.
      {"gronch -p \tX", "$ gronch -p X"},
      // Anything else is a file name.
      {"gronch -q sam\t", "$ gronch -q sample.bas"},
  };
  for (const auto& c : cases) {
    bash.type("\x15");  // an empty line to start from
    bash.type(c.typed);
    EXPECT_TRUE(bash.waitForText(c.shown, 10)) << c.typed << "\n" << bash.dump();
  }
  // All options at once, from the installed gronch's own --help.
  bash.type("\x15gronch -\t");
  for (const char* option : {"--all", "--check", "--combine", "--help", "--in-place", "--protect",
                             "--quiet", "--remarks", "--spaces", "--version", "-a", "-q"})
    EXPECT_TRUE(bash.waitForText(option, 10)) << option << "\n" << bash.dump();

  bash.type("\x15" "exit\r");
  EXPECT_EQ(bash.waitExit(), 0);
}

}  // namespace
}  // namespace gronch::testing
