/*
 * Opens plain files and moves bytes at explicit offsets, so no call depends on where the file
 * position stands. The ordinary openers differ only in the flags they give OpenWith, which checks
 * the file's kind and fills in the object. The FromSignal writes do the real work and return bare
 * error numbers; the ordinary writes call them and add the path and words to a failure. The length
 * in size_ is shared by the writes, which raise it as the file grows. CheckOutputFile stands apart
 * and tests a path by name without opening or creating anything.
 */
#include "system/byte_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

#include "system/path_text.h"
#include "system/read_only.h"
#include "system/whole_transfer.h"

namespace kavor {

Result<ByteFile> ByteFile::OpenWith(const std::string& path, int flags) {
  // O_NONBLOCK: a FIFO opens at once instead of waiting for its other end, and is refused.
  const int fd = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return Failure::FromErrno(path, errno);
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    // Saved before close, which may set errno itself.
    const int error = errno;
    close(fd);
    return Failure::FromErrno(path, error);
  }
  if (!S_ISREG(status.st_mode)) {
    close(fd);
    return Failure{path + ": not a regular file", S_ISDIR(status.st_mode) ? EISDIR : ENOTSUP};
  }
  // Back to blocking reads and writes, which a plain file never makes wait.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  ByteFile file;
  file.fd_ = fd;
  // O_ACCMODE strips the other flags, so O_RDWR with O_CREAT or O_TRUNC still counts as writable.
  file.writable_ = (flags & O_ACCMODE) == O_RDWR;
  file.permissions_ = static_cast<std::filesystem::perms>(status.st_mode & 07777);
  file.size_ = status.st_size;
  file.path_ = path;
  return file;
}

Result<ByteFile> ByteFile::Open(const std::string& path) {
  Result<ByteFile> file = OpenWith(path, O_RDWR);
  // Only a refusal of write access leads to a second try: missing permission, a read-only file
  // system or a forbidden operation. Any other error, such as ENOENT, is returned as it came.
  if (!file && (file.failure().error_number == EACCES || file.failure().error_number == EROFS ||
                file.failure().error_number == EPERM)) {
    return OpenWith(path, O_RDONLY);
  }
  return file;
}

Result<ByteFile> ByteFile::OpenForReading(const std::string& path) {
  return OpenWith(path, O_RDONLY);
}

Result<ByteFile> ByteFile::OpenOrCreate(const std::string& path) {
  return OpenWith(path, O_RDWR | O_CREAT);
}

Result<ByteFile> ByteFile::Create(const std::string& path) {
  return OpenWith(path, O_RDWR | O_CREAT | O_TRUNC);
}

