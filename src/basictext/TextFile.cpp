#include "basictext/TextFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "basictext/FileErrors.h"
#include "basictext/PathLookup.h"

namespace gronch {
namespace {

constexpr size_t bufferSize = 64 * 1024;
constexpr char endOfFileMark = 26;  // Ctrl-Z

// The temporary output's path, kept where a signal handler can reach it
// without allocating. Only one output is open at a time.
char temporaryPath[4096 + 32];
volatile std::sig_atomic_t temporaryActive = 0;

// Holds off the termination signals while the temporary file and the record
// of its path disagree, so that a signal never leaves a stray file behind.
class TerminationSignalsBlocked {
 public:
  TerminationSignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, s);
    sigprocmask(SIG_BLOCK, &set, &saved_);
  }
  ~TerminationSignalsBlocked() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  TerminationSignalsBlocked(const TerminationSignalsBlocked&) = delete;
  TerminationSignalsBlocked& operator=(const TerminationSignalsBlocked&) = delete;

 private:
  sigset_t saved_;
};

std::string directoryPart(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  size_t end = slash;
  while (end > 0 && path[end - 1] == '/') --end;
  return end == 0 ? std::string("/") : path.substr(0, end);
}

// Follows a chain of symbolic links to the file that output to path really
// replaces; the links themselves stay. A dangling link yields the path of
// the file it would create.
std::string followLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char target[4096];
    ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    if (n < 0) throw BasicError(outputErrorCode(errno, FileStep::create));
    std::string link(target, static_cast<size_t>(n));
    if (!link.empty() && link[0] == '/') {
      path = link;
    } else {
      std::string dir = directoryPart(path);
      path = (dir == "/" ? dir : dir + "/") + link;
    }
  }
  throw BasicError(outputErrorCode(ELOOP, FileStep::create));
}

mode_t currentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

struct TextFile::Input {
  int fd = -1;  // -1 for bytes held in memory
  std::unique_ptr<char[]> buffer;
  const char* data = nullptr;  // the buffer, or the bytes held in memory
  size_t pos = 0;
  size_t len = 0;
  bool eof = false;     // read(2) reported the end of the file
  bool ended = false;   // the end of the file or a Ctrl-Z was reached
  bool skipLf = false;  // the last line ended with CR: an LF right after belongs to it
  bool mayBlock = false;  // not a regular file: a read may wait for its writer
};

struct TextFile::Output {
  int fd = -1;
  std::string target;
  std::string temporary;
  mode_t mode = 0;
  bool hasOwner = false;  // the replaced file's owner, given back where allowed
  uid_t uid = 0;
  gid_t gid = 0;
  std::unique_ptr<char[]> buffer{new char[bufferSize]};
  size_t used = 0;
};

TextFile::TextFile() = default;
TextFile::~TextFile() { abandonAll(); }

void TextFile::fail(ErrorCode code) {
  abandonAll();
  throw BasicError(code);
}

// --- input -----------------------------------------------------------------

void TextFile::openInput(const std::string& name) {
  closeInput();
  std::string path = resolvePathCase(name);
  // Opening a FIFO waits for its writer: the screen is shown first.
  struct stat st;
  if (beforeBlockingRead_ && stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    beforeBlockingRead_();
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) fail(inputErrorCode(errno));
  const bool statted = fstat(fd, &st) == 0;
  if (!statted || S_ISDIR(st.st_mode)) {
    const int err = statted ? EISDIR : errno;
    close(fd);
    fail(inputErrorCode(err));
  }
  input_ = std::make_unique<Input>();
  input_->fd = fd;
  input_->buffer.reset(new char[bufferSize]);
  input_->data = input_->buffer.get();
  input_->mayBlock = !S_ISREG(st.st_mode);
}

void TextFile::openInputBytes(std::string_view bytes) {
  closeInput();
  input_ = std::make_unique<Input>();
  input_->data = bytes.data();
  input_->len = bytes.size();
  input_->eof = true;  // nothing to read beyond these bytes
}

bool TextFile::fillInput() {
  Input& in = *input_;
  if (in.pos < in.len) return true;
  if (in.eof) return false;
  // A regular file never keeps the program waiting; a pipe or terminal may.
  if (beforeBlockingRead_ && in.mayBlock) beforeBlockingRead_();
  ssize_t n;
  do {
    n = read(in.fd, in.buffer.get(), bufferSize);
  } while (n < 0 && errno == EINTR);
  if (n < 0) fail(inputErrorCode(errno));
  in.pos = 0;
  in.len = static_cast<size_t>(n);
  if (n == 0) in.eof = true;
  return n > 0;
}

bool TextFile::atEnd() {
  if (!input_) return true;
  Input& in = *input_;
  if (in.ended) return true;
  if (in.skipLf) {
    in.skipLf = false;
    if (fillInput() && in.data[in.pos] == '\n') ++in.pos;
  }
  if (!fillInput() || in.data[in.pos] == endOfFileMark) in.ended = true;
  return in.ended;
}

