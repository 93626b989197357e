// SPDX-License-Identifier: MIT
#include "PcBasic.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <stdexcept>
#include <thread>

#include "RunGronch.h"
#include "posix/Posix.h"

extern char** environ;

namespace gronch::testing {

namespace {

struct Running {
  pid_t pid = -1;
  size_t index = 0;
  std::chrono::steady_clock::time_point deadline;
};

std::filesystem::path runDir(const std::filesystem::path& work, size_t i) {
  return work / ("run" + std::to_string(i));
}

// Starts the interpreter with args in dir, which is also its HOME;
// standard input from `in`, standard output and standard error to files there.
pid_t spawnIn(const std::filesystem::path& pcbasic, const std::filesystem::path& dir,
              const std::vector<std::string>& args, int in);

// Starts one interpreter with its program written to P.BAS in its directory;
// standard output and standard error go to files there.
pid_t start(const std::filesystem::path& pcbasic, const std::filesystem::path& dir,
            const BasicRun& run) {
  std::filesystem::create_directories(dir);
  writeFile(dir / "P.BAS", run.program);
  for (const auto& [name, bytes] : run.files) writeFile(dir / name, bytes);

  int in[2];
  // Both ends close in the child; its standard input is a duplicate.
  if (pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  const pid_t pid = spawnIn(pcbasic, dir, {"-n", "P.BAS", "--quit=True"}, in[0]);
  close(in[0]);
  if (pid < 0) {
    close(in[1]);
    throw std::runtime_error("cannot start " + pcbasic.string());
  }
  // The answers are short: they fit in the pipe at once.
  signal(SIGPIPE, SIG_IGN);
  writeAll(in[1], run.keyboard);  // an interpreter that ended early reads no more
  close(in[1]);
  return pid;
}

pid_t spawnIn(const std::filesystem::path& pcbasic, const std::filesystem::path& dir,
              const std::vector<std::string>& args, int in) {
  const std::string outPath = (dir / "stdout").string(), errPath = (dir / "stderr").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());

  // The caller's environment, with HOME and TMPDIR moved into the directory.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string_view v(*e);
    if (!v.starts_with("HOME=") && !v.starts_with("TMPDIR=") && !v.starts_with("XDG_"))
      env.emplace_back(v);
  }
  env.push_back("HOME=" + dir.string());
  env.push_back("TMPDIR=" + dir.string());
  std::vector<char*> envp;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::string exe = pcbasic.string();
  std::vector<std::string> all{exe};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// The interpreter's own account of its version, read once.
std::string versionOf(const std::filesystem::path& pcbasic, const std::filesystem::path& home) {
  static std::string version;
  if (!version.empty()) return version;
  std::filesystem::create_directories(home);
  const std::string command =
      "HOME='" + home.string() + "' '" + pcbasic.string() + "' --version 2>/dev/null";
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[256];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) version.append(buffer, n);
    pclose(p);
  }
  if (version.empty()) version = "unknown";
  return version;
}

// Kept outputs live in the build directory, one file per run: its key in
// full (so that two keys never share an output), then the printed bytes.
const std::filesystem::path keptDir = std::filesystem::path(GRONCH_BUILD_DIR) / "pcbasic-kept";

std::string keyOf(const std::string& version, const BasicRun& run) {
  std::string key = version + '\0' + run.program + '\0' + run.keyboard;
  for (const auto& [name, bytes] : run.files) key += '\0' + name + '\0' + bytes;
  return key;
}

// FNV-1a: the same name for the same key in every build.
std::string fileNameOf(const std::string& key) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : key) h = (h ^ c) * 1099511628211ull;
  char name[32];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(h));
  return name;
}

