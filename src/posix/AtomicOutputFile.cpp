// SPDX-License-Identifier: MIT
#include "posix/AtomicOutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "posix/FileErrors.h"
#include "posix/PathLookup.h"
#include "posix/Posix.h"
#include "posix/StandardStreams.h"
#include "posix/Termination.h"

namespace gronch {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t bufferSize = 64 * 1024;

[[noreturn]] void raise(int err, FileStep step) { throw outputError(err, step); }

// The directory a file of path lives in.
fs::path directoryOf(const fs::path& path) {
  fs::path dir = path.parent_path();
  return dir.empty() ? fs::path(".") : dir;
}

// The descriptor that path names, or -1: /dev/stdin, /dev/stdout,
// /dev/stderr, /dev/fd/N and /proc/self/fd/N. Opening such a path anew
// would start writing at the file's beginning, and the file it leads to is
// not the program's to replace.
int descriptorNamed(const std::string& path) {
  if (path.empty() || path[0] != '/') return -1;
  const std::string normal = fs::path(path).lexically_normal().string();
  const std::string_view named[] = {"/dev/stdin", "/dev/stdout", "/dev/stderr"};
  for (int fd = 0; fd <= 2; ++fd)
    if (normal == named[fd]) return fd;
  const std::string own = "/proc/" + std::to_string(getpid()) + "/fd/";
  for (const std::string_view directory : {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"),
                                           std::string_view("/proc/thread-self/fd/"), std::string_view(own)}) {
    if (normal.compare(0, directory.size(), directory) != 0) continue;
    const std::string number = normal.substr(directory.size());
    if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos)
      return -1;
    return std::stoi(number);
  }
  return -1;
}

// What output to a path goes to: the file it replaces, or a descriptor.
struct Target {
  std::string path;     // the links followed
  int descriptor = -1;  // named by the path or by a link on the way
};

// Follows a chain of symbolic links to the file that output to path really
// replaces; the links themselves stay. A dangling link yields the path of
// the file it would create. A descriptor's name ends the chain: the links
// under /proc lead to the file behind it.
Target followLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    if (const int fd = descriptorNamed(path); fd >= 0) return {path, fd};
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return {path};
    char target[4096];
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    if (n < 0) raise(errno, FileStep::create);
    // A relative link is relative to the link's directory; an absolute one
    // replaces the path.
    path = (fs::path(path).parent_path() / std::string_view(target, static_cast<size_t>(n))).string();
  }
  raise(ELOOP, FileStep::create);
}

bool noFreeInodes(const fs::path& directory) {
  struct statvfs vfs;
  return statvfs(directory.c_str(), &vfs) == 0 && vfs.f_files > 0 && vfs.f_favail == 0;
}

// Gives the new file the extended attributes of the file it replaces: its
// ACL (system.posix_acl_access), the user.* attributes, and security.* and
// trusted.* where permitted. One that cannot be copied (not permitted, or
// not supported here) is left behind; that is no failure.
void copyExtendedAttributes(const std::string& from, int toFd) {
  ssize_t size = listxattr(from.c_str(), nullptr, 0);
  if (size <= 0) return;
  std::string names(static_cast<std::size_t>(size), '\0');
  size = listxattr(from.c_str(), names.data(), names.size());
  if (size <= 0) return;
  names.resize(static_cast<std::size_t>(size));
  std::string value;
  for (std::size_t at = 0; at < names.size();) {
    const char* name = names.c_str() + at;
    at += std::strlen(name) + 1;
    ssize_t n = getxattr(from.c_str(), name, nullptr, 0);
    if (n < 0) continue;
    value.resize(static_cast<std::size_t>(n));
    n = getxattr(from.c_str(), name, value.data(), value.size());
    if (n < 0) continue;
    fsetxattr(toFd, name, value.data(), static_cast<std::size_t>(n), 0);
  }
}

// A descriptor of the program's own for the target descriptor fd names.
FileDescriptor duplicate(int fd) {
  // A standard stream closed at the start is open on /dev/null now.
  if (standardStreams::closedAtStart(fd)) throw BasicError(errors::badFileNumber);
  FileDescriptor copy(fcntl(fd, F_DUPFD_CLOEXEC, 0));
  if (!copy) raise(errno, FileStep::create);
  return copy;
}

// Opens a device, FIFO or socket for writing. Opening a FIFO waits for its
// reader, and is woken by a termination signal.
FileDescriptor openDevice(const std::string& path) {
  FileDescriptor fd(retryOnInterrupt([&] {
    termination::checkPoint();
    return ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  }));
  if (!fd) raise(errno, FileStep::create);
  return fd;
}

}  // namespace

AtomicOutputFile::AtomicOutputFile() = default;
AtomicOutputFile::~AtomicOutputFile() = default;

