#include "platform/files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace kavor {

namespace {

// Closes a descriptor on every way out.
struct Descriptor {
  explicit Descriptor(int fd_) : fd(fd_) {}
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  // Closes now and tells whether the close succeeded (a deferred write error shows here).
  bool Close() {
    const int rc = close(fd);
    fd = -1;
    return rc == 0;
  }
  int fd;
};

// The file a path names once its symbolic links are followed; the path itself when it does
// not exist yet (its folder is then taken as it is).
std::string Resolved(const std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) != nullptr) return resolved;
  return path;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

Status WriteAll(int fd, std::span<const uint8_t> bytes, const std::string& name) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failure::FromErrno("cannot write " + name);
    // A write that stores nothing would loop for ever: it is a full disk.
    if (n == 0) return Failure::FromErrno("cannot write " + name, ENOSPC);
    done += static_cast<size_t>(n);
  }
  return Success();
}

}  // namespace

Result<std::vector<uint8_t>> ReadWholeFile(const std::string& path) {
  Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.fd < 0) return Failure::FromErrno("cannot open " + path);
  struct stat status {};
  if (fstat(file.fd, &status) != 0) return Failure::FromErrno("cannot take the size of " + path);
  if (S_ISDIR(status.st_mode)) return Failure::FromErrno("cannot read " + path, EISDIR);
  std::vector<uint8_t> bytes;
  if (S_ISREG(status.st_mode)) bytes.reserve(static_cast<size_t>(status.st_size));
  uint8_t block[1 << 15];
  for (;;) {
    const ssize_t n = read(file.fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failure::FromErrno("cannot read " + path);
    if (n == 0) break;
    bytes.insert(bytes.end(), block, block + n);
  }
  return bytes;
}

Status ReplaceWholeFile(const std::string& path, std::span<const uint8_t> bytes) {
  const std::string target = Resolved(path);
  mode_t mode = 0666;
  struct stat status {};
  if (stat(target.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) return Failure::FromErrno("cannot write " + path, EISDIR);
    if (access(target.c_str(), W_OK) != 0) return Failure::FromErrno("cannot write " + path);
    mode = status.st_mode & 07777;
  } else if (errno != ENOENT) {
    return Failure::FromErrno("cannot write " + path);
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode &= ~mask;
  }

  std::string temporary = FolderOf(target) + "/.kavor-XXXXXX";
  std::unique_ptr<char[]> name(new char[temporary.size() + 1]);
  temporary.copy(name.get(), temporary.size());
  name[temporary.size()] = '\0';
  Descriptor file(mkstemp(name.get()));
  if (file.fd < 0) return Failure::FromErrno("cannot create a file beside " + path);
  temporary = name.get();

  Status written = WriteAll(file.fd, bytes, path);
  if (written && fchmod(file.fd, mode) != 0) written = Failure::FromErrno("cannot write " + path);
  if (written && fsync(file.fd) != 0) written = Failure::FromErrno("cannot write " + path);
  if (written && !file.Close()) written = Failure::FromErrno("cannot close " + path);
  if (written && rename(temporary.c_str(), target.c_str()) != 0) {
    written = Failure::FromErrno("cannot rename over " + path);
  }
  if (!written) unlink(temporary.c_str());
  return written;
}

bool CanCreateFilesIn(const std::string& dir) {
  std::string probe = dir + "/.kavor-probe-XXXXXX";
  std::unique_ptr<char[]> name(new char[probe.size() + 1]);
  probe.copy(name.get(), probe.size());
  name[probe.size()] = '\0';
  const int fd = mkstemp(name.get());
  if (fd < 0) return false;
  close(fd);
  unlink(name.get());
  return true;
}

}  // namespace kavor
