// SPDX-License-Identifier: MIT
#include "Unprivileged.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include "basictext/Types.h"

namespace gronch::testing {

// Forks, runs step in the child and carries the outcome back as the exit status, so the caller's
// own user, groups and file limit stay as they were. Status 255 stands for a failed setup and
// becomes -1 in the parent; 254 stands for an exception that is no BasicError. The chmod calls
// come before the fork and outlast the child.
int errorCodeInChild(const std::function<void()>& step, bool dropRoot, const std::filesystem::path& dir,
                     const std::filesystem::path& root, long maxOpenFiles) {
  const uid_t nobody = 65534;
  bool becomeNobody = dropRoot && geteuid() == 0;
  if (becomeNobody && !dir.empty() && !root.empty()) {
    // The child must be able to pass through the test's own directories.
    for (auto p = dir; !p.empty(); p = p.parent_path()) {
      struct stat st;
      if (stat(p.c_str(), &st) == 0 && (st.st_mode & 0001) == 0) chmod(p.c_str(), st.st_mode | 0001);
      if (p == root || p == p.parent_path()) break;
    }
  }
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // The groups go before setuid: once root is given up, neither call could succeed.
    if (becomeNobody && (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)) _exit(255);
    if (becomeNobody && !dir.empty() && access(dir.c_str(), X_OK) != 0) _exit(255);
    if (maxOpenFiles >= 0) {
      rlimit limit{static_cast<rlim_t>(maxOpenFiles), static_cast<rlim_t>(maxOpenFiles)};
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(255);
    }
    int code = 0;
    try {
      step();
    } catch (const BasicError& e) {
      code = e.code();
    } catch (...) {
      code = 254;
    }
    _exit(code);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  int code = WEXITSTATUS(status);
  return code == 255 ? -1 : code;
}

}  // namespace gronch::testing
