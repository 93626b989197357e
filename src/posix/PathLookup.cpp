// SPDX-License-Identifier: MIT
#include "posix/PathLookup.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string_view>

namespace gronch {
namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

// The name in dir that component means: itself when such an entry exists,
// else the smallest (by byte) entry equal to it ignoring ASCII case, else
// nothing.
bool findEntry(const std::string& dir, const std::string& component, std::string& found) {
  struct stat st;
  if (lstat((std::filesystem::path(dir) / component).c_str(), &st) == 0) {
    found = component;
    return true;
  }
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return false;
  bool any = false;
  while (dirent* e = readdir(d)) {
    std::string_view name(e->d_name);
    if (!equalIgnoringAsciiCase(name, component)) continue;
    // std::string compares with char_traits<char>, which orders as unsigned bytes.
    if (!any || name.compare(found) < 0) found.assign(name);
    any = true;
  }
  closedir(d);
  return any;
}

// The directory that a resolved prefix such as "a/b/" or "/" names; "" for
// the current directory.
std::string directoryOf(const std::string& prefix) {
  size_t end = prefix.size();
  while (end > 0 && prefix[end - 1] == '/') --end;
  if (end == 0) return prefix.empty() ? std::string() : std::string("/");
  return prefix.substr(0, end);
}

}  // namespace

std::string resolvePathCase(const std::string& path) {
  // result grows component by component; it is always the directory in
  // which the next component is looked up ("" meaning the current one).
  std::string result;
  size_t pos = 0;
  if (!path.empty() && path[0] == '/') {
    while (pos < path.size() && path[pos] == '/') ++pos;
    result.assign(path, 0, pos);
  }
  while (pos < path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    std::string component = path.substr(pos, end - pos);

    std::string found;
    if (component == "." || component == "..") {
      found = component;
    } else if (!findEntry(directoryOf(result), component, found)) {
      // Nothing matches: this component and the rest stay as typed.
      result.append(path, pos, std::string::npos);
      return result;
    }
    result += found;
    // Keep the separators exactly as given (including a trailing one).
    size_t next = end;
    while (next < path.size() && path[next] == '/') ++next;
    result.append(path, end, next - end);
    pos = next;
  }
  return result;
}

}  // namespace gronch
