#include "system/posix_disk.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "system/path_text.h"
#include "system/read_only.h"
#include "system/temporary_file.h"
#include "system/whole_transfer.h"

namespace kavor {

namespace {

// A chain of symbolic links longer than this is a loop, as the system counts.
constexpr int kMaxLinkHops = 40;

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

// While one lives, a file grown past the process's file size limit (RLIMIT_FSIZE, `ulimit -f`)
// makes the call fail with EFBIG, as a full disk does, and does not end the program: the
// kernel's SIGXFSZ waits, blocked, and is taken back at the end. A SIGXFSZ another process
// sent meanwhile is raised again, and ends the program as it would have. Where the signal
// was blocked already, it is left as it was.
class FileSizeSignalHeld {
 public:
  FileSizeSignalHeld() {
    sigset_t file_size;
    sigemptyset(&file_size);
    sigaddset(&file_size, SIGXFSZ);
    sigprocmask(SIG_BLOCK, &file_size, &before_);
  }
  ~FileSizeSignalHeld() {
    if (sigismember(&before_, SIGXFSZ) == 1) return;
    const int saved = errno;
    sigset_t file_size;
    sigemptyset(&file_size);
    sigaddset(&file_size, SIGXFSZ);
    const timespec now{0, 0};
    siginfo_t info{};
    const bool sent = sigtimedwait(&file_size, &info, &now) == SIGXFSZ &&
                      !(info.si_code == SI_USER && info.si_pid == getpid());
    sigprocmask(SIG_SETMASK, &before_, nullptr);
    if (sent) raise(SIGXFSZ);
    errno = saved;
  }
  FileSizeSignalHeld(const FileSizeSignalHeld&) = delete;
  FileSizeSignalHeld& operator=(const FileSizeSignalHeld&) = delete;

