#include "system/posix_disk.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace kavor {

namespace {

// A chain of symbolic links longer than this is a loop, as the system counts.
constexpr int kMaxLinkHops = 40;

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file a name stands for once the symbolic links of its last part are followed; a link
// to a file that does not exist yet gives that file's name.
Result<std::string> FollowLinks(const std::string& name) {
  std::string path = name;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) {
      if (errno == ENOENT) return path;
      return DiskFailure(DiskStep::kCreate, errno);
    }
    if (!S_ISLNK(status.st_mode)) return path;
    std::string link(PATH_MAX, '\0');
    const ssize_t length = readlink(path.c_str(), link.data(), link.size());
    if (length < 0) return DiskFailure(DiskStep::kCreate, errno);
    if (static_cast<size_t>(length) == link.size()) {
      return DiskFailure(DiskStep::kCreate, ENAMETOOLONG);
    }
    link.resize(static_cast<size_t>(length));
    path = link.front() == '/' ? link : FolderOf(path) + "/" + link;
  }
  return DiskFailure(DiskStep::kCreate, ELOOP);
}

// The permissions a file of this process gets when it is made anew.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Only plain files are read and replaced: a directory is refused as such, and a device or
// a pipe would not be a file at all.
int NotAPlainFile(mode_t mode) {
  if (S_ISREG(mode)) return 0;
  return S_ISDIR(mode) ? EISDIR : ENOTSUP;
}

}  // namespace

bool PosixDisk::Exists(const std::string& name) {
  struct stat status {};
  if (stat(name.c_str(), &status) == 0) return true;
  // A name the system could not look at (a folder it may not search) is not said to be
  // missing: opening it then tells why.
  return errno != ENOENT && errno != ENOTDIR;
}

Result<Disk::File> PosixDisk::OpenForReading(const std::string& name) {
  // Not blocking, so that a pipe's name cannot make the program wait for a writer.
  const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return DiskFailure(DiskStep::kOpen, errno);
  struct stat status {};
  int refused = 0;
  if (fstat(fd, &status) != 0) {
    refused = errno;
  } else {
    refused = NotAPlainFile(status.st_mode);
  }
  if (refused != 0) {
    close(fd);
    return DiskFailure(DiskStep::kOpen, refused);
  }
  return File{fd};
}

Result<int64_t> PosixDisk::Size(File file) {
  struct stat status {};
  if (fstat(file.handle, &status) != 0) return DiskFailure(DiskStep::kSize, errno);
  return static_cast<int64_t>(status.st_size);
}

Result<size_t> PosixDisk::Read(File file, std::span<uint8_t> block) {
  size_t done = 0;
  while (done < block.size()) {
    const ssize_t n = read(file.handle, block.data() + done, block.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return DiskFailure(DiskStep::kRead, errno);
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

Result<Disk::Replacement> PosixDisk::CreateReplacement(const std::string& name) {
  Result<std::string> target = FollowLinks(name);
  if (!target) return target.failure();
  mode_t mode = 0;
  struct stat status {};
  if (stat(target->c_str(), &status) == 0) {
    if (const int refused = NotAPlainFile(status.st_mode); refused != 0) {
      return DiskFailure(DiskStep::kWrite, refused);
    }
    if (access(target->c_str(), W_OK) != 0) return DiskFailure(DiskStep::kWrite, errno);
    mode = status.st_mode & 07777;
  } else if (errno == ENOENT) {
    mode = NewFileMode();
  } else {
    return DiskFailure(DiskStep::kCreate, errno);
  }

  std::string temporary = FolderOf(*target) + "/.kavor-XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return DiskFailure(DiskStep::kCreate, errno);
  if (fchmod(fd, mode) != 0) {
    const Failure failure = DiskFailure(DiskStep::kCreate, errno);
    close(fd);
    unlink(temporary.c_str());
    return failure;
  }
  return Replacement{File{fd}, temporary, *target};
}

Result<size_t> PosixDisk::Write(File file, std::span<const uint8_t> block) {
  size_t done = 0;
  while (done < block.size()) {
    const ssize_t n = write(file.handle, block.data() + done, block.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return DiskFailure(DiskStep::kWrite, errno);
    // Each turn stores something or ends: a write that stores nothing is a full disk.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

Status PosixDisk::Flush(File file) {
  if (fsync(file.handle) != 0) return DiskFailure(DiskStep::kFlush, errno);
  return Success();
}

Status PosixDisk::Close(File file) {
  // The descriptor is gone whatever close says, so it is never closed twice.
  if (close(file.handle) != 0) return DiskFailure(DiskStep::kClose, errno);
  return Success();
}

Status PosixDisk::Rename(const Replacement& replacement) {
  if (rename(replacement.temporary.c_str(), replacement.target.c_str()) != 0) {
    return DiskFailure(DiskStep::kRename, errno);
  }
  // The new name on the disk as well; the file is in place already if this fails.
  const int folder = open(FolderOf(replacement.target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
  return Success();
}

void PosixDisk::Discard(const Replacement& replacement) {
  unlink(replacement.temporary.c_str());
}

}  // namespace kavor
