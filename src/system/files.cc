/*
 * Reads or replaces a whole file in one call, each on a PosixDisk of its own, and puts the path in
 * front of the message of a failure.
 */
#include "system/files.h"

#include <cerrno>

#include "system/file_replacement.h"
#include "system/posix_disk.h"

namespace kavor {

namespace {

// A failure of the disk's, with the file it concerns in front.
Failure AboutFile(const std::string& path, const Failure& failure) {
  return {path + ": " + failure.message, failure.error_number};
}

}  // namespace

Result<std::vector<uint8_t>> ReadWholeFile(const std::string& path) {
  PosixDisk disk;
  const Result<Disk::File> file = disk.OpenForReading(path);
  if (!file) return AboutFile(path, file.failure());
  std::vector<uint8_t> bytes;
  uint8_t block[1 << 15];
  // A block that comes back short marks the end: 70000 bytes arrive as 32768, 32768 and 4464. A
  // file of exactly 32768 bytes takes a second read, which returns 0.
  for (;;) {
    const Result<size_t> read = disk.Read(*file, block);
    if (!read) {
      (void)disk.Close(*file);
      return AboutFile(path, read.failure());
    }
    bytes.insert(bytes.end(), block, block + *read);
    if (*read < sizeof block) break;  // the file's end
  }
  if (const Status closed = disk.Close(*file); !closed) return AboutFile(path, closed.failure());
  return bytes;
}

Status ReplaceWholeFile(const std::string& path, std::span<const uint8_t> bytes) {
  PosixDisk disk;
  FileReplacement replacement(disk);
  Status replaced = replacement.Begin(path, static_cast<int64_t>(bytes.size()));
  // Each step runs only if the one before succeeded, so `replaced` keeps the first failure.
  if (replaced) replaced = replacement.Write(bytes);
  if (replaced) replaced = replacement.Commit();
  if (!replaced) return AboutFile(path, replaced.failure());
  return replaced;
}

}  // namespace kavor
