// A file in memory only, for a library that reads or writes files by name: it has a name the
// library can open, it holds the bytes given to it, and what the library wrote is taken back
// once the library has closed it. Nothing touches a disk, so no disk can fail under the
// library, and what the library reads is exactly what was given.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "system/result.h"

namespace kavor {

class MemoryFile {
 public:
  // An empty file, or one holding `bytes`.
  static Result<MemoryFile> Create(std::span<const uint8_t> bytes = {});
  ~MemoryFile();
  MemoryFile(MemoryFile&& other) noexcept;
  MemoryFile& operator=(MemoryFile&& other) noexcept;
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // The name it opens by in this process ("/proc/self/fd/N").
  const std::string& name() const { return name_; }
  // Every byte it holds now.
  Result<std::vector<uint8_t>> Contents() const;

 private:
  explicit MemoryFile(int handle);

  int handle_ = -1;
  std::string name_;
};

}  // namespace kavor