std::optional<std::string> keptOutput(const std::string& key) {
  const auto file = keptDir / fileNameOf(key);
  if (!std::filesystem::exists(file)) return std::nullopt;
  const std::string bytes = readFile(file);
  const std::string header = std::to_string(key.size()) + '\n';
  if (bytes.compare(0, header.size(), header) != 0 ||
      bytes.compare(header.size(), key.size(), key) != 0)
    return std::nullopt;
  return bytes.substr(header.size() + key.size());
}

// Written aside and renamed, as tests running side by side may keep the same run.
void keepOutput(const std::string& key, const std::string& printed) {
  std::filesystem::create_directories(keptDir);
  const auto file = keptDir / fileNameOf(key);
  const auto temporary = keptDir / (fileNameOf(key) + "." + std::to_string(getpid()));
  writeFile(temporary, std::to_string(key.size()) + '\n' + key + printed);
  std::filesystem::rename(temporary, file);
}

}  // namespace

std::optional<std::filesystem::path> findPcBasic() {
  const char* path = getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t from = 0;
  while (from <= dirs.size()) {
    size_t to = dirs.find(':', from);
    if (to == std::string::npos) to = dirs.size();
    std::filesystem::path candidate = std::filesystem::path(dirs.substr(from, to - from)) / "pcbasic";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    from = to + 1;
  }
  return std::nullopt;
}

std::vector<BasicOutput> runInPcBasic(const std::filesystem::path& pcbasic,
                                      const std::filesystem::path& work,
                                      const std::vector<BasicRun>& runs, int parallel,
                                      double timeoutSeconds) {
  std::vector<BasicOutput> results(runs.size());
  std::vector<std::string> keys(runs.size());
  for (size_t i = 0; i < runs.size(); ++i) {
    if (!runs[i].keep) continue;
    keys[i] = keyOf(versionOf(pcbasic, keptDir / "home"), runs[i]);
    if (std::optional<std::string> printed = keptOutput(keys[i])) {
      results[i].printed = std::move(*printed);
      results[i].status = 0;
      keys[i].clear();  // nothing to keep again
    }
  }
  const auto needsRun = [&](size_t i) { return !runs[i].keep || !keys[i].empty(); };

  std::vector<Running> running;
  size_t next = 0;
  const auto timeout = std::chrono::milliseconds(static_cast<long>(timeoutSeconds * 1000));
  while (next < runs.size() && !needsRun(next)) ++next;
  while (next < runs.size() || !running.empty()) {
    while (next < runs.size() && static_cast<int>(running.size()) < parallel) {
      running.push_back({start(pcbasic, runDir(work, next), runs[next]), next,
                         std::chrono::steady_clock::now() + timeout});
      ++next;
      while (next < runs.size() && !needsRun(next)) ++next;
    }
    for (auto it = running.begin(); it != running.end();) {
      int status = 0;
      const pid_t done = waitpid(it->pid, &status, WNOHANG);
      if (done == 0 && std::chrono::steady_clock::now() > it->deadline) {
        kill(it->pid, SIGKILL);
        waitpid(it->pid, &status, 0);
        results[it->index].timedOut = true;
      } else if (done == 0) {
        ++it;
        continue;
      }
      BasicOutput& r = results[it->index];
      r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      r.printed = readFile(runDir(work, it->index) / "stdout");
      // Only a run that ended by itself is kept.
      if (runs[it->index].keep && !r.timedOut && r.status == 0) keepOutput(keys[it->index], r.printed);
      it = running.erase(it);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return results;
}

bool convertWithPcBasic(const std::filesystem::path& pcbasic, const std::filesystem::path& dir,
                        char mode, const std::string& from, const std::string& to) {
  const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t pid =
      spawnIn(pcbasic, dir, {std::string("--convert=") + mode, from, to}, in);
  close(in);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && std::filesystem::exists(dir / to);
}

std::string maskMessageLines(const std::string& printed) {
  static const std::regex inLine("([a-z]) in [0-9]+");
  return std::regex_replace(printed, inLine, "$1 in #");
}

}  // namespace gronch::testing
