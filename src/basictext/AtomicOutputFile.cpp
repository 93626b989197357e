#include "basictext/AtomicOutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "basictext/FileErrors.h"
#include "basictext/PathLookup.h"
#include "basictext/Posix.h"

namespace gronch {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t bufferSize = 64 * 1024;

[[noreturn]] void raise(int err, FileStep step) { throw BasicError(outputErrorCode(err, step)); }

// The directory a file of path lives in.
fs::path directoryOf(const fs::path& path) {
  fs::path dir = path.parent_path();
  return dir.empty() ? fs::path(".") : dir;
}

// Follows a chain of symbolic links to the file that output to path really
// replaces; the links themselves stay. A dangling link yields the path of
// the file it would create.
std::string followLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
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
// trusted.* where permitted, as cp -a does. One that cannot be copied (not
// permitted, or not supported here) is left behind; that is no failure.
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

mode_t currentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

AtomicOutputFile::AtomicOutputFile() = default;
AtomicOutputFile::~AtomicOutputFile() = default;

void AtomicOutputFile::open(const std::string& name) {
  abandon();
  std::string target = followLinks(resolvePathCase(name));
  struct stat st;
  if (stat(target.c_str(), &st) == 0) {
    // Only a plain file is replaced; renaming over a directory or a device
    // would be wrong or fail late.
    if (!S_ISREG(st.st_mode)) throw BasicError(errors::pathFileAccessError);
    // A file its user may not write (mode 0444, say) is protected, like a
    // read-only file on a PC disk: it is not replaced. Root may write any.
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 &&
        (errno == EACCES || errno == EPERM || errno == EROFS))
      throw BasicError(errors::writeProtected);
    mode_ = st.st_mode & 07777;
    hasOwner_ = true;
    uid_ = st.st_uid;
    gid_ = st.st_gid;
  } else {
    mode_ = 0666 & ~currentUmask();
    hasOwner_ = false;
  }
  if (!buffer_) buffer_.reset(new char[bufferSize]);
  used_ = 0;
  written_ = 0;
  const fs::path directory = directoryOf(target);
  if (const int err = temporary_.create(directory)) {
    // No room for one more file: a directory (or disk) with no free inode.
    if (err == ENOSPC && noFreeInodes(directory)) throw BasicError(errors::tooManyFiles);
    raise(err, FileStep::create);
  }
  target_ = std::move(target);
  room_ = bufferSize;
}

void AtomicOutputFile::write(std::string_view bytes) {
  if (const int err = writeAll(temporary_.fd(), bytes)) raise(err, FileStep::write);
}

void AtomicOutputFile::flush() {
  const std::size_t used = used_;
  used_ = 0;
  write(std::string_view(buffer_.get(), used));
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

void AtomicOutputFile::commit() {
  if (!isOpen()) return;
  room_ = 0;
  flush();
  const int fd = temporary_.fd();
  if (fsync(fd) != 0) raise(errno, FileStep::sync);
  // Give the new file the owner and mode of the one it replaces. Changing
  // the owner is allowed to fail (only root may give a file away).
  if (hasOwner_ && (uid_ != geteuid() || gid_ != getegid())) {
    if (fchown(fd, uid_, gid_) != 0) {
      // Keep the group at least, when the user belongs to it.
      if (fchown(fd, static_cast<uid_t>(-1), gid_) != 0) {
      }
    }
  }
  if (fchmod(fd, mode_) != 0) raise(errno, FileStep::write);
  // After the mode: an ACL's mask entry then sets the group bits as they
  // were on the replaced file.
  if (hasOwner_) copyExtendedAttributes(target_, fd);
  if (const int err = temporary_.close()) raise(err, FileStep::close);
  if (const int err = temporary_.renameOver(target_)) raise(err, FileStep::rename);
  // Make the rename itself durable; a failure here no longer loses data.
  FileDescriptor dir = openFile(directoryOf(target_).c_str(), O_RDONLY | O_DIRECTORY);
  if (dir && fsync(dir.get()) != 0) {
    // Not fatal: the data itself is already safe in the renamed file.
  }
}

void AtomicOutputFile::abandon() noexcept {
  room_ = used_ = 0;
  temporary_.remove();
}

}  // namespace gronch