Text TextFile::readLine() {
  if (atEnd()) fail(errors::inputPastEnd);
  Input& in = *input_;
  Text line;
  while (fillInput()) {
    const char* data = in.data;
    size_t start = in.pos;
    size_t i = start;
    while (i < in.len && data[i] != '\r' && data[i] != '\n' && data[i] != endOfFileMark) ++i;
    if (line.size() + (i - start) > static_cast<size_t>(maxLineLength)) fail(errors::lineBufferOverflow);
    line.append(data + start, i - start);
    in.pos = i;
    if (i == in.len) continue;
    char c = data[i];
    if (c == endOfFileMark) {
      in.ended = true;  // the mark itself is never consumed
    } else {
      ++in.pos;
      in.skipLf = c == '\r';
    }
    return line;
  }
  in.ended = true;  // a last line without terminator
  return line;
}

void TextFile::closeInput() noexcept {
  if (!input_) return;
  if (input_->fd >= 0) close(input_->fd);
  input_.reset();
}

// --- output ----------------------------------------------------------------

void TextFile::openOutput(const std::string& name) {
  abandonOutput();
  std::string target = followLinks(resolvePathCase(name));

  auto out = std::make_unique<Output>();
  struct stat st;
  if (stat(target.c_str(), &st) == 0) {
    // Only a plain file is replaced; renaming over a directory or a device
    // would be wrong or fail late.
    if (!S_ISREG(st.st_mode)) fail(errors::pathFileAccessError);
    out->mode = st.st_mode & 07777;
    out->hasOwner = true;
    out->uid = st.st_uid;
    out->gid = st.st_gid;
  } else {
    out->mode = 0666 & ~currentUmask();
  }

  std::string dir = directoryPart(target);
  std::string pattern = (dir == "/" ? dir : dir + "/") + ".gronch-XXXXXX";
  if (pattern.size() >= sizeof temporaryPath) fail(outputErrorCode(ENAMETOOLONG, FileStep::create));
  {
    TerminationSignalsBlocked blocked;
    std::memcpy(temporaryPath, pattern.c_str(), pattern.size() + 1);
    int fd = mkostemp(temporaryPath, O_CLOEXEC);
    if (fd < 0) {
      int err = errno;
      fail(outputErrorCode(err, FileStep::create));
    }
    temporaryActive = 1;
    out->fd = fd;
    out->temporary = temporaryPath;
  }
  out->target = std::move(target);
  output_ = std::move(out);
}

void TextFile::writeOut(const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(output_->fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(outputErrorCode(errno, FileStep::write));
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

void TextFile::flushOutput() {
  Output& out = *output_;
  size_t used = out.used;
  out.used = 0;
  writeOut(out.buffer.get(), used);
}

void TextFile::writeLine(std::string_view text) {
  if (!output_) fail(errors::badFileNumber);
  Output& out = *output_;
  if (out.used + text.size() + 2 > bufferSize) {
    flushOutput();
    if (text.size() + 2 > bufferSize) {
      writeOut(text.data(), text.size());
      writeOut("\r\n", 2);
      return;
    }
  }
  std::memcpy(out.buffer.get() + out.used, text.data(), text.size());
  out.used += text.size();
  out.buffer[out.used++] = '\r';
  out.buffer[out.used++] = '\n';
}

void TextFile::closeAll() {
  closeInput();
  if (!output_) return;
  Output& out = *output_;
  flushOutput();
  if (fsync(out.fd) != 0) fail(outputErrorCode(errno, FileStep::sync));
  // Give the new file the owner and mode of the one it replaces. Changing
  // the owner is allowed to fail (only root may give a file away).
  if (out.hasOwner && (out.uid != geteuid() || out.gid != getegid())) {
    if (fchown(out.fd, out.uid, out.gid) != 0) {
      // Keep the group at least, when the user belongs to it.
      if (fchown(out.fd, static_cast<uid_t>(-1), out.gid) != 0) {
      }
    }
  }
  if (fchmod(out.fd, out.mode) != 0) fail(outputErrorCode(errno, FileStep::write));
  int fd = out.fd;
  out.fd = -1;
  if (close(fd) != 0 && errno != EINTR) fail(outputErrorCode(errno, FileStep::close));
  if (rename(out.temporary.c_str(), out.target.c_str()) != 0) fail(outputErrorCode(errno, FileStep::rename));
  {
    TerminationSignalsBlocked blocked;
    temporaryActive = 0;
  }
  // Make the rename itself durable; a failure here no longer loses data.
  int dirFd = open(directoryPart(out.target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    if (fsync(dirFd) != 0) {
      // Not fatal: the data itself is already safe in the renamed file.
    }
    close(dirFd);
  }
  output_.reset();
}

void TextFile::abandonOutput() noexcept {
  if (!output_) return;
  if (output_->fd >= 0) close(output_->fd);
  {
    TerminationSignalsBlocked blocked;
    if (temporaryActive) {
      temporaryActive = 0;
      unlink(output_->temporary.c_str());
    }
  }
  output_.reset();
}

void TextFile::abandonAll() {
  closeInput();
  abandonOutput();
}

void TextFile::removeTemporaryOnSignal() noexcept {
  if (temporaryActive) {
    temporaryActive = 0;
    unlink(temporaryPath);
  }
}

}  // namespace gronch
