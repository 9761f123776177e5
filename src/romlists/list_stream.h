// A list file's bytes from its start to its end, read block by block through the disk (so
// that a list of any size takes one block's memory), and its first bytes looked at before
// it is read, to tell its format by its content.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "system/posix_disk.h"
#include "system/result.h"

namespace kavor::romlists {

class ListStream {
 public:
  ListStream() = default;
  ~ListStream();
  ListStream(const ListStream&) = delete;
  ListStream& operator=(const ListStream&) = delete;

  // Opens the file (a plain file only: not a folder, a device or a pipe). A failure's
  // message begins with the path.
  Status Open(const std::string& path);

  // Up to `count` of the first bytes, fewer only where the file is shorter; they are read
  // again by Read(). Only before the first Read().
  Result<std::string_view> Front(size_t count);

  // The next bytes into `block`: as many as fit, fewer only at the file's end (0 there).
  Result<size_t> Read(std::span<uint8_t> block);

  const std::string& path() const { return path_; }

 private:
  Result<size_t> ReadFromDisk(std::span<uint8_t> block);

  PosixDisk disk_;
  std::string path_;
  bool open_ = false;
  Disk::File file_;
  std::vector<uint8_t> front_;  // bytes read ahead by Front()
  size_t front_used_ = 0;
};

}  // namespace kavor::romlists
