// The Disk of the system the programs run on: names are taken as they are given, relative
// to the working directory.
#pragma once

#include "system/disk.h"

namespace kavor {

class PosixDisk : public Disk {
 public:
  bool Exists(const std::string& name) override;
  Result<File> OpenForReading(const std::string& name) override;
  Result<int64_t> Size(File file) override;
  Result<size_t> Read(File file, std::span<uint8_t> block) override;
  Result<Replacement> CreateReplacement(const std::string& name) override;
  Result<Replacement> OpenInPlace(const std::string& target) override;
  Status Reserve(File file, int64_t size) override;
  Result<size_t> Write(File file, std::span<const uint8_t> block) override;
  Status Truncate(File file, int64_t length) override;
  Status Flush(File file) override;
  Status Close(File file) override;
  Status Rename(const Replacement& replacement) override;
  void Discard(const Replacement& replacement) override;
};

}  // namespace kavor
