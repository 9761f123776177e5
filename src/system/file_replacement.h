// The one way a file is replaced: the bytes go to a new file beside it, which takes its
// place only once every byte is written, flushed and closed. A failure at any step leaves
// the replaced file as it was and no new file behind.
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

  // Creates the new file for `name` (Disk::CreateReplacement).
  Status Begin(const std::string& name);
  // Writes one block. A write that stores less is a full disk: it ends the replacement and
  // is not tried again.
  Status Write(std::span<const uint8_t> block);
  // Flushes and closes the new file, then renames it over the one it replaces.
  Status Commit();

 private:
  // Gives up after a failure: the new file is closed (when still open) and removed.
  Status Abandon(Failure failure);
  void Abandon();

  Disk& disk_;
  std::optional<Disk::Replacement> replacement_;
  bool open_ = false;
};

}  // namespace kavor
