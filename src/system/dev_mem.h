// The machine's own first megabyte on the real card's PC, read through /dev/mem. The
// device is opened read-only while the program still holds its start-up rights; reads
// afterwards need none. A byte the system will not give reads as zero.
#pragma once

#include <cstdint>
#include <memory>

#include "system/pc_memory.h"
#include "system/result.h"

namespace kavor {

class DevMem : public SystemMemory {
 public:
  static constexpr const char* kPath = "/dev/mem";

  // Opens `path` read-only (the system's /dev/mem unless a test names another file), when
  // the real user may read it.
  static Result<std::unique_ptr<DevMem>> Open(const char* path = kPath);
  ~DevMem() override;
  DevMem(const DevMem&) = delete;
  DevMem& operator=(const DevMem&) = delete;

  uint8_t Read(uint32_t linear) const override;

 private:
  explicit DevMem(int descriptor) : descriptor_(descriptor) {}

  int descriptor_;
};

}  // namespace kavor