 private:
  sigset_t before_;
};

// The permissions a file of this process gets when it is made anew.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Only plain files are read and replaced: a directory is refused as such, and a device or
// a pipe would not be a file at all. The failure of `step` on a file of that mode, if any.
std::optional<Failure> NotAPlainFile(mode_t mode, DiskStep step) {
  if (S_ISREG(mode)) return std::nullopt;
  if (S_ISDIR(mode)) return DiskFailure(step, EISDIR);
  return NotAPlainFileFailure(step);
}

// The file systems whose files are the kernel's views and controls, not bytes kept: their
// sizes say nothing (proc's are 0 or 4096 bytes), and writing one does what the kernel makes
// of it. By statfs's f_type; the three the C library's header leaves out are spelled here.
constexpr std::array<unsigned long, 19> kPseudoFileSystems{
    PROC_SUPER_MAGIC,        SYSFS_MAGIC,
    DEBUGFS_MAGIC,           CGROUP_SUPER_MAGIC,
    CGROUP2_SUPER_MAGIC,     TRACEFS_MAGIC,
    SECURITYFS_MAGIC,        0x62656570 /* configfs */,
    DEVPTS_SUPER_MAGIC,      BPF_FS_MAGIC,
    PSTOREFS_MAGIC,          EFIVARFS_MAGIC,
    SELINUX_MAGIC,           SMACK_MAGIC,
    BINFMTFS_MAGIC,          NSFS_MAGIC,
    USBDEVICE_SUPER_MAGIC,   0x65735543 /* fusectl */,
    0x19800202 /* mqueue */,
};

bool IsPseudoFileSystem(const struct statfs& file_system) {
  const auto type = static_cast<unsigned long>(file_system.f_type);
  return std::find(kPseudoFileSystems.begin(), kPseudoFileSystems.end(), type) !=
         kPseudoFileSystems.end();
}

// The same for a plain file of a pseudo file system, which is not a plain file either; a
// file system that cannot be asked is taken as a real one.
std::optional<Failure> NotAPlainFile(int fd, mode_t mode, DiskStep step) {
  if (auto refused = NotAPlainFile(mode, step)) return refused;
  struct statfs file_system {};
  if (fstatfs(fd, &file_system) == 0 && IsPseudoFileSystem(file_system)) {
    return NotAPlainFileFailure(step);
  }
  return std::nullopt;
}

std::optional<Failure> NotAPlainFile(const std::string& path, mode_t mode, DiskStep step) {
  if (auto refused = NotAPlainFile(mode, step)) return refused;
  struct statfs file_system {};
  if (statfs(path.c_str(), &file_system) == 0 && IsPseudoFileSystem(file_system)) {
    return NotAPlainFileFailure(step);
  }
  return std::nullopt;
}

// Whether a new file renamed over the existing `target` can be what it was: one link, and a
// folder in which this process may make a file and rename it over the target (a sticky
// folder lets only the owner of the file or of the folder do that). Whether its owner and
// group, its ACL and its attributes can be kept is found out by giving them to the new file.
bool RenameKeepsTheFile(const std::string& target, const struct stat& status) {
  if (status.st_nlink != 1) return false;
  const std::string folder = FolderOf(target);
  if (access(folder.c_str(), W_OK | X_OK) != 0) return false;
  struct stat folder_status {};
  if (stat(folder.c_str(), &folder_status) != 0) return false;
  const uid_t self = geteuid();
  const bool sticky = (folder_status.st_mode & S_ISVTX) != 0;
  return !sticky || status.st_uid == self || folder_status.st_uid == self;
}

// The attribute that holds a file's access ACL, which the permission bits alone do not tell.
constexpr char kAccessAcl[] = "system.posix_acl_access";

// Whether an extended attribute is part of what the file is to its users, and goes with its
// bytes to the new file: its access ACL and the user's own attributes (user.*). The others are
// the system's (a security label, a capability) and are the new file's own.
bool IsKeptAttribute(std::string_view name) {
  return name == kAccessAcl || name.starts_with("user.");
}

// The value of `name` on `path`; none, with errno set, where it cannot be read.
std::optional<std::vector<char>> AttributeOf(const std::string& path, const char* name) {
  for (;;) {
    const ssize_t size = getxattr(path.c_str(), name, nullptr, 0);
    if (size < 0) return std::nullopt;
    std::vector<char> value(static_cast<size_t>(size));
    const ssize_t got = getxattr(path.c_str(), name, value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<size_t>(got));
      return value;
    }
    if (errno != ERANGE) return std::nullopt;  // ERANGE: it grew meanwhile, and is asked again
  }
}

// Gives the new file `fd` the access ACL and the user attributes of `target`, and takes away
// an access ACL the target has not (a folder's default ACL gives every new file one). False,
// with errno set, where one cannot be read or given (EPERM, ENOTSUP): the new file would not
// be the same file.
bool CopyKeptAttributes(const std::string& target, int fd) {
  std::vector<char> names;
  for (;;) {
    const ssize_t size = listxattr(target.c_str(), nullptr, 0);
    // A file system without extended attributes gives the new file none either.
    if (size < 0) return errno == ENOTSUP;
    names.resize(static_cast<size_t>(size));
    const ssize_t got = listxattr(target.c_str(), names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<size_t>(got));
      break;
    }
    if (errno != ERANGE) return false;
  }
  bool has_acl = false;
  for (size_t at = 0; at < names.size();) {
    const char* name = names.data() + at;
    at += std::char_traits<char>::length(name) + 1;
    if (!IsKeptAttribute(name)) continue;
    has_acl = has_acl || std::string_view(name) == kAccessAcl;
    const std::optional<std::vector<char>> value = AttributeOf(target, name);
    if (!value) {
      if (errno == ENODATA) continue;  // removed since the list was made
      return false;
    }
    if (fsetxattr(fd, name, value->data(), value->size(), 0) != 0) return false;
  }
  if (!has_acl && fremovexattr(fd, kAccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP) {
    return false;
  }
  return true;
}

// A new file beside `target` with the owner and group of `existing` (when given), its access
// ACL and user attributes, and `mode`.
Result<Disk::Replacement> NewFileBeside(const std::string& target, const struct stat* existing,
                                        mode_t mode) {
  std::string temporary = FolderOf(target) + "/.kavor-XXXXXX";
  const int fd = CreateTemporaryFile(temporary);
  if (fd < 0) return DiskFailure(DiskStep::kCreate, errno);
  // The owner first: a change of owner clears the set-user and set-group bits. The mode
  // last: it sets the ACL's mask to the group bits, as the target's are.
  const bool made = (existing == nullptr || (fchown(fd, existing->st_uid, existing->st_gid) == 0 &&
                                             CopyKeptAttributes(target, fd))) &&
                    fchmod(fd, mode) == 0;
  if (!made) {
    const Failure failure = DiskFailure(DiskStep::kCreate, errno);
    close(fd);
    RemoveTemporaryFile();
    return failure;
  }
  return Disk::Replacement{Disk::File{fd}, temporary, target};
}

// The existing plain file `target`, opened for writing over in place, unchanged so far.
Result<Disk::Replacement> InPlace(const std::string& target) {
  // Not blocking, and checked again once open: a pipe put in the file's place meanwhile
  // neither makes the program wait nor is written.
  const int fd = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return DiskFailure(DiskStep::kWrite, errno);
  struct stat status {};
  std::optional<Failure> refused;
  if (fstat(fd, &status) != 0) {
    refused = DiskFailure(DiskStep::kWrite, errno);
  } else if (auto not_plain = NotAPlainFile(fd, status.st_mode, DiskStep::kWrite)) {
    refused = not_plain;
  } else if (IsReadOnlyMode(status.st_mode)) {
    refused = DiskFailure(DiskStep::kWrite, EACCES);
  } else if (fcntl(fd, F_SETFL, 0) != 0) {
    refused = DiskFailure(DiskStep::kWrite, errno);
  }
  if (refused) {
    close(fd);
    return *refused;
  }
  return Disk::Replacement{Disk::File{fd}, "", target};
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
  std::optional<Failure> refused;
  if (fstat(fd, &status) != 0) {
    refused = DiskFailure(DiskStep::kOpen, errno);
  } else {
    refused = NotAPlainFile(fd, status.st_mode, DiskStep::kOpen);
  }
  if (refused) {
    close(fd);
    return *refused;
  }
  return File{fd};
}

Result<int64_t> PosixDisk::Size(File file) {
  struct stat status {};
  if (fstat(file.handle, &status) != 0) return DiskFailure(DiskStep::kSize, errno);
  return static_cast<int64_t>(status.st_size);
}

Result<size_t> PosixDisk::Read(File file, std::span<uint8_t> block) {
  const FileSizeSignalHeld held;
  const Transfer got = WholeTransfer(block.size(), [&](size_t done) {
    return read(file.handle, block.data() + done, block.size() - done);
  });
  if (got.error != 0) return DiskFailure(DiskStep::kRead, got.error);
  return got.done;
}

Result<Disk::Replacement> PosixDisk::CreateReplacement(const std::string& name) {
  Result<std::string> target = FollowLinks(name);
  if (!target) return target.failure();
  struct stat status {};
  if (stat(target->c_str(), &status) != 0) {
    if (errno != ENOENT) return DiskFailure(DiskStep::kCreate, errno);
    return NewFileBeside(*target, nullptr, NewFileMode());
  }
  if (auto refused = NotAPlainFile(*target, status.st_mode, DiskStep::kWrite)) return *refused;
  // The permission bits decide, for the superuser too; then whatever else the system says.
  if (IsReadOnlyMode(status.st_mode)) return DiskFailure(DiskStep::kWrite, EACCES);
  if (access(target->c_str(), W_OK) != 0) return DiskFailure(DiskStep::kWrite, errno);
  if (RenameKeepsTheFile(*target, status)) {
    Result<Replacement> beside = NewFileBeside(*target, &status, status.st_mode & 07777);
    // A new file that cannot be made or cannot keep the owner, the ACL or an attribute: the
    // file is written in place.
    if (beside) return beside;
  }
  return InPlace(*target);
}

Result<Disk::Replacement> PosixDisk::OpenInPlace(const std::string& target) {
  return InPlace(target);
}

Status PosixDisk::Reserve(File file, int64_t size) {
  if (size <= 0) return Success();
  const FileSizeSignalHeld held;
  if (fallocate(file.handle, FALLOC_FL_KEEP_SIZE, 0, size) == 0) return Success();
  if (errno == EOPNOTSUPP || errno == ENOSYS) return Success();
  return DiskFailure(DiskStep::kReserve, errno);
}

Result<size_t> PosixDisk::Write(File file, std::span<const uint8_t> block) {
  const FileSizeSignalHeld held;
  const Transfer written = WholeTransfer(block.size(), [&](size_t done) {
    return write(file.handle, block.data() + done, block.size() - done);
  });
  if (written.error != 0) return DiskFailure(DiskStep::kWrite, written.error);
  return written.done;  // short on a full disk
}

Status PosixDisk::Truncate(File file, int64_t length) {
  const FileSizeSignalHeld held;
  if (ftruncate(file.handle, length) != 0) return DiskFailure(DiskStep::kTruncate, errno);
  return Success();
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
  if (replacement.in_place()) return Success();
  if (rename(replacement.temporary.c_str(), replacement.target.c_str()) != 0) {
    return DiskFailure(DiskStep::kRename, errno);
  }
  ForgetTemporaryFile();
  // The new name on the disk as well; the file is in place already if this fails.
  const int folder = open(FolderOf(replacement.target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
  return Success();
}

void PosixDisk::Discard(const Replacement& replacement) {
  if (replacement.in_place()) return;
  unlink(replacement.temporary.c_str());
  ForgetTemporaryFile();
}

}  // namespace kavor
