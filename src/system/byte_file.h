// A plain file read and written at offsets, as the bench keeps a chip in its image: only
// the bytes asked for are read, and each byte written goes to the file at once (pwrite), so
// that whatever ends the program, the file holds every byte written before. Opening never
// blocks: a FIFO, a device or a directory is refused, not waited on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "system/result.h"

namespace kavor {

class ByteFile {
 public:
  // Opens an existing plain file, for reading and writing where this process may write it,
  // else for reading only (writable() says which). A missing file fails with ENOENT. A
  // failure's message begins with `path`.
  static Result<ByteFile> Open(const std::string& path);
  // Opens an existing plain file for reading only.
  static Result<ByteFile> OpenForReading(const std::string& path);
  // Opens the file for reading and writing, creating it (0666 less the umask) if missing.
  static Result<ByteFile> OpenOrCreate(const std::string& path);
  // Creates the file, or empties it, for writing from its start.
  static Result<ByteFile> Create(const std::string& path);

  ByteFile() = default;
  ~ByteFile();
  ByteFile(ByteFile&& other) noexcept;
  ByteFile& operator=(ByteFile&& other) noexcept;
  ByteFile(const ByteFile&) = delete;
  ByteFile& operator=(const ByteFile&) = delete;

  bool is_open() const { return fd_ >= 0; }
  bool writable() const { return writable_; }
  // The permission bits and the length of the open file, as this process last saw them.
  std::filesystem::perms permissions() const { return permissions_; }
  int64_t size() const { return size_; }

  // Fills `block` from `offset` on; fewer bytes only where the file ends.
  Result<size_t> ReadAt(int64_t offset, std::span<uint8_t> block);
  // Writes `bytes` at `offset`, all of them or a failure.
  Status WriteAt(int64_t offset, std::span<const uint8_t> bytes);
  // Writes `bytes` at `offset` as WriteAt does, and where the file ends before `offset`
  // first fills the gap with `fill` (the zeros of a hole are no erased chip). Its length is
  // taken afresh, since another process may have cut it short since it was opened.
  Status WriteFilledAt(int64_t offset, std::span<const uint8_t> bytes, uint8_t fill);
  // From a signal handler, where nothing may be allocated: OpenOrCreate into this closed
  // file, WriteAt and WriteFilledAt. Each gives 0, or the error number of the failure.
  int OpenOrCreateFromSignal(const char* path) noexcept;
  int WriteAtFromSignal(int64_t offset, std::span<const uint8_t> bytes) noexcept;
  int WriteFilledAtFromSignal(int64_t offset, std::span<const uint8_t> bytes,
                              uint8_t fill) noexcept;
  void Close();

 private:
  static Result<ByteFile> OpenWith(const std::string& path, int flags);

  int fd_ = -1;
  bool writable_ = false;
  std::filesystem::perms permissions_ = std::filesystem::perms::none;
  int64_t size_ = 0;
  std::string path_;
};

// Whether a program may write an output file of its own at `path` (a log, a trace) without
// ever blocking on it: an existing plain file it may write, or a new file in a folder it may
// write in. A failure says why in words beginning with the quoted path.
Status CheckOutputFile(const std::string& path);

}  // namespace kavor