// Repeats the steps of OpenWith without its Result and strings, which may allocate. For the same
// reason path_ is not set here.
int ByteFile::OpenOrCreateFromSignal(const char* path) noexcept {
  const int fd = open(path, O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    const int error = S_ISREG(status.st_mode) ? errno : ENOTSUP;
    close(fd);
    return error;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // Done only once the new descriptor has passed its checks, so a failed call leaves the object as
  // it was.
  Close();
  fd_ = fd;
  writable_ = true;
  permissions_ = static_cast<std::filesystem::perms>(status.st_mode & 07777);
  size_ = status.st_size;
  return 0;
}

int ByteFile::WriteAtFromSignal(int64_t offset, std::span<const uint8_t> bytes) noexcept {
  const Transfer written = WholeTransfer(bytes.size(), [&](size_t done) {
    return pwrite(fd_, bytes.data() + done, bytes.size() - done,
                  static_cast<off_t>(offset + static_cast<int64_t>(done)));
  });
  if (written.error != 0) return written.error;
  // A transfer that stops short without an error number is reported as a full disk, so 0 means
  // that every byte was written.
  if (written.done < bytes.size()) return ENOSPC;
  const int64_t end = offset + static_cast<int64_t>(bytes.size());
  // The length only grows here: with size_ at 100, ten bytes at 95 make it 105, while ten at 20
  // leave it at 100.
  if (end > size_) size_ = end;
  return 0;
}

int ByteFile::WriteFilledAtFromSignal(int64_t offset, std::span<const uint8_t> bytes,
                                      uint8_t fill) noexcept {
  // The file's length now, which another process may have cut, from a seek to its end (every
  // read and write here names its offset). A stat would also read the file's times, and on a
  // kernel with fine-grained timestamps (Linux 6.13 on) the next write then stamps them anew:
  // a write of the inode for each byte.
  const off_t end = lseek(fd_, 0, SEEK_END);
  if (end < 0) return errno;
  size_ = end;
  // The gap block by block from fill bytes at hand.
  std::array<uint8_t, 512> block;
  block.fill(fill);
  // Does nothing when the offset lies within the file or at its end. With a length of 1000 and an
  // offset of 2000 it writes 512 and then 488 fill bytes. A failure part way leaves the blocks
  // already written in the file, and the caller's bytes are not written.
  for (int64_t from = size_; from < offset;) {
    const auto n = static_cast<size_t>(std::min<int64_t>(offset - from, block.size()));
    if (const int error = WriteAtFromSignal(from, {block.data(), n})) return error;
    from += static_cast<int64_t>(n);
  }
  return WriteAtFromSignal(offset, bytes);
}

Status ByteFile::WriteFilledAt(int64_t offset, std::span<const uint8_t> bytes, uint8_t fill) {
  const int error = WriteFilledAtFromSignal(offset, bytes, fill);
  if (error != 0) return Failure::FromErrno(path_ + ": cannot write", error);
  return Success();
}

ByteFile::~ByteFile() {
  Close();
}

// The members' initial values make this a closed file, so the assignment has nothing to close
// first.
ByteFile::ByteFile(ByteFile&& other) noexcept {
  *this = std::move(other);
}

ByteFile& ByteFile::operator=(ByteFile&& other) noexcept {
  if (this != &other) {
    Close();
    // The source is left with -1, so its destructor cannot close the descriptor that now belongs
    // here.
    fd_ = std::exchange(other.fd_, -1);
    writable_ = other.writable_;
    permissions_ = other.permissions_;
    size_ = other.size_;
    path_ = std::move(other.path_);
  }
  return *this;
}

Result<size_t> ByteFile::ReadAt(int64_t offset, std::span<uint8_t> block) {
  const Transfer got = WholeTransfer(block.size(), [&](size_t done) {
    return pread(fd_, block.data() + done, block.size() - done,
                 static_cast<off_t>(offset + static_cast<int64_t>(done)));
  });
  if (got.error != 0) return Failure::FromErrno(path_ + ": cannot read", got.error);
  return got.done;  // short at the file's end
}

Status ByteFile::WriteAt(int64_t offset, std::span<const uint8_t> bytes) {
  const int error = WriteAtFromSignal(offset, bytes);
  if (error != 0) return Failure::FromErrno(path_ + ": cannot write", error);
  return Success();
}

void ByteFile::Close() {
  // The descriptor is replaced by -1 as it is handed to close, so a second call, or the destructor
  // after an explicit Close, does nothing.
  if (fd_ >= 0) close(std::exchange(fd_, -1));
}

Status CheckOutputFile(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) == 0) {
    if (!S_ISREG(status.st_mode)) return Failure{Quoted(path) + " is not a regular file", ENOTSUP};
    // Tested apart from access, which lets root write even a file with no write permission bit.
    if (IsReadOnlyMode(status.st_mode)) {
      return Failure{Quoted(path) + " is read-only", EACCES};
    }
    if (access(path.c_str(), W_OK) != 0) {
      return Failure::FromErrno(Quoted(path) + " cannot be written", errno);
    }
    return Success();
  }
  // Only a missing file goes on to the folder test; any other error means the path itself could
  // not be examined.
  if (errno != ENOENT) return Failure::FromErrno(Quoted(path), errno);
  const std::string folder = FolderOf(path);
  if (stat(folder.c_str(), &status) != 0) {
    return Failure::FromErrno(Quoted(path) + ": folder " + Quoted(folder), errno);
  }
  if (!S_ISDIR(status.st_mode)) {
    return Failure{Quoted(path) + ": " + Quoted(folder) + " is not a folder", ENOTDIR};
  }
  // Making a new entry in a folder takes both write and search permission on it.
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    return Failure::FromErrno(Quoted(path) + ": no new file can be made in " + Quoted(folder),
                              errno);
  }
  return Success();
}

}  // namespace kavor
