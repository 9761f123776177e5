/*
 * Keeps bytes in an anonymous memfd file that other code can open through its /proc/self/fd name.
 * Create fills the file and checks that the name opens; Contents reads back what the file holds at
 * that moment. The object owns the descriptor, and the name is good only while that descriptor
 * stays open.
 */
#include "system/memory_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "system/whole_transfer.h"

namespace kavor {

MemoryFile::MemoryFile(int handle)
    : handle_(handle), name_("/proc/self/fd/" + std::to_string(handle)) {}

MemoryFile::~MemoryFile() {
  if (handle_ >= 0) close(handle_);
}

// The source is left with -1, which its destructor skips, so the descriptor is closed once.
MemoryFile::MemoryFile(MemoryFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), name_(std::move(other.name_)) {}

MemoryFile& MemoryFile::operator=(MemoryFile&& other) noexcept {
  if (this != &other) {
    if (handle_ >= 0) close(handle_);
    handle_ = std::exchange(other.handle_, -1);
    name_ = std::move(other.name_);
  }
  return *this;
}

Result<MemoryFile> MemoryFile::Create(std::span<const uint8_t> bytes) {
  const int handle = memfd_create("kavor", MFD_CLOEXEC);
  if (handle < 0) return Failure::FromErrno("cannot make a file in memory");
  // Owned from here on, so each failure return below closes the descriptor.
  MemoryFile file(handle);
  const Transfer written = WholeTransfer(bytes.size(), [&](size_t done) {
    return write(handle, bytes.data() + done, bytes.size() - done);
  });
  if (written.error != 0) return Failure::FromErrno("cannot fill a file in memory", written.error);
  // A transfer that stopped short without an error is reported as no space left.
  if (written.done < bytes.size())
    return Failure::FromErrno("cannot fill a file in memory", ENOSPC);
  // The library opens it by its name: make sure that name opens (it needs /proc).
  const int opened = open(file.name_.c_str(), O_RDWR | O_CLOEXEC);
  if (opened < 0) return Failure::FromErrno("cannot open a file in memory by its name");
  close(opened);
  return file;
}

Result<std::vector<uint8_t>> MemoryFile::Contents() const {
  struct stat status {};
  if (fstat(handle_, &status) != 0) return Failure::FromErrno("cannot size a file in memory");
  std::vector<uint8_t> bytes(static_cast<size_t>(status.st_size));
  // pread takes its own offset, so the file position that Create's writes moved does not matter.
  const Transfer got = WholeTransfer(bytes.size(), [&](size_t done) {
    return pread(handle_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
  });
  if (got.error != 0) return Failure::FromErrno("cannot read a file in memory", got.error);
  bytes.resize(got.done);
  return bytes;
}

}  // namespace kavor
