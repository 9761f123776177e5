/*
 * Reads and replaces whole files, and probes whether a directory takes new ones.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/file_replacement.h"
#include "platform/posix_disk.h"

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
  int fd;
};

}  // namespace

Result<std::vector<uint8_t>> ReadWholeFile(const std::string& path) {
  Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.fd < 0) return Failure::FromErrno("cannot open " + path);
  struct stat status {};
  if (fstat(file.fd, &status) != 0) return Failure::FromErrno("cannot take the size of " + path);
  // A directory opens read-only without error, so it is caught here, before the first read.
  if (S_ISDIR(status.st_mode)) return Failure::FromErrno("cannot read " + path, EISDIR);
  std::vector<uint8_t> bytes;
  // The size is just a reservation: the loop runs until read returns 0, so a file that has grown
  // since is still read to its end.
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
  PosixDisk disk;
  FileReplacement replacement(disk);
  Status replaced = replacement.Begin(path);
  if (replaced) replaced = replacement.Write(bytes);
  if (replaced) replaced = replacement.Commit();
  // Each step runs only if those before it succeeded, so this is the first failure, with the path
  // put in front and its error number kept.
  if (!replaced) return Failure{path + ": " + replaced.message(), replaced.failure().error_number};
  return replaced;
}

bool CanCreateFilesIn(const std::string& dir) {
  std::string probe = dir + "/.kavor-probe-XXXXXX";
  // mkstemp writes the chosen name over the six X's, so it needs a writable copy ending in zero,
  // which unlink then uses.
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