void AtomicOutputFile::open(const std::string& name) {
  abandon();
  if (name.empty()) throw BasicError(errors::badFileName);
  Target target = followLinks(resolvePathCase(name));
  struct stat st;
  const bool exists = target.descriptor < 0 && stat(target.path.c_str(), &st) == 0;
  if (target.descriptor >= 0) {
    openWrittenThrough(duplicate(target.descriptor));
  } else if (exists && S_ISDIR(st.st_mode)) {
    throw BasicError::fromSystem(errors::pathFileAccessError, EISDIR);  // nothing is renamed over a directory
  } else if (exists && !S_ISREG(st.st_mode)) {
    openWrittenThrough(openDevice(target.path));
  } else {
    openReplacing(std::move(target.path), exists ? &st : nullptr);
  }
  if (!buffer_) buffer_.reset(new char[bufferSize]);
  used_ = 0;
  written_ = 0;
  room_ = bufferSize;
}

void AtomicOutputFile::openReplacing(std::string target, const struct stat* existing) {
  replacing_ = existing != nullptr;
  if (replacing_) {
    // A file its user may not write (mode 0444, say) is protected, like a
    // read-only file on a PC disk: it is not replaced. Root may write any.
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 &&
        (errno == EACCES || errno == EPERM || errno == EROFS))
      throw BasicError::fromSystem(errors::writeProtected, errno);
    mode_ = existing->st_mode & 07777;
    uid_ = existing->st_uid;
    gid_ = existing->st_gid;
  }
  // A new file is created as any would be, with the umask or the
  // directory's default ACL applied by the kernel. One that replaces a file
  // is private until it gets that file's mode.
  const fs::path directory = directoryOf(target);
  if (const int err = temporary_.create(directory, replacing_ ? 0600 : 0666)) {
    // No room for one more file: a directory (or disk) with no free inode.
    if (err == ENOSPC && noFreeInodes(directory)) throw BasicError::fromSystem(errors::tooManyFiles, err);
    raise(err, FileStep::create);
  }
  target_ = std::move(target);
}

void AtomicOutputFile::openWrittenThrough(FileDescriptor fd) {
  direct_ = std::move(fd);
  replacing_ = false;
  target_.clear();
}

void AtomicOutputFile::write(std::string_view bytes) {
  if (const int err = writeAll(fd(), bytes)) raise(err, FileStep::write);
}

void AtomicOutputFile::flush() {
  const std::size_t used = used_;
  used_ = 0;
  write(std::string_view(buffer_.get(), used));
  if (direct_) return;
#ifdef __linux__
  // Starts writing what was just written out to the disk, without waiting,
  // so that the fsync at the end finds little left to do. The fsync alone
  // makes the output durable; this only moves the disk's work earlier.
  (void)sync_file_range(temporary_.fd(), static_cast<off64_t>(written_), static_cast<off64_t>(used),
                        SYNC_FILE_RANGE_WRITE);
#endif
  written_ += used;
}

void AtomicOutputFile::writeBytes(std::string_view bytes) {
  if (!isOpen()) throw BasicError(errors::badFileNumber);
  flush();
  write(bytes);
  written_ += bytes.size();
}

void AtomicOutputFile::writeLineSlowly(std::string_view text) {
  if (!isOpen()) throw BasicError(errors::badFileNumber);
  flush();
  if (!bufferLine(text)) {
    write(text);  // a text longer than the buffer goes out as it is
    write("\r\n");
  }
}

void AtomicOutputFile::complete() {
  if (!isOpen()) return;
  room_ = 0;
  flush();
  if (direct_) return;
  const int fd = temporary_.fd();
  if (fsync(fd) != 0) raise(errno, FileStep::sync);
  if (replacing_) {
    // Give the new file the owner and mode of the one it replaces. Changing
    // the owner is allowed to fail (only root may give a file away).
    if (uid_ != geteuid() || gid_ != getegid()) {
      if (fchown(fd, uid_, gid_) != 0) {
        // Keep the group at least, when the user belongs to it.
        if (fchown(fd, static_cast<uid_t>(-1), gid_) != 0) {
        }
      }
    }
    if (fchmod(fd, mode_) != 0) raise(errno, FileStep::write);
    // After the mode: an ACL's mask entry then sets the group bits as they
    // were on the replaced file.
    copyExtendedAttributes(target_, fd);
  }
  if (const int err = temporary_.close()) raise(err, FileStep::close);
}

void AtomicOutputFile::replaceTarget() {
  if (direct_) {
    if (const int err = direct_.close()) raise(err, FileStep::close);
    return;
  }
  if (!temporary_.owns()) return;
  if (const int err = temporary_.renameOver(target_)) raise(err, FileStep::rename);
  // Make the rename itself durable; a failure here no longer loses data.
  FileDescriptor dir = openFile(directoryOf(target_).c_str(), O_RDONLY | O_DIRECTORY);
  if (dir && fsync(dir.get()) != 0) {
    // Not fatal: the data itself is already safe in the renamed file.
  }
}

void AtomicOutputFile::abandon() noexcept {
  room_ = used_ = 0;
  direct_.reset();
  temporary_.remove();
}

}  // namespace gronch
