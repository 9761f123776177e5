// The one way a file is replaced: the bytes go to a new file beside it, which takes its
// place only once every byte is written, flushed and closed. A failure at any step leaves
// the replaced file as it was and no new file behind. Where a new file could not be the same
// file (Disk::CreateReplacement), the file is written over in place instead: its space is
// reserved first, so that a failure before the first byte leaves it whole; a failure from
// the first byte on says "partly written". So is a file the new one cannot be renamed over
// (a file bind-mounted on another, as a container's `-v file:file`: EBUSY or EXDEV): the new
// file's bytes are copied into it in place, and the new file goes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "system/disk.h"

namespace kavor {

class FileReplacement {
 public:
  explicit FileReplacement(Disk& disk) : disk_(disk) {}
  // A replacement not put in place is closed and removed.
  ~FileReplacement() { Abandon(); }
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Creates the new file for `name` (Disk::CreateReplacement), which is to hold `size`
  // bytes; a file written in place has that much space reserved.
  Status Begin(const std::string& name, int64_t size);
  // Writes one block. A write that stores less is a full disk: it ends the replacement and
  // is not tried again.
  Status Write(std::span<const uint8_t> block);
  // Flushes and closes the new file, then renames it over the one it replaces (or, where
  // the rename is refused as across mounts, copies it in place); a file written in place is
  // cut to the bytes written, flushed and closed.
  Status Commit();

 private:
  // Gives up after a failure: the new file is closed (when still open) and removed. The
  // failure of a file changed in place says so.
  Status Abandon(Failure failure);
  void Abandon();
  // The closed new file's bytes written over its target in place, its space reserved first;
  // the new file is removed at the end, whatever the outcome.
  Status CopyInPlace();
  // The bytes of `source` from its start into `target` from its start, then `target` cut to
  // them and flushed.
  Status Copy(Disk::File source, Disk::File target);
  // The target written in place is no longer as it was: a failure says "partly written",
  // and so does an end of the program until the write in place ends (partly_written.h).
  void MarkChanged();

  Disk& disk_;
  std::optional<Disk::Replacement> replacement_;
  bool open_ = false;
  bool changed_ = false;  // a file written in place is no longer as it was
  int64_t written_ = 0;
};

}  // namespace kavor
